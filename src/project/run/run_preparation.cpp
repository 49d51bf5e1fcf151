// The check of a project's data before its analyses run: the selected
// tasks that the data do not allow are dropped with a log message, settings
// out of their range are corrected, unusable data stop the run, and what
// the analyses need is prepared (allele vectors, pseudo-haplotypes, the
// haplotypes at distance zero and the haplotypes the samples share).
#include <ctime>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "project/project.h"
#include "project/input/project_reader.h"
#include "report/tree_data.h"
#include "report/text_escape.h"
#include "report/xml_tags.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int no_samples_defined = 123;        // "no samples have been defined"
constexpr int list_incompatible = 135;         // "haplotype list incompatible with distance matrix"
constexpr int phase_with_recessive = 138;      // "incompatibility between known gametic phase and recessive data"

constexpr std::int64_t standard_diversity_task = 1;
constexpr std::int64_t molecular_diversity_task = 2;
constexpr std::int64_t hardy_weinberg_task = 32;
constexpr std::int64_t ewens_watterson_task = 128;
constexpr std::int64_t chakraborty_task = 256;
constexpr std::int64_t amova_task = 512;
constexpr std::int64_t pairwise_fst_task = 1024;
constexpr std::int64_t exact_test_task = 8192;
constexpr std::int64_t assignment_task = 32768;
constexpr std::int64_t mantel_task = 65536;

constexpr std::int64_t fewest_dememorisation_steps = 500;
constexpr std::int64_t corrected_dememorisation_steps = 1000;

// Insertion weight of the alleles of the haplotype list.
constexpr double list_allele_weight = 0.1;

template <class... Parts>
void log_text(Parts const&... parts)
{
    if (_AOS_) (*_AOS_ << ... << parts);
}

bool has_task(settings const& s, std::int64_t bit) { return (s.TaskNumber & bit) != 0; }

void drop_task(settings& s, std::int64_t bit) { s.TaskNumber &= ~bit; }

// Runs step between the log texts of a timed preparation step: its title,
// then "done in" and the elapsed milliseconds.
template <class Step>
void timed_step(char const* title, Step step)
{
    log_text(title);
    std::clock_t const start = std::clock();
    step();
    log_text("\n\t\tdone in ", project::elapsed_ms(start), " ms\n");
}

// Raises a number of dememorisation steps below 500 to 1000, saying so.
void correct_dememorisation(std::int64_t& steps, char const* test)
{
    if (steps >= fewest_dememorisation_steps) return;
    log_text(" Too few steps for dememorization (", steps, " ) in ", test, " test, setting it to 1000...\n");
    steps = corrected_dememorisation_steps;
}

// The distance between two definitions through their matrix rows.
double row_distance(DistMat const& matrix, HaploDef const& a, HaploDef const& b)
{
    return matrix(a.matrixRow, b.matrixRow);
}

// The class of every definition of list: the row of the first definition
// at distance 0 from it, unless that first one is at a non-zero distance
// from another member of the class, which then keeps its own row.
std::vector<int> identity_classes(DistMat const& matrix, Haplo_DB const& list)
{
    int const n = static_cast<int>(list.haplotypes.count());
    std::vector<int> classOf(static_cast<std::size_t>(n));
    auto def = [&list](int k) -> HaploDef const& { return *list.haplotypes[k]; };
    for (int k = 0; k < n; ++k) classOf[k] = def(k).matrixRow;
    for (int r = 0; r + 1 < n; ++r)
        for (int i = r + 1; i < n; ++i)
            if (row_distance(matrix, def(i), def(r)) == 0.0) classOf[i] = classOf[r];
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j)
            if (classOf[j] == classOf[i] && row_distance(matrix, def(i), def(j)) != 0.0) {
                classOf[j] = def(j).matrixRow;
                classOf[i] = def(i).matrixRow;
            }
    return classOf;
}

// Puts back the project's distance matrix (when a copy was kept, with the
// mark of a computed matrix) and its unit mode whatever way the redundancy
// check ends.
class MatrixKeeper {
public:
    MatrixKeeper(Project& p, bool keepCells)
        : matrix_(p.DistanceMatrix), computed_(p.DistanceMatrixComputed), wasComputed_(p.DistanceMatrixComputed),
          unitMode_(p.DistanceMatrix.unit_mode)
    {
        if (!keepCells) return;
        copy_ = std::make_unique<DistMat>();
        *copy_ = matrix_;
    }
    ~MatrixKeeper()
    {
        if (copy_) {
            matrix_ = *copy_;
            computed_ = wasComputed_;
        }
        matrix_.unit_mode = unitMode_;
    }
    MatrixKeeper(MatrixKeeper const&) = delete;
    MatrixKeeper& operator=(MatrixKeeper const&) = delete;

private:
    DistMat& matrix_;
    int& computed_;
    int wasComputed_;
    int unitMode_;
    std::unique_ptr<DistMat> copy_;
};

