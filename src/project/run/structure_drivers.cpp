// The genetic-structure drivers of a project: the check that the genetic
// structure can carry an AMOVA, the distance matrix between haplotypes
// computed from the data through a temporary sample of the data type's
// class, and the AMOVA driver, which links the haplotypes to the matrix,
// numbers the samples and runs the AMOVA object.
#include <algorithm>
#include <fstream>
#include <iomanip>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "amova/amova.h"
#include "datatypes/sample_factory.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "popstats/pop_genetics.h"
#include "project/project.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int no_samples_defined = 123;       // "no samples have been defined"
constexpr int no_groups_defined = 124;        // "no group(s) have been defined"
constexpr int one_population_per_group = 125; // "invalid structure: only one population per group"
constexpr int invalid_data_after_check = 134; // "project contains invalid data after check"
constexpr int list_incompatible = 135;        // "haplotype list incompatible with distance matrix"
constexpr int matrix_not_computed = 136;      // "distance matrix could not be computed"

constexpr std::int64_t amova_task = 512;
constexpr std::int64_t pairwise_fst_task = 1024;
constexpr std::int64_t distance_matrix_task = 2048;

constexpr int loci_per_line = 15;

bool has_task(settings const& s, std::int64_t bit) { return (s.TaskNumber & bit) != 0; }

// An AMOVA of the structure is asked for: the AMOVA task with one of its
// two forms.
bool amova_wanted(settings const& s)
{
    return has_task(s, amova_task) && (s.HaplAMOVA != 0 || s.LocByLocAMOVA != 0);
}

// The settings that the distance pass of the temporary sample changes, put
// back whatever way the computation ends.
class DistancePassSettings {
public:
    DistancePassSettings(settings& s, int method, double gamma)
        : s_(s),
          method_(s.DistanceMethodAMOVA),
          gamma_(s.GammaAValueAMOVA),
          tasks_(s.TaskNumber),
          infer_(s.InferHaplotypeDefinitionFromDistanceMatrix)
    {
        s.DistanceMethodAMOVA = method;
        s.GammaAValueAMOVA = gamma;
        s.TaskNumber = distance_matrix_task;
        s.InferHaplotypeDefinitionFromDistanceMatrix = 0;
    }
    ~DistancePassSettings()
    {
        s_.DistanceMethodAMOVA = method_;
        s_.GammaAValueAMOVA = gamma_;
        s_.TaskNumber = tasks_;
        s_.InferHaplotypeDefinitionFromDistanceMatrix = infer_;
    }
    DistancePassSettings(DistancePassSettings const&) = delete;
    DistancePassSettings& operator=(DistancePassSettings const&) = delete;

private:
    settings& s_;
    int method_;
    double gamma_;
    std::int64_t tasks_;
    int infer_;
};

// Cleans and deletes the project's temporary sample on every way out.
class TemporarySample {
public:
    explicit TemporarySample(std::unique_ptr<Population>& slot) : slot_(slot) {}
    ~TemporarySample()
    {
        if (slot_) slot_->clean();
        slot_.reset();
    }
    TemporarySample(TemporarySample const&) = delete;
    TemporarySample& operator=(TemporarySample const&) = delete;

private:
    std::unique_ptr<Population>& slot_;
};

// Gives the matrix one label per definition of list, in list order: the
// rows of a computed matrix follow the list.
void label_rows_by_list(DistMat& matrix, Haplo_DB const& list)
{
    int const n = static_cast<int>(list.haplotypes.count());
    auto labels = std::make_unique<my_string[]>(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) labels[k] = list.haplotypes[k]->id;
    matrix.labels = std::move(labels);
    matrix.numLabels = n;
}

