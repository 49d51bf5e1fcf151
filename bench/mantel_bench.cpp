// The simple and the partial Mantel test on 1,300 x 1,300 matrices (844,350
// pairs) with 1,000 permutations: one iteration computes the statistics and
// runs the permutation test, each permutation reshuffling the rows of Y and
// taking the sums of products over all pairs (against X1, and in the
// partial test against X2 in the same pass). (vegan's mantel takes about
// 25 s for the simple test's work.) X2 lies 10^6 from 0, as geographic
// distances in metres may: its sums are the same work.
#include <benchmark/benchmark.h>

#include <random>

#include "foundation/random.h"
#include "foundation/rect_mat.h"
#include "structure_tests/mantel.h"

namespace {

constexpr int size = 1300;
constexpr int permutations = 1000;

// Y, X1 and X2 symmetric: X1 uniform on [0, 1), Y = X1 / 2 + noise, X2 =
// 10^6 + X1 + noise.
struct Matrices {
    RectMat y{size, size}, x1{size, size}, x2{size, size};
    Matrices()
    {
        std::mt19937 gen(1300);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < i; ++j) {
                x1(i, j) = x1(j, i) = u(gen);
                y(i, j) = y(j, i) = 0.5 * x1(i, j) + u(gen);
                x2(i, j) = x2(j, i) = 1e6 + x1(i, j) + u(gen);
            }
    }
};

void BM_MantelTest(benchmark::State& state)
{
    Matrices m;
    Mantel mantel;
    mantel.matrixNumber = 2;
    global_ran3().seed(3);
    for (auto _ : state) {
        mantel.compute_correlation(m.y, m.x1);
        mantel.test_correlation(m.y, m.x1, permutations);
        benchmark::DoNotOptimize(mantel.pY1);
    }
}

void BM_PartialMantelTest(benchmark::State& state)
{
    Matrices m;
    Mantel mantel;
    mantel.matrixNumber = 3;
    global_ran3().seed(3);
    for (auto _ : state) {
        mantel.compute_correlation(m.y, m.x1, m.x2);
        mantel.test_correlation(m.y, m.x1, m.x2, permutations);
        benchmark::DoNotOptimize(mantel.pY1_2);
    }
}

}  // namespace

BENCHMARK(BM_MantelTest)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PartialMantelTest)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
