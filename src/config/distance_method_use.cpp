// Distance methods by data type and the WARNING of a method asked for that
// the data type does not compute.
#include "config/distance_method_use.h"

#include <cstdint>

#include "config/settings.h"
#include "foundation/errors.h"
#include "report/global_objects.h"

namespace distance_methods {

namespace {

constexpr int pairwise_difference = 0;
constexpr int rflp_proportion = 1;
constexpr int microsat_squared_sizes = 1;
constexpr int dna_method_count = 7;

constexpr std::int64_t molecular_diversity_task = 2;
constexpr std::int64_t mismatch_task = 4;
constexpr std::int64_t structure_tasks = 512 | 1024 | 65536;   // AMOVA, pairwise comparisons, Mantel test

// The name of a code as the settings' user chose it: the data type's own
// name where it has one for the code, else the DNA name (the codes are
// those of DNA data).
char const* asked_name(TDataType type, int asked)
{
    char const* own = type == RFLP || type == MICROSAT ? name(type, asked) : nullptr;
    return own ? own : name(DNA, asked);
}

struct UseText {
    char const* analyses;
    char const* computed;   // the verb phrase agreeing with analyses
};

UseText use_text(Use use)
{
    switch (use) {
    case Use::molecular_diversity: return {"molecular diversity indices", "they are computed with "};
    case Use::mismatch: return {"mismatch distribution", "it is computed with "};
    default: return {"distances of the genetic structure analyses", "they are computed with "};
    }
}

bool counts_differing_loci(TDataType type) { return type == STANDARD || type == FREQUENCY; }

char const* key_of(Use use)
{
    switch (use) {
    case Use::molecular_diversity: return "DistanceMethod";
    case Use::mismatch: return "MismatchDistanceMethod";
    default: return "DistanceMethodAMOVA";
    }
}

// A value that came from another key's line was asked for by no one: the
// settings reader names that line where it matters.
void log_if_not_used(settings const& s, TDataType type, Use use, int asked)
{
    if (!s.set_by_name(key_of(use))) return;
    std::string const text = not_used_text(type, use, asked);
    if (!text.empty()) E.report(WARNING, text);
}

}  // namespace

int used(TDataType type, Use use, int asked)
{
    switch (type) {
    case DNA:
        return asked >= 0 && asked < dna_method_count ? asked : pairwise_difference;
    case RFLP:
        return asked == rflp_proportion ? rflp_proportion : pairwise_difference;
    case MICROSAT:
        // Any code but 0 sums squared size differences; the molecular
        // diversity indices count different alleles whatever the code.
        if (use == Use::molecular_diversity) return pairwise_difference;
        return asked == pairwise_difference ? pairwise_difference : microsat_squared_sizes;
    default:
        return pairwise_difference;
    }
}

char const* name(TDataType type, int method)
{
    switch (type) {
    case DNA:
        return method >= 0 && method < dna_method_count ? DistanceNames[method] : nullptr;
    case RFLP:
        return method == 0 ? DistanceNames[0] : method == 1 ? DistanceNames[3] : nullptr;
    case MICROSAT:
        return method == 0 ? DistanceNames[7] : method == 1 ? DistanceNames[8] : nullptr;
    case STANDARD:
        return "Pairwise differences";
    default:
        return nullptr;
    }
}

std::string not_used_text(TDataType type, Use use, int asked)
{
    int const computed = used(type, use, asked);
    if (computed == asked) return "";
    char const* const key = key_of(use);
    char const* const chosen = asked_name(type, asked);
    char const* const own = name(type, computed);
    UseText const phrase = use_text(use);
    std::string text = std::string(key) + "=" + std::to_string(asked);
    if (chosen) text += std::string(" (") + chosen + ")";
    text += std::string(" does not apply to the ") + phrase.analyses + " of " + data_type_name(type) + " data: " +
            phrase.computed + (own ? own : name(DNA, computed));
    if (counts_differing_loci(type)) text += " (the number of loci at which two gene copies differ)";
    return text;
}

void log_methods_not_used(settings const& s)
{
    TDataType const type = ProfileSettings::DataType;
    if (s.TaskNumber & molecular_diversity_task)
        log_if_not_used(s, type, Use::molecular_diversity, s.DistanceMethod);
    // A mismatch distribution needs haplotypes; frequency data have none.
    bool const haplotypes = s.genotypic_data == 0 || s.gametic_phase != 0;
    if ((s.TaskNumber & mismatch_task) && haplotypes && type != FREQUENCY)
        log_if_not_used(s, type, Use::mismatch, s.MismatchDistanceMethod);
    if ((s.TaskNumber & structure_tasks) && s.ComputeDistanceMatrixAMOVA != 0 && s.ComputeConventionalFST == 0)
        log_if_not_used(s, type, Use::genetic_structure, s.DistanceMethodAMOVA);
}

}  // namespace distance_methods