// A double as a stream with its default format writes it.
std::string default_format(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The 1-based numbers of the loci whose usability is wanted, fifteen per
// line, each in a field of 4 followed by two blanks; "NONE" when there is
// none.
void write_locus_list(std::ostream& out, std::vector<bool> const& usable, bool wanted)
{
    int listed = 0;
    for (std::size_t k = 0; k < usable.size(); ++k) {
        if (usable[k] != wanted) continue;
        out << std::setw(4) << k + 1 << "  ";
        if (++listed % loci_per_line == 0) out << "\n";
    }
    if (listed == 0) out << "NONE";
}

// The loci usable for the distances of sample, one flag per locus of its
// first haplotype; none is usable when the sample counts none.
std::vector<bool> usable_loci(PopGenetics& sample)
{
    std::vector<bool> usable(static_cast<std::size_t>(std::max(sample.num_loci(), 0)), false);
    if (sample.numUsableLoci <= 0 || !sample.usableLocus) return usable;
    for (std::size_t k = 0; k < usable.size(); ++k) usable[k] = sample.usableLocus[k] != 0;
    return usable;
}

// The usable loci of the distance computation, in the result document.
void report_usable_loci(std::ostream& out, PopGenetics& sample, settings const& s)
{
    std::vector<bool> const usable = usable_loci(sample);
    out << "\nNumber of usable loci for distance computation : " << sample.numUsableLoci
        << "\nAllowed level of missing data                  : " << default_format(s.AllowedLevelOfMissingData)
        << "\n\nList of usable loci :\n"
        << "---------------------\n";
    write_locus_list(out, usable, true);
    out << "\n\nList of loci with too much missing data :"
        << "\n-----------------------------------------\n\n";
    write_locus_list(out, usable, false);
    out << "\n" << std::endl;
}

// "MissDataPerLocus.txt" beside the result document: the frequency of
// missing data at every locus of sample.
void write_missing_data_file(PopGenetics& sample, settings const& s)
{
    my_string name = s.result_doc_path;
    name.extract_path();
    name += "MissDataPerLocus.txt";
    OutputFile file = open_for_writing(name.text(), std::ios::trunc);
    file << "Locus#\tFreq. missing data\n";
    int const loci = sample.num_loci();
    for (int k = 0; k < loci; ++k)
        file << k + 1 << "\t" << (sample.missingShare ? sample.missingShare[k] : 0.0) << "\n";
}

// Makes matrix the copy of the n x n distances: in unit mode an order-2
// triangle that reads 0 on the diagonal and 1 elsewhere, otherwise the
// cells below the diagonal.
void copy_lower_triangle(DistMat& matrix, RectMat const& distances, int n)
{
    matrix.unit_mode = distances.unit_mode;
    if (distances.unit_mode) {
        matrix.create(2);
        return;
    }
    matrix.create(n);
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) matrix(i, j) = distances(i, j);
}

// The temporary sample of project p holds every definition of list once;
// its distance pass (task 2048 alone) leaves the distances between them in
// its matrix, whose lower triangle becomes the project's distance matrix.
// With report, the loci usable for the distances are reported when an
// AMOVA or a pairwise comparison is selected.
[[nodiscard]] int fill_matrix_from_list(Project& p, Haplo_DB& list, int method, double gamma, bool report)
{
    char const* const origin = "Project::calc_dist_matrix()";
    TemporarySample const cleanup(p.PooledSample);
    try {
        p.PooledSample = datatypes::make_sample_for_type(ProfileSettings::DataType, Population());
        p.PooledSample->name = p.Profile.Title;
        p.PooledSample->alleleDB = &p.AlleleDatabase;
        p.PooledSample->profile = p.Profile;
        p.PooledSample->haplotype_transf(list);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, origin, not_enough_memory);
        return 0;
    }
    {
        DistancePassSettings const pass(p.Settings, method, gamma);
        p.PooledSample->fromPhenotypes = p.PhenotypesConverted;
        p.PooledSample->test_methods(p.Settings);
    }
    auto* const sample = dynamic_cast<PopGenetics*>(p.PooledSample.get());
    RectMat const* const distances = sample ? sample->distMatrix.get() : nullptr;
    if (distances == nullptr) {
        E.error(ERROR, origin, matrix_not_computed);
        return 0;
    }
    try {
        copy_lower_triangle(p.DistanceMatrix, *distances, static_cast<int>(sample->haplotypeEntries.count()));
        label_rows_by_list(p.DistanceMatrix, list);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, origin, not_enough_memory);
        return 0;
    }
    p.DistanceMatrixComputed = 1;
    // The outlier-locus scan's simulated loci leave the report and the
    // missing-data file of the project's own data as they are.
    if (report && p.Settings.simulation_pass == 0 && !distances->unit_mode &&
        (amova_wanted(p.Settings) || has_task(p.Settings, pairwise_fst_task))) {
        if (p.Settings.result_file) report_usable_loci(*p.Settings.result_file, *sample, p.Settings);
        write_missing_data_file(*sample, p.Settings);
    }
    return 1;
}

