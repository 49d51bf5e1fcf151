/*
 * Puts a refused pair distance into words: one full sentence for a single pair, and two shorter
 * texts that count refused pairs. Each of them begins with the method's name, which method_of
 * derives from the status alone, so a result needs no separate method code. The full sentence then
 * goes by the status to the cause and quotes the counts or base frequencies behind it. Nothing is
 * kept between calls; the texts depend on the arguments and on named_refusals.
 */
#include "datatypes/distance_refusals.h"

#include <iomanip>
#include <sstream>
#include <string>
#include <utility>

namespace datatypes {

namespace {

// "base G", "bases C and G": the bases of zero frequency.
std::string absent_bases(BaseFrequencies const& f)
{
    std::string names;
    int count = 0;
    // The order C, T, A, G is the one in which refusal_text lists the frequencies after these
    // names.
    for (auto const& [base, share] : {std::pair{'C', f.c}, std::pair{'T', f.t}, std::pair{'A', f.a},
                                      std::pair{'G', f.g}}) {
        if (share > 0.0) continue;
        // The joining word goes before every name but the first, so C and G absent gives "bases C
        // and G" and three absent bases read "C and T and A".
        if (count > 0) names += " and ";
        names += base;
        ++count;
    }
    return (count > 1 ? "bases " : "base ") + names;
}

// The default covers the Tamura and Nei statuses, and also ok. A new status of another method
// needs its own case here, or its text would name Tamura and Nei.
char const* method_of(DistanceStatus status)
{
    switch (status) {
    case DistanceStatus::jukes_cantor_saturated: return "Jukes and Cantor";
    case DistanceStatus::kimura_saturated: return "Kimura 2P";
    case DistanceStatus::tamura_unbalanced:
    case DistanceStatus::tamura_saturated: return "Tamura";
    case DistanceStatus::tajima_nei_missing_base:
    case DistanceStatus::tajima_nei_saturated: return "Tajima and Nei";
    default: return "Tamura and Nei";
    }
}

}  // namespace

std::string refusal_text(PairDistance const& r, std::string_view pair, BaseFrequencies const& f)
{
    if (r.ok()) return "";
    std::ostringstream out;
    // Fixed notation with four decimals keeps ratios and frequencies alike in form: 80 differences
    // over 100 sites print p = 0.8000.
    out << std::fixed << std::setprecision(4);
    out << method_of(r.status) << " distance between " << pair << " not computed: ";
    // The divisor is 1 when no site was compared, so the ratios below stay finite. As a double it
    // also keeps them from being integer divisions.
    double const L = r.sites > 0 ? r.sites : 1;
    // Opens a parenthesis and leaves it open: each case below adds its own condition and closes
    // it. With kinds true it splits the differences into transitions and transversions, for the
    // methods that treat the two apart.
    auto divergent = [&](bool kinds) {
        out << "the sequences are too divergent for the correction (";
        if (kinds)
            out << r.transitions << " transitions and " << r.transversions << " transversions over " << r.sites
                << " sites, P = " << r.transitions / L << ", Q = " << r.transversions / L;
        else
            out << r.differences << " differences over " << r.sites << " sites, p = " << r.differences / L;
    };
    auto frequencies = [&] {
        out << "C " << f.c << ", T " << f.t << ", A " << f.a << ", G " << f.g;
    };
    switch (r.status) {
    case DistanceStatus::jukes_cantor_saturated:
        divergent(false);
        out << "; it needs p below 0.75)";
        break;
    case DistanceStatus::kimura_saturated:
        divergent(true);
        out << "; it needs 1 - 2P - Q and 1 - 2Q above 0)";
        break;
    case DistanceStatus::tamura_unbalanced:
        out << "the sample's nucleotide composition is too unbalanced for the correction (G+C content " << f.gc()
            << "; it needs G or C and A or T)";
        break;
    case DistanceStatus::tamura_saturated:
        divergent(true);
        out << "; with the sample's G+C content g = " << f.gc()
            << " it needs 1 - P / (2 g (1 - g)) - Q and 1 - 2Q above 0)";
        break;
    // Both statuses rest on the same need for four bases, so they share one sentence; method_of
    // has already told the methods apart.
    case DistanceStatus::tajima_nei_missing_base:
    case DistanceStatus::tamura_nei_unbalanced:
        out << "the sample's nucleotide composition is too unbalanced for the correction (" << absent_bases(f)
            << " not found in the sample: ";
        frequencies();
        out << "; it needs all four bases)";
        break;
    case DistanceStatus::tajima_nei_saturated:
        divergent(false);
        out << ", beyond what it allows with the sample's base frequencies ";
        frequencies();
        out << ")";
        break;
    case DistanceStatus::tamura_nei_saturated:
        divergent(false);
        out << "; with the sample's base frequencies ";
        frequencies();
        out << " a term whose logarithm it takes is 0 or below)";
        break;
    // Here the logarithm arguments were fine and the gamma distance itself fell out of range, so
    // the counts are given without the base frequencies.
    case DistanceStatus::tamura_nei_out_of_range:
        out << "the sequences are too divergent for the gamma correction (" << r.differences
            << " differences over " << r.sites << " sites: the distance is beyond the range of numbers)";
        break;
    // Not reached, since an ok result has returned at the top.
    case DistanceStatus::ok: break;
    }
    return out.str();
}

std::string more_refusals_text(PairDistance const& r, long more, std::string_view sample)
{
    return std::string(method_of(r.status))
        .append(" distance not computed for ")
        .append(std::to_string(more))
        .append(" more pairs of sequences of sample \"")
        .append(sample)
        .append("\" (the first ")
        .append(std::to_string(named_refusals))
        .append(" are named above)");
}

std::string refusals_note(PairDistance const& r, long refused)
{
    std::string text(method_of(r.status));
    text.append(" distance not computed for ").append(std::to_string(refused));
    if (refused == 1) return text.append(" pair of sequences (the log names it and says why)");
    text.append(" pairs of sequences (the log names ");
    // Exactly named_refusals pairs are still all named: with the limit at 30, 30 refused pairs
    // give "each" and 31 give "the first 30".
    if (refused <= named_refusals) return text.append("each and says why)");
    return text.append("the first ").append(std::to_string(named_refusals)).append(" and says why, and counts the others)");
}

}  // namespace datatypes
