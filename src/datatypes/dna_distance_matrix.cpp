// The distances between the sequences of a DNA sample (PopulDNA members):
// the tallies of one pair, its distance by each of the seven methods, and
// the kernel that fills the sample's distance matrix tile by tile.
//
// It owns the walk over the pairs and what a distance leaves in the sample:
// the matrix cells, maxDifference, numDistinctHaplotypes, distanceFn and
// the pair members. It reads the sequences, the usable-site mask of the
// last scan and the nucleotide composition; the counting and the formulas
// are the free functions of nucleotide_comparison.h, sequence_bits.h and
// dna_distances.h. A refused pair is counted by RefusedPairs and reported
// by the sample's refusal reports (dna_refusal_reports.cpp); the log lines
// written here are the matrix's progress and the error of a sample without
// haplotypes.
#include "datatypes/popul_dna.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string_view>
#include <vector>

#include "datatypes/refused_pairs.h"
#include "datatypes/sequence_bits.h"
#include "datatypes/sequence_output.h"
#include "foundation/errors.h"
#include "popstats/neutrality.h"
#include "config/settings.h"
#include "config/step_progress.h"

using datatypes::log_done;
using datatypes::log_line;
using datatypes::PairDistance;

namespace {

constexpr int haplotype_list_empty = 108;

// The tallies of one pair of sequence texts.
struct TextPair {
    datatypes::SequencePair pair;
    datatypes::DnaWeights weights;

    datatypes::WeightedTally weighted() const { return datatypes::count_weighted_differences(pair, weights); }
    datatypes::SubstitutionTally substitutions(datatypes::GapRule rule) const
    {
        return datatypes::count_substitutions(pair, weights, rule);
    }
    datatypes::BaseTally bases(bool) const { return datatypes::count_base_differences(pair, weights); }
};

// The same tallies for two sequences of an encoded sample.
struct EncodedPair {
    datatypes::SequenceBits const& bits;
    std::size_t i;
    std::size_t j;
    datatypes::DnaWeights weights;

    datatypes::WeightedTally weighted() const
    {
        return datatypes::count_weighted_differences(bits, i, j, weights);
    }
    datatypes::SubstitutionTally substitutions(datatypes::GapRule rule) const
    {
        return datatypes::count_substitutions(bits, i, j, weights, rule);
    }
    datatypes::BaseTally bases(bool with_pairs) const
    {
        return datatypes::count_base_differences(bits, i, j, weights, with_pairs);
    }
};

}  // namespace

datatypes::SequencePair PopulDNA::make_pair(char const* s1, char const* s2)
{
    std::string_view const first(s1 ? s1 : "");
    std::string_view const second(s2 ? s2 : "");
    return datatypes::SequencePair{first, second, usable_sites(std::max(first.size(), second.size())),
                                   profile.MissingData};
}

template <class Pair>
PairDistance PopulDNA::pair_result(int method, Pair const& p)
{
    using datatypes::GapRule;
    datatypes::BaseFrequencies const f{nuclFreq[0], nuclFreq[1], nuclFreq[2], nuclFreq[3]};
    switch (method) {
    case datatypes::jukes_cantor_method: {
        datatypes::SubstitutionTally const t = p.substitutions(GapRule::jukes_kimura);
        PairDistance const r =
            datatypes::jukes_cantor(t.transitions + t.transversions, t.sites, gammaA);
        pairSites = r.sites;
        pairDifferences = r.differences;
        return r;
    }
    case datatypes::kimura_2p_method:
    case datatypes::tamura_method: {
        bool const kimura = method == datatypes::kimura_2p_method;
        datatypes::SubstitutionTally const t = p.substitutions(kimura ? GapRule::jukes_kimura : GapRule::tamura);
        PairDistance const r = kimura ? datatypes::kimura_2p(t.transitions, t.transversions, t.sites, gammaA)
                                      : datatypes::tamura(t.transitions, t.transversions, t.sites, gcContent);
        pairSites = r.sites;
        pairTransitions = r.transitions;
        pairTransversions = r.transversions;
        return r;
    }
    case datatypes::proportion_method: return datatypes::proportion_of_differences(p.weighted());
    case datatypes::tajima_nei_method: {
        datatypes::BaseTally const t = p.bases(true);
        pairFreq = {};
        if (t.sites > 0)
            for (std::size_t i = 0; i < 4; ++i)
                for (std::size_t j = i + 1; j < 4; ++j)
                    pairFreq[i][j] = static_cast<double>(t.pairs[i][j]) / t.sites;
        pairSites = t.sites;
        pairDifferences = t.differences();
        return datatypes::tajima_nei(t, f);
    }
    case datatypes::tamura_nei_method: {
        datatypes::BaseTally const t = p.bases(false);
        pairSites = t.sites;
        pairDifferences = t.differences();
        return datatypes::tamura_nei(t, f, gammaA);
    }
    default: return datatypes::number_of_differences(p.weighted());
    }
}

int PopulDNA::text_pair_distance(int method, char const* s1, char const* s2)
{
    return finish_pair(pair_result(method, TextPair{make_pair(s1, s2), weights()}), "two sequences");
}

int PopulDNA::diff_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::pairwise_difference_method, s1, s2);
}

int PopulDNA::jk_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::jukes_cantor_method, s1, s2);
}

int PopulDNA::kim2p_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::kimura_2p_method, s1, s2);
}

int PopulDNA::p_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::proportion_method, s1, s2);
}