// The data type and ComputeConventionalFST of a distance computation made
// on standard data, put back whatever way it ends.
class StandardDistanceScope {
public:
    explicit StandardDistanceScope(settings& s)
        : s_(s), conventionalFst_(s.ComputeConventionalFST), type_(ProfileSettings::DataType)
    {
        s.ComputeConventionalFST = 0;
        ProfileSettings::DataType = STANDARD;
    }
    ~StandardDistanceScope()
    {
        s_.ComputeConventionalFST = conventionalFst_;
        ProfileSettings::DataType = type_;
    }
    StandardDistanceScope(StandardDistanceScope const&) = delete;
    StandardDistanceScope& operator=(StandardDistanceScope const&) = delete;

private:
    settings& s_;
    int conventionalFst_;
    TDataType type_;
};

// The allele vectors of the haplotype list, timed in the log.
void build_list_vectors(Project& p)
{
    timed_step("\t\tBuilding vectors of alleles...", [&p] { p.build_all_vectors(p.AlleleDatabase); });
    p.AlleleVectorsBuilt = 1;
}

// Pseudo-haplotypes of genotypic data: always for a known phase; for an
// unknown phase without recessive data when the diversity indices or the
// outlier-locus scan need them.
void convert_phenotypes_if_needed(Project& p)
{
    settings const& s = p.Settings;
    if (p.Profile.GenotypicData == 0) return;
    bool const wanted = p.Profile.GameticPhase != 0 ||
                        (s.RecessiveAllelesEM == 0 && (has_task(s, standard_diversity_task) ||
                                                       has_task(s, molecular_diversity_task) ||
                                                       s.DetectSelectedLoci != 0));
    if (!wanted) return;
    if (!p.PhenotypesConverted) {
        timed_step("\t\tProcessing phenotypes into pseudo-haplotypes...",
                   [&p] { p.SampleSet->phen_to_gam(&p.HaplotypeList, &p.Profile, &p.Settings); });
        p.PhenotypesConverted = 1;
    }
    if (!p.AlleleVectorsBuilt) build_list_vectors(p);
}

// Whether the genetic structure takes the project's distance matrix or
// computes one from the data (ComputeDistanceMatrixAMOVA), and whether
// conventional FST is computed: FREQUENCY data without a matrix can only
// use their haplotype frequencies.
void choose_distance_source(Project& p)
{
    int& conventional = p.Settings.ComputeConventionalFST;
    int& computed = p.Settings.ComputeDistanceMatrixAMOVA;
    bool const given = p.DistanceMatrix.numLabels != 0;
    if (conventional == 0 && computed == 0) {
        if (given) return;
        log_text("    !!!No matrix was specified in input file, Tavimoro will compute it from the data\n");
        computed = 1;
    } else if (conventional != 0) {
        computed = 1;
    }
    TDataType const type = ProfileSettings::DataType;
    if (type == FREQUENCY) {
        if (!given && conventional == 0) {
            log_text("   !!!No molecular information is available for testing genetic structure,\n",
                     "      haplotype frequencies will be used, and conventional Fst will be computed\n");
            computed = 1;
        }
        conventional = 1;
    }
    bool const allelic = type == MICROSAT || type == STANDARD || type == FREQUENCY;
    if (computed == 1 && !p.AlleleVectorsBuilt && allelic && p.Profile.GenotypicData == 0) {
        p.build_all_vectors(p.AlleleDatabase);
        p.AlleleVectorsBuilt = 1;
    }
}

// Whether the Mantel test correlates the pairwise FST (any Y but a custom
// one), which the pairwise comparisons then compute.
bool fst_for_mantel(Project const& p)
{
    return has_task(p.Settings, mantel_task) && std::string(p.MantelData.yType.text()) != "custom";
}

