// The simple Mantel test on a pair of 1,300 x 1,300 matrices (844,350
// pairs) with 1,000 permutations: one iteration computes the statistics and
// runs the permutation test, each permutation reshuffling the rows of Y and
// recomputing the cross product over all pairs. (vegan's mantel takes about
// 25 s for the same work.)
#include <benchmark/benchmark.h>

#include <random>

#include "foundation/random.h"
#include "foundation/rect_mat.h"
#include "structure_tests/mantel.h"

namespace {

constexpr int size = 1300;
constexpr int permutations = 1000;

void BM_MantelTest(benchmark::State& state)
{
    RectMat y(size, size), x(size, size);
    std::mt19937 gen(1300);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < i; ++j) {
            x(i, j) = x(j, i) = u(gen);
            y(i, j) = y(j, i) = 0.5 * x(i, j) + u(gen);
        }
    Mantel mantel;
    mantel.matrixNumber = 2;
    global_ran3().seed(3);
    for (auto _ : state) {
        mantel.compute_correlation(y, x);
        mantel.test_correlation(y, x, permutations);
        benchmark::DoNotOptimize(mantel.pY1);
    }
}

}  // namespace

BENCHMARK(BM_MantelTest)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