int PopulDNA::tajnei_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::tajima_nei_method, s1, s2);
}

int PopulDNA::tamura_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::tamura_method, s1, s2);
}

int PopulDNA::tamnei_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::tamura_nei_method, s1, s2);
}

std::span<int const> PopulDNA::usable_sites(std::size_t longest)
{
    if (usableLocus) return std::span<int const>(usableLocus.get(), static_cast<std::size_t>(scannedLoci));
    if (fallbackMask_.size() < longest) fallbackMask_.assign(longest, 1);
    return std::span<int const>(fallbackMask_.data(), longest);
}

int PopulDNA::compute_distance_matrix(std::ofstream*, settings* s, int perSequence)
{
    static constexpr DistanceFn operations[] = {&PopulDNA::diff_dist,   &PopulDNA::jk_dist,
                                                &PopulDNA::kim2p_dist,  &PopulDNA::p_dist,
                                                &PopulDNA::tajnei_dist, &PopulDNA::tamura_dist,
                                                &PopulDNA::tamnei_dist};
    int const method = datatypes::dna_method_in_use(distanceMethod);
    double const factor = perSequence != 0 && method != datatypes::pairwise_difference_method
                              ? static_cast<double>(numUsableLoci)
                              : 1.0;
    int const n = static_cast<int>(haplotypeEntries.count());
    if (n == 0) {
        E.error(ERROR, "PopulDNA::compute_distance_matrix()", haplotype_list_empty);
        return 0;
    }
    distanceFn = operations[method];
    if (method == datatypes::tajima_nei_method || method == datatypes::tamura_method ||
        method == datatypes::tamura_nei_method)
        (void)comp_nucl_freq();
    numDistinctHaplotypes = n;
    refusalNote_.clear();
    distMatrix.reset();
    // The cells are written below, each once; those a refusal or a stop
    // leaves unwritten are cleared there.
    distMatrix = std::make_unique<RectMat>(n, n, RectMat::Unset{});
    maxDifference = 0;
    log_line("\t\t\tBeginning distance computations ...\n");
    std::clock_t const start = std::clock();
    bool const skip = !haplotypeEntries[0]->def || haplotypeEntries[0]->def->content.is_null();
    if (skip) clear_cells_from(0);
    if (!skip && !fill_distance_matrix(method, factor, s)) return 0;
    log_done("\t\t\t", start);
    return 1;
}

// The pairs are taken in tiles of rows by columns, so that writing a tile's
// cells and their mirrored ones stays within a few cache lines per row.
// Every pair is computed even after a refusal, so that the log names each
// refused pair (the first named_refusals in row order, then how many
// more): a user who drops one sequence then meets no refusal unsaid.
// RefusedPairs keeps them; report_refusals writes them.
int PopulDNA::fill_distance_matrix(int method, double factor, settings* s)
{
    constexpr int tile = 64;
    int const n = static_cast<int>(haplotypeEntries.count());
    std::vector<std::string_view> texts;
    texts.reserve(static_cast<std::size_t>(n));
    std::size_t longest = 0;
    for (int i = 0; i < n; ++i) {
        HaploDef const* def = haplotypeEntries[i]->def;
        texts.emplace_back(def ? def->content.text() : "");
        longest = std::max(longest, texts.back().size());
    }
    datatypes::SequenceBits const bits(texts, usable_sites(longest), profile.MissingData);
    datatypes::DnaWeights const w = weights();
    auto result = [&](int i, int j) {
        if (bits.applies())
            return pair_result(method, EncodedPair{bits, static_cast<std::size_t>(i), static_cast<std::size_t>(j), w});
        return pair_result(method, TextPair{make_pair(texts[i].data(), texts[j].data()), w});
    };
    RectMat& m = *distMatrix;
    auto progress = distance_matrix_progress(n);
    datatypes::RefusedPairs refused;
    for (int row0 = 0; row0 < n; row0 += tile) {
        int const row1 = std::min(n, row0 + tile);
        refused.begin_rows(row0, row1);
        for (int i = row0; i < row1; ++i) m(i, i) = 0.0;
        for (int col0 = 0; col0 < row1; col0 += tile) {
            for (int i = row0; i < row1; ++i) {
                for (int j = col0; j < std::min(col0 + tile, i); ++j) {
                    PairDistance const r = result(i, j);
                    if (!r.ok()) {
                        refused.refuse(i, j);
                        m(i, j) = m(j, i) = 0.0;
                        continue;
                    }
                    double const d = factor * r.distance;
                    maxDifference = std::max(maxDifference, popstats::mismatch_class(d));
                    m(i, j) = d;
                    m(j, i) = r.variance >= 0.0 ? factor * std::sqrt(r.variance) : 0.0;
                    pairDistance = r.distance;
                    pairDistanceVar = r.variance;
                }
            }
        }
        refused.end_rows();
        progress.report(row1);
        if (s && s->stop_flag) {
            clear_cells_from(row1);
            return 0;
        }
    }
    if (refused.count() == 0) return 1;
    report_refusals(refused, result);
    return 0;
}

// The pairs from row `first` on are not reached: their cells (a row at or
// past `first`, or the column of such a row) read 0.
void PopulDNA::clear_cells_from(int first)
{
    RectMat& m = *distMatrix;
    int const n = m.row_count;
    for (int i = 0; i < n; ++i)
        for (int j = i < first ? first : 0; j < n; ++j) m(i, j) = 0.0;
}