// The tasks that the data refuse: genotype assignment on haplotypic data,
// recessive data of known phase (which end the run), the source of the
// distance matrix of the genetic structure and an AMOVA without structure.
// A Mantel test of the pairwise FST selects the pairwise FST task first, so
// that these checks (and the distances they choose, conventional FST for
// FREQUENCY data) are those of the tasks that will run. 0 when the run
// cannot go on.
int check_tasks_against_data(Project& p)
{
    settings& s = p.Settings;
    if (fst_for_mantel(p)) s.TaskNumber |= pairwise_fst_task;
    bool const genotypic = p.SampleSet->Profile.GenotypicData != 0;
    if (has_task(s, assignment_task) && !genotypic) {
        log_text("   !!!The computation of the likelihood of all individuals in each\n",
                 "      population is only possible for Genotypic data \n", "      skipping the task...\n");
        drop_task(s, assignment_task);
    }
    bool const frequencyCheck = ProfileSettings::DataType == FREQUENCY && s.EliminateRedondHaplodefs != 0;
    if (genotypic && p.Profile.RecessiveData != 0 && p.Profile.GameticPhase == 1 &&
        (has_task(s, amova_task | pairwise_fst_task | exact_test_task) || frequencyCheck)) {
        E.error(ERROR, "Project::make_run_possible()", phase_with_recessive);
        return 0;
    }
    if (has_task(s, amova_task | pairwise_fst_task) || frequencyCheck) choose_distance_source(p);
    if (has_task(s, amova_task) && (s.HaplAMOVA != 0 || s.LocByLocAMOVA != 0) && !p.IsAmovaStructure()) {
        drop_task(s, amova_task);
        // The structure pass runs the locus-by-locus AMOVA beside the
        // pairwise comparisons and the Mantel test too; it needs the
        // structure as much, and goes with the AMOVA, so that the missing
        // section is reported once.
        s.LocByLocAMOVA = 0;
        char const* const text = "  An AMOVA analysis was selected and no Genetic structure\n"
                                 "  is defined, AMOVA task is skipped.\n";
        log_text(text);
        if (s.result_file) *s.result_file << text;
    }
    return 1;
}

// Identical haplotypes (not inferred for FREQUENCY data), the
// Hardy-Weinberg test that recessive data do not allow, the neutrality
// tests that microsatellites do not allow, the ComputePairwiseFST that a
// Mantel test of the FST needs, and the printing of haplotype distances
// that unphased data do not have.
void finish_preparation(Project& p)
{
    settings& s = p.Settings;
    if (ProfileSettings::DataType == FREQUENCY) s.InferHaplotypeDefinitionFromDistanceMatrix = 0;
    if (has_task(s, hardy_weinberg_task) && s.RecessiveAllelesEM != 0) {
        log_text("   !!!Hardy-Weinberg disequilibrium test is not possible with recessive data,\n",
                 "      skipping task...\n");
        drop_task(s, hardy_weinberg_task);
    }
    bool const phased = p.Profile.GenotypicData == 0 || p.Profile.GameticPhase != 0;
    if ((s.InferHaplotypeDefinitionFromDistanceMatrix != 0 || s.EliminateRedondHaplodefs != 0) && phased) {
        (void)p.eliminate_redond_haplodef();
        if (s.ComputeDistanceMatrixAMOVA != 0) p.DistanceMatrix.reset();
    }
    if (ProfileSettings::DataType == MICROSAT) drop_task(s, ewens_watterson_task | chakraborty_task);
    // The pairwise FST are computed only with ComputePairwiseFST: a Mantel
    // test of them asks for them.
    if (fst_for_mantel(p) && p.MantelData.usedLabels.count() > 0 && s.ComputePairwiseFST == 0) {
        s.ComputePairwiseFST = 1;
        log_text("   The Mantel test correlates the pairwise FST: ComputePairwiseFST is set to 1 for this project\n");
    }
    if (!phased) {
        s.PrintMinSpannNetworkPop = 0;
        s.PrintMinSpannNetworkGlob = 0;
        s.PrintDistanceMatrix = 0;
        s.PrintPopDistMat = 0;
        s.PrintHaplDistMat = 0;
    }
}

// A matrix whose rows follow the haplotype list and whose zero distances
// mean identical haplotypes: computed as for standard data (the number of
// loci with different alleles), or for FREQUENCY data the unit matrix
// (computed distances) or the project's matrix linked by labels. 0 when
// none can be had, after a report when the linking fails.
int link_list_to_identity_matrix(Project& p)
{
    int linked = 0;
    if (ProfileSettings::DataType != FREQUENCY) {
        StandardDistanceScope const standard(p.Settings);
        if (!p.calc_dist_matrix(0, 0.0)) return 0;
        linked = p.HaplotypeList.associate_with2(p.DistanceMatrix);
    } else if (p.Settings.ComputeDistanceMatrixAMOVA != 0) {
        p.DistanceMatrix.unit_mode = 1;
        linked = p.HaplotypeList.associate_with2(p.DistanceMatrix);
    } else {
        p.DistanceMatrix.unit_mode = 0;
        linked = p.HaplotypeList.associate_with1(p.DistanceMatrix);
    }
    if (!linked) E.error(ERROR, "Project::eliminate_redond_haplodef()", list_incompatible);
    return linked;
}