// The project's distance matrix made from list, as fill_matrix_from_list
// does. A matrix that cannot be computed leaves the project with none: the
// one it held (read from the project file, or computed for an earlier
// list) holds other distances than those asked for, and the analyses that
// link the list to the matrix then refuse it by its size.
int distance_matrix_from_list(Project& p, Haplo_DB& list, int method, double gamma, bool report)
{
    if (fill_matrix_from_list(p, list, method, gamma, report)) return 1;
    p.DistanceMatrix.reset();
    p.DistanceMatrixComputed = 0;
    return 0;
}

}  // namespace

// Numbers the samples for the AMOVA: those of the groups first, group by
// group in the structure's order, then the samples in no group, in
// collection order.
void project::number_samples(Samples& samples, Structure const& structure)
{
    for (long i = 0; i < samples.count(); ++i) samples.Populations[i]->index = -1;
    int next = 0;
    for (auto const& group : structure.Groups) {
        if (!group) continue;
        for (long k = 0; k < group->count(); ++k) {
            Population* const member = (*group)[k];
            if (member && member->index == -1) member->index = next++;
        }
    }
    for (long i = 0; i < samples.count(); ++i)
        if (samples.Populations[i]->index == -1) samples.Populations[i]->index = next++;
}

int Project::IsAmovaStructure()
{
    char const* const origin = "Project::IsAmovaStructure()";
    Structure const& s = *GeneticStructure;
    // Without a structure section the three warnings below would speak of
    // samples and groups the user never wrote: one warning says what is
    // missing; the result document shows it too.
    if (s.NbPopulations == 0 && s.NbGroups == 0) {
        char const* const text = "The project has no [[Structure]] section (or one with NbGroups=0): an AMOVA needs "
                                 "one whose groups hold at least two samples in all (see \"Structure: groups of "
                                 "samples\" in docs/project-file.md).";
        E.report(WARNING, text);
        if (Settings.result_file) *Settings.result_file << "WARNING: " << text << '\n';
        return 0;
    }
    int usable = 1;
    if (s.NbPopulations == 0) {
        E.error(WARNING, origin, no_samples_defined);
        usable = 0;
    }
    if (s.NbGroups == 0) {
        E.error(WARNING, origin, no_groups_defined);
        usable = 0;
    }
    if (s.NbPopulations == s.NbGroups && s.NbPopulations != 1) {
        E.error(WARNING, origin, one_population_per_group);
        usable = 0;
    }
    return usable;
}

int Project::calc_dist_matrix(int const& method, double const& gamma)
{
    return distance_matrix_from_list(*this, HaplotypeList, method, gamma, true);
}

int Project::calc_dist_matrix(Haplo_DB& list, int const& method, double const& gamma)
{
    return distance_matrix_from_list(*this, list, method, gamma, false);
}

int Project::AMOVA(DistMat& matrix, Haplo_DB& list, Samples& samples, Structure& structure, TAlleleDB& alleles,
                   amova_results* results)
{
    char const* const origin = "Project::AMOVA()";
    bool const prepare = amova_wanted(Settings) || Settings.ComputePairwiseFST != 0 || Settings.PrintMissIntermatchs != 0;
    if (prepare && amova_wanted(Settings) && !IsAmovaStructure()) {
        E.error(WARNING, origin, invalid_data_after_check);
        if (!has_task(Settings, pairwise_fst_task)) return 0;
    }
    if (prepare && (has_task(Settings, amova_task) || has_task(Settings, pairwise_fst_task))) {
        if (Settings.ComputeDistanceMatrixAMOVA != 0) {
            if (!list.associate_with2(matrix)) {
                E.error(ERROR, origin, list_incompatible);
                return 0;
            }
            label_rows_by_list(matrix, list);
        } else if (!list.associate_with1(matrix)) {
            E.error(WARNING, origin, list_incompatible);
            return 0;
        }
        project::number_samples(samples, structure);
    }

    Settings.current_samples = &samples;
    Settings.current_structure = &structure;
    Settings.current_distance_matrix = &matrix;
    Settings.current_haplotype_list = &list;
    Settings.amova_allele_db = &AlleleDatabase;
    try {
        Amova const analysis(Settings, structure, samples, matrix, list, alleles, MantelData, 1, 0, results);
    } catch (Amova::AmovaFatalError const&) {
        return 0;
    }
    return 1;
}

void Project::convertMicrosatToNumberOfRepeats()
{
    if (ProfileSettings::DataType == MICROSAT && _AOS_) *_AOS_ << "\nSkipping microsat repeat length detection\n";
}
