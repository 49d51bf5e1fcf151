#include "project/samples.h"

#include <cstring>
#include <string>

#include "foundation/errors.h"
#include "model/allele_db.h"
#include "config/settings.h"

namespace {

constexpr int same_name = 65;            // "two samples have the same name: renaming second sample"
constexpr int no_defined_data = 68;      // "a population has no defined data"
constexpr int last_rename_number = 99;   // renaming gives up after this number

constexpr std::int64_t amova_task = 512;
constexpr std::int64_t pairwise_fst_task = 1024;
constexpr std::int64_t exact_test_task = 8192;

// Calls edit on every sequence text of every sample, in list order: both
// gene copies of every phenotype of genotypic data, the content of the
// definition of every haplotype entry otherwise. The first sample without
// data stops the walk with ERROR 68 from origin; false then.
template <class Edit>
bool for_each_sequence(MY_TIArrayAsVector<Population>& samples, bool genotypic, char const* origin,
                       Edit edit)
{
    for (long i = 0; i < samples.count(); ++i) {
        Population& p = *samples[i];
        long const entries = genotypic ? p.phenotypes.phenotypes.count() : p.haplotypeEntries.count();
        if (entries == 0) {
            E.error(ERROR, origin, no_defined_data);
            return false;
        }
        for (long k = 0; k < entries; ++k) {
            if (genotypic) {
                edit(p.phenotypes.phenotypes[k]->alleles1.edit());
                edit(p.phenotypes.phenotypes[k]->alleles2.edit());
            } else {
                edit(p.haplotypeEntries[k]->def->content.edit());
            }
        }
    }
    return true;
}

}  // namespace

void Samples::clean()
{
    Populations.Flush();
}

void Samples::init_all_pointers(TAlleleDB* db)
{
    for (long i = 0; i < Populations.count(); ++i) Populations[i]->alleleDB = db;
}

void Samples::convert_dna_upper()
{
    if (ProfileSettings::DataType != DNA) return;
    (void)for_each_sequence(Populations, Profile.GenotypicData != 0, "Samples::convert_dna_upper()",
                            [](my_string& text) { text.Upper(); });
}

void Samples::rm_separators()
{
    bool const joined = ProfileSettings::DataType == DNA || ProfileSettings::DataType == RFLP;
    if (count() > 0 && joined && ProfileSettings::LocusSeparator != '\0' &&
        !for_each_sequence(Populations, Profile.GenotypicData != 0, "Samples::rm_separators()",
                           [](my_string& text) { text.remove_blanks(); }))
        return;
    ProfileSettings::LocusSeparator = '\0';
}

// Every analysis counts its work in units of 100 permutations (AMOVA and
// pairwise FST), of 500 or 1000 Markov-chain steps (exact test) or of one
// simulation (outlier scan). The arithmetic is in doubles but for the
// outlier scan, whose two terms are whole numbers.
void Samples::evaluate_work(settings& run)
{
    settings::global_work_to_do = 0;
    settings::global_work_done = 0;
    for (long i = 0; i < count(); ++i) Populations[i]->evaluate_work(&run);
    Population const* first = count() > 0 ? Populations[0] : nullptr;
    double const n = static_cast<double>(count());
    double const pairs = n * (n - 1) / 2;
    double const levels = run.IncludeIndividualLevel != 0 ? 4 : 3;
    double estimate = 0;
    if ((run.TaskNumber & amova_task) != 0) {
        double const permutations = static_cast<double>(run.NumPermutationsAMOVA);
        if (run.HaplAMOVA != 0) estimate += levels * permutations / 100;
        if (run.LocByLocAMOVA != 0) {
            double const loci = first != nullptr ? first->evaluate_nb_loci() : 0;
            estimate += levels * loci * permutations / 100;
        }
    }
    if ((run.TaskNumber & pairwise_fst_task) != 0)
        estimate += pairs * static_cast<double>(run.NumPermutationsFST) / 100;
    if ((run.TaskNumber & exact_test_task) != 0) {
        double const steps = static_cast<double>(run.NumPermutPopDiff);
        estimate += (1 + pairs) * steps / (run.NumPermutPopDiff > 19999 ? 1000 : 500);
    }
    if (run.DetectSelectedLoci != 0) {
        long const loci = first != nullptr && first->alleleDB != nullptr ? first->alleleDB->loci.count() : 0;
        estimate += static_cast<double>(10L * run.NumberOfSimsForFDist2 + 3L * loci);
    }
    settings::global_work_to_do += estimate;
}

bool Samples::has_sample_named(my_string const& name) const
{
    for (long i = 0; i < Populations.count(); ++i) {
        my_string const& other = Populations[i]->name;
        if (other.length() == name.length() && std::memcmp(other.text(), name.text(), name.length()) == 0)
            return true;
    }
    return false;
}

void Samples::rename_duplicate(my_string& name, char const* origin) const
{
    for (int r = 0; r <= last_rename_number && has_sample_named(name); ++r) {
        name += std::to_string(r).c_str();
        E.error(WARNING, origin, same_name);
    }
}

std::ostream& operator<<(std::ostream& os, Samples& samples)
{
    os << "\n\t[[Samples]]\n\n";
    for (long i = 0; i < samples.Populations.count(); ++i) os << *samples.Populations[i];
    os << "\n\n";
    return os;
}