// The sections on the haplotypes that the samples share, into the result
// document: per sample, its haplotypes at distance 0 from those of every
// sample, then the frequency table of the classes of identical haplotypes.
void report_shared_haplotypes(Project& p)
{
    settings& s = p.Settings;
    std::ostream* const out = s.result_file;
    print_js_aux_entry(ResultDocContext{out, xmlOutput, s.result_doc_path, s.tree_data_path, s.run_stamp}, 2,
                       "_shared haplotypes", "Shared haplotypes");
    std::string const rule = "\n==================================================================\n";
    if (out) *out << rule << "== Checking for haplotypes shared among populations:" << rule;
    MY_TIArrayAsVector<Population>& samples = p.SampleSet->Populations;
    char const* const anchor = p.SampleSet->GroupLevel ? "pop_shared" : "gr_shared";
    for (long k = 0; k < samples.count(); ++k) {
        Population& sample = *samples[k];
        sample.print_population_anchor(2, s, anchor);
        if (out)
            *out << "=====================================================================\n"
                 << "== Population : " << escape_markup(sample.name) << "\n===============\n";
        for (long i = 0; i < samples.count(); ++i) sample.print_out_redondant(samples[i], out, p.DistanceMatrix);
        if (out) *out << "\n---------------------------------------------------------------------\n\n";
    }
    p.SampleSet->print_out_haplo_cl(out, p.DistanceMatrix, &p.HaplotypeList);
}

}  // namespace

int Project::make_run_possible()
{
    log_text("  Checking all selected options...\n");
    if (Profile.GenotypicData == 0 && has_task(Settings, hardy_weinberg_task)) {
        log_text("     !!!Hardy-Weinberg disequilibrium test is not possible on Haplotypic data,\n",
                 "        this task will be skipped.\n");
        drop_task(Settings, hardy_weinberg_task);
    }
    Settings.current_allele_db = &AlleleDatabase;
    SampleSet->init_all_pointers(&AlleleDatabase);
    if (SampleSet->count() == 0) {
        E.error(ERROR, "Project::make_run_possible()", no_samples_defined);
        return 0;
    }
    char const separator = ProfileSettings::LocusSeparator;
    SampleSet->Populations[0]->make_all_blanks(separator);
    if (SampleSet->Profile.GenotypicData != 0)
        timed_step("\t\tBuilding vectors of alleles...", [&] { SampleSet->build_all_vectors(separator); });
    if (Profile.GenotypicData == 0 && !AlleleVectorsBuilt) build_list_vectors(*this);
    if (!SampleSet->verify_data()) return 0;
    convert_phenotypes_if_needed(*this);
    if (!check_tasks_against_data(*this)) return 0;
    log_text("  done!\n", "  check selected settings...\n");
    correct_dememorisation(Settings.MarkovChainDememorisationStepsLD, "linkage disequilibrium");
    correct_dememorisation(Settings.MarkovChainDememorisationStepsHW, "Hardy-Weinberg disequilibrium");
    log_text("  done!\n");
    finish_preparation(*this);
    return 1;
}

void Project::build_all_vectors(TAlleleDB& db)
{
    char const separator = ProfileSettings::LocusSeparator;
    MY_TIArrayAsVector<HaploDef>& list = HaplotypeList.haplotypes;
    if (separator == '\0') {
        // One character per locus: the whole list enters the database at
        // once, locus by locus.
        build_character_vectors(std::span<HaploDef* const>(list.items(), static_cast<std::size_t>(list.count())), db,
                                list_allele_weight);
        return;
    }
    for (long k = 0; k < list.count(); ++k) list[k]->build_haplovect(&db, separator, 0, list_allele_weight);
}

int Project::eliminate_redond_haplodef()
{
    MatrixKeeper const keeper(*this, Settings.ComputeDistanceMatrixAMOVA == 0);
    if (!link_list_to_identity_matrix(*this)) return 0;
    int const n = static_cast<int>(HaplotypeList.haplotypes.count());
    if (!DistanceMatrix.unit_mode && DistanceMatrix.dim != n) return 0;
    std::vector<int> classOf;
    try {
        classOf = identity_classes(DistanceMatrix, HaplotypeList);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, " Project::eliminate_redond_haplodef()", not_enough_memory);
        return 0;
    }
    log_text("\t\t\tChecking haplotype redundancy from a computed distance matrix:\n");
    report_shared_haplotypes(*this);
    if (Settings.InferHaplotypeDefinitionFromDistanceMatrix != 0 && ProfileSettings::DataType != FREQUENCY)
        SampleSet->IdentifyIdenticalHaplotypes(Settings.result_file, DistanceMatrix, &HaplotypeList, classOf);
    return 1;
}
