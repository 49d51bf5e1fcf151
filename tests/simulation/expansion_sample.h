// A coalescent of a sudden expansion written for the tests, independent of
// the simulator of the program: the mismatch of a sample drawn under the
// model the expansion fits assume.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace tavi_test {

// Pair counts at 0, 1, ... differences of n gene copies drawn under a
// sudden expansion: going back in time, lineages coalesce pairwise at rate
// k(k - 1)/2 / theta1 until the expansion at tau, at rate k(k - 1)/2 / theta0
// before it (time in units where a pair apart for time s carries
// Poisson(s) differences, each branch Poisson(length / 2) mutations on
// infinitely many sites).
inline std::vector<std::int64_t> simulated_mismatch(int n, double theta0, double theta1, double tau,
                                                    std::mt19937_64& rng)
{
    std::vector<int> parent(static_cast<std::size_t>(2 * n - 1), -1);
    std::vector<double> time(static_cast<std::size_t>(2 * n - 1), 0.0);
    std::vector<int> lineages(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) lineages[static_cast<std::size_t>(i)] = i;
    double s = 0.0;
    int next = n;
    while (lineages.size() > 1) {
        double const k = static_cast<double>(lineages.size());
        double const theta = s < tau ? theta1 : theta0;
        double const wait = std::exponential_distribution<double>(k * (k - 1.0) / 2.0 / theta)(rng);
        if (s < tau && s + wait >= tau) {
            s = tau;   // the waiting time starts afresh at the size change
            continue;
        }
        s += wait;
        std::uniform_int_distribution<std::size_t> pick(0, lineages.size() - 1);
        std::size_t const a = pick(rng);
        std::size_t b = pick(rng);
        while (b == a) b = pick(rng);
        parent[static_cast<std::size_t>(lineages[a])] = next;
        parent[static_cast<std::size_t>(lineages[b])] = next;
        time[static_cast<std::size_t>(next)] = s;
        lineages[a] = next++;
        lineages.erase(lineages.begin() + static_cast<std::ptrdiff_t>(b));
    }
    // Mutations on each branch, then the mutations from each node to the root.
    std::vector<std::int64_t> above(static_cast<std::size_t>(next), 0);
    for (int v = next - 2; v >= 0; --v) {
        auto const p = static_cast<std::size_t>(parent[static_cast<std::size_t>(v)]);
        double const length = time[p] - time[static_cast<std::size_t>(v)];
        above[static_cast<std::size_t>(v)] =
            above[p] + std::poisson_distribution<std::int64_t>(length / 2.0)(rng);
    }
    std::vector<std::int64_t> counts;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) {
            // The common ancestor: the first node above j that lies above i too.
            std::vector<char> aboveI(static_cast<std::size_t>(next), 0);
            for (int v = i; v >= 0; v = parent[static_cast<std::size_t>(v)]) aboveI[static_cast<std::size_t>(v)] = 1;
            int c = j;
            while (!aboveI[static_cast<std::size_t>(c)]) c = parent[static_cast<std::size_t>(c)];
            auto const d = static_cast<std::size_t>(above[static_cast<std::size_t>(i)] +
                                                    above[static_cast<std::size_t>(j)] -
                                                    2 * above[static_cast<std::size_t>(c)]);
            if (counts.size() <= d) counts.resize(d + 1, 0);
            ++counts[d];
        }
    return counts;
}

// The mean number of differences of a mismatch distribution (pairs at 0,
// 1, 2 ... differences).
inline double mean_difference(std::vector<std::int64_t> const& pairs)
{
    double total = 0.0, sum = 0.0;
    for (std::size_t d = 0; d < pairs.size(); ++d) {
        total += static_cast<double>(pairs[d]);
        sum += static_cast<double>(d) * static_cast<double>(pairs[d]);
    }
    return sum / total;
}

}  // namespace tavi_test
