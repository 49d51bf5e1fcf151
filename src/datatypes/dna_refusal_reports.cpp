// How a DNA sample reports the pairs its distances refuse (PopulDNA
// members): the message of the table that gives the cause, the line that
// names the pair and says why (its words are distance_refusals.h's), the
// count of the pairs past the named ones, each report written once in the
// run, and the result document's note on the last matrix.
//
// It owns the log lines of the refusals, refusalsNamed_ and refusalNote_
// (which each new matrix clears), and the values the result of a pair of
// texts or of a named refusal leaves in the pair members. It reads the
// sample's name, its entries' names and its base frequencies; it computes
// no distance (a matrix's refused pairs come counted in RefusedPairs, their
// results from the matrix kernel).
#include "datatypes/popul_dna.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datatypes/distance_refusals.h"
#include "datatypes/refused_pairs.h"
#include "foundation/errors.h"

using datatypes::DistanceStatus;
using datatypes::PairDistance;

namespace {

constexpr int distance_matrix_not_computed = 136;
constexpr int jukes_cantor_too_divergent = 162;
constexpr int kimura_too_divergent = 163;
constexpr int tajima_nei_missing_base = 164;
constexpr int tajima_nei_too_divergent = 165;
constexpr int tamura_unbalanced = 171;
constexpr int tamura_nei_unbalanced = 176;

}  // namespace

int PopulDNA::finish_pair(PairDistance const& r, std::string_view pair)
{
    keep_pair_values(r);
    if (r.ok()) return 1;
    name_refusal(r, pair);
    return 0;
}

void PopulDNA::keep_pair_values(PairDistance const& r)
{
    switch (r.status) {
    case DistanceStatus::ok:
    case DistanceStatus::tajima_nei_saturated:
    case DistanceStatus::tamura_nei_unbalanced:
    case DistanceStatus::tamura_nei_saturated:
    case DistanceStatus::tamura_nei_out_of_range:
        pairDistance = r.distance;
        pairDistanceVar = r.variance;
        break;
    case DistanceStatus::jukes_cantor_saturated: pairDistance = r.distance; break;
    default: break;
    }
}

void PopulDNA::name_refusal(PairDistance const& r, std::string_view pair)
{
    // The message of the table where it gives the cause, then a line that
    // names the pair and says why in full.
    ErrorType type = WARNING;
    switch (r.status) {
    case DistanceStatus::ok: return;
    case DistanceStatus::jukes_cantor_saturated:
        E.error(WARNING, "PopulDNA::jk_dist()", jukes_cantor_too_divergent);
        break;
    case DistanceStatus::kimura_saturated:
        E.error(WARNING, "PopulDNA::kim2p_dist()", kimura_too_divergent);
        break;
    case DistanceStatus::tamura_unbalanced:
        E.error(ERROR, "PopulDNA::tamura_dist(s1, s2)", tamura_unbalanced);
        type = ERROR;
        break;
    case DistanceStatus::tamura_saturated: type = ERROR; break;
    case DistanceStatus::tajima_nei_missing_base:
        E.error(ERROR, "PopulDNA::tajnei_dist(s1, s2)", tajima_nei_missing_base);
        type = ERROR;
        break;
    case DistanceStatus::tajima_nei_saturated:
        E.error(WARNING, "PopulDNA::tajnei_dist(s1, s2)", tajima_nei_too_divergent);
        break;
    case DistanceStatus::tamura_nei_unbalanced:
        E.error(WARNING, "PopulDNA::tamnei_dist(s1,s2)", tamura_nei_unbalanced);
        break;
    case DistanceStatus::tamura_nei_saturated: break;
    case DistanceStatus::tamura_nei_out_of_range:
        E.error(WARNING, "PopulDNA::tamnei_dist(s1,s2)", distance_matrix_not_computed);
        break;
    }
    E.report(type, refusal_line(r, pair));
}

std::string PopulDNA::refusal_line(PairDistance const& r, std::string_view pair) const
{
    return datatypes::refusal_text(r, pair,
                                   datatypes::BaseFrequencies{nuclFreq[0], nuclFreq[1], nuclFreq[2], nuclFreq[3]});
}

std::string PopulDNA::pair_name(int i, int j) const
{
    auto id = [this](int k) {
        HaploDef const* def = haplotypeEntries[k]->def;
        return std::string(def ? def->id.text() : "");
    };
    return "sequences \"" + id(i) + "\" and \"" + id(j) + "\" of sample \"" + std::string(name.text()) + "\"";
}

void PopulDNA::report_refusals(datatypes::RefusedPairs const& refused,
                               std::function<PairDistance(int, int)> const& result)
{
    std::vector<std::pair<PairDistance, std::string>> refusals;
    std::string said;   // every line that names the refusals
    for (auto const& [i, j] : refused.named()) {
        PairDistance const r = result(i, j);
        keep_pair_values(r);
        refusals.emplace_back(r, pair_name(i, j));
        said += refusal_line(r, refusals.back().second) + "\n";
    }
    PairDistance const& first = refusals.front().first;
    long const more = refused.count() - static_cast<long>(refused.named().size());
    std::string const moreText = more > 0 ? datatypes::more_refusals_text(first, more, name.text()) : "";
    // The sample's analyses may build the same matrix again (the molecular
    // diversity, then the mismatch distribution): its refusals are named
    // once in the run, and each analysis says that its matrix could not be
    // computed.
    if (refusalsNamed_.insert(said + moreText).second) {
        for (auto const& [r, pair] : refusals) name_refusal(r, pair);
        if (more > 0) E.report(WARNING, moreText);
    }
    refusalNote_ = datatypes::refusals_note(first, refused.count());
    E.error(ERROR, "PopulDNA::compute_distance_matrix(ofstream)", distance_matrix_not_computed);
}
