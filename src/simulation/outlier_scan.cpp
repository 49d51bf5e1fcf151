// The outlier-locus scan of a project: observed F-statistics and
// heterozygosities of every locus, the simulated null distribution under a
// finite or hierarchical island model (or read from an earlier run's
// file), and, in export mode, simulated data sets written as projects.
//
// While it runs the scan replaces the project's samples and structure by
// its working copies, several settings by its own values, and the log, the
// result stream and the error echo by a stream that is never opened, so
// that the analyses it calls write nothing; ScanState gives all of them
// back on every way out.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <memory>
#include <limits>
#include <new>
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/random.h"
#include "model/allele.h"
#include "model/locus.h"
#include "popstats/pop_genetics.h"
#include "project/project.h"
#include "config/count_limits.h"
#include "report/tree_data.h"
#include "simulation/outlier_scan.h"
#include "simulation/outlier_scan_inputs.h"

namespace simulation {

void OutlierNullDistribution::add(double F, double H)
{
    fst.push_back(F);
    het.push_back(H);
    if (H > het_max) het_max = H;
    if (H < het_min) het_min = H;
    if (H > het_max_0) het_max_0 = H;
}

double between_sample_heterozygosity(double H_W, double FST)
{
    if (FST == 1.0 || FST == -2.0) return 1.0;
    return H_W / (1.0 - FST);
}

double theta_of_heterozygosity(int data_type, double H)
{
    switch (data_type) {
    case MICROSAT:
        return (1.0 / ((1.0 - H) * (1.0 - H)) - 1.0) * 0.5;
    case DNA:
    case RFLP:
        return H / (1.0 - 2.0 * H);
    default:
        return 1.0 / (1.0 - H) - 1.0;
    }
}

double per_deme_theta(double theta, int demes, double theta_max)
{
    double const t = theta / demes;
    return t > theta_max ? 0.95 * theta_max : t;
}

}  // namespace simulation

namespace {

using simulation::ExportFile;
using simulation::ExportParameters;
using simulation::OutlierModel;
using simulation::OutlierNullDistribution;
using simulation::OutlierObserved;
using simulation::read_export_parameters;
using simulation::read_simulation_file;

constexpr std::int64_t amova_task = 512;
constexpr int fewest_loci = 10;
constexpr int invalid_value = 55;   // "invalid value assigned to keyword"

// Fixed mutation parameters of every simulated locus: one site, no rate
// heterogeneity, transition probability 1/3, no bound.
constexpr int simulated_sites = 1;
constexpr double gamma_shape = 0.0;
constexpr double rate_a = 1.0;
constexpr double rate_b = 1.0;
constexpr double transition_probability = 1.0 / 3.0;
constexpr int bound_option = 0;

Mut_Type mutation_model_of(int data_type)
{
    Mut_Type m;
    switch (data_type) {
    case DNA:
        m.model = Mut_Type::DNA;
        break;
    case RFLP:
        m.model = Mut_Type::BINARY;
        break;
    case MICROSAT:
        m.model = Mut_Type::STEPWISE;
        break;
    default:
        m.model = Mut_Type::NEW_STATE;
    }
    return m;
}

bool single_mutation_type(int data_type)
{
    return data_type == DNA || data_type == RFLP;
}

// Gene diversity n/(n-1) (1 - sum (n_a/n)^2) of every locus of the allele
// database over the sample's gene copies with data (0 for a locus with fewer
// than two). The counts stand at the alleles' positions in the database and
// are summed in that order, so that the result is the same to the last bit
// from run to run whatever addresses the alleles were given. Every allele of
// the sample belongs to the database; one that does not cannot be counted,
// and the first such allele of each locus is left in unknown[l] (null when
// there is none) for the caller to report.
std::vector<double> gene_diversities(Population const& sample, TAlleleDB const& db, bool genotypic, char missing,
                                     std::vector<TAllele const*>& unknown)
{
    int const loci = static_cast<int>(db.loci.count());
    std::vector<std::vector<double>> counts(static_cast<std::size_t>(loci));
    for (int l = 0; l < loci; ++l)
        counts[static_cast<std::size_t>(l)].assign(static_cast<std::size_t>(db.loci[l]->alleles.count()), 0.0);
    unknown.assign(static_cast<std::size_t>(loci), nullptr);
    auto add = [&](auto const* item, double weight) {
        if (item == nullptr) return;
        for (int l = 0; l < loci && l < item->alleles.count(); ++l) {
            TAllele const* a = item->alleles[l];
            if (model::is_missing(a, missing)) continue;
            int const k = db.loci[l]->get_allele_index(a);
            if (k >= 0)
                counts[static_cast<std::size_t>(l)][static_cast<std::size_t>(k)] += weight;
            else if (unknown[static_cast<std::size_t>(l)] == nullptr)
                unknown[static_cast<std::size_t>(l)] = a;
        }
    };
    if (genotypic) {
        for (long k = 0; k < sample.phenotypes.phenotypes.count(); ++k) {
            TPhenotype const& ph = *sample.phenotypes.phenotypes[k];
            add(ph.pseudoHapl1.get(), ph.count);
            add(ph.pseudoHapl2.get(), ph.count);
        }
    } else {
        for (long k = 0; k < sample.haplotypeEntries.count(); ++k)
            add(sample.haplotypeEntries[k]->def, sample.haplotypeEntries[k]->count);
    }
    std::vector<double> h(static_cast<std::size_t>(loci), 0.0);
    for (int l = 0; l < loci; ++l) {
        double n = 0.0, sum_sq = 0.0;
        for (double c : counts[static_cast<std::size_t>(l)]) {
            n += c;
            sum_sq += c * c;
        }
        if (n > 1.0) h[static_cast<std::size_t>(l)] = n / (n - 1.0) * (1.0 - sum_sq / (n * n));
    }
    return h;
}

// Everything the scan replaces, given back by the destructor.
class ScanState {
public:
    explicit ScanState(Project& p)
        : p_(p),
          s_(p.Settings),
          log_(_AOS_),
          doc_(p.Settings.result_file),
          echo_(E.result_file),
          tasks_(s_.TaskNumber),
          loc_by_loc_(s_.LocByLocAMOVA),
          hapl_amova_(s_.HaplAMOVA),
          permutations_(s_.NumPermutationsAMOVA),
          distance_matrix_(s_.ComputeDistanceMatrixAMOVA),
          conventional_(s_.ComputeConventionalFST),
          vectors_built_(p.AlleleVectorsBuilt),
          converted_(p.PhenotypesConverted),
          current_samples_(s_.current_samples),
          current_structure_(s_.current_structure)
    {
        s_.simulation_pass = 1;
        s_.result_file = &quiet_;
        E.result_file = &quiet_;
        _AOS_ = &quiet_;
        htmlOutput = false;
    }

    ~ScanState()
    {
        if (working_) {
            // The working data go first: the simulated definitions and
            // alleles are deleted, the project's own come back.
            p_.SampleSet.swap(working_);
            p_.GeneticStructure.swap(structure_copy_);
            p_.SampleSet->Profile.GenotypicData = real_genotypic_;
            p_.GeneticStructure->Profile = real_structure_profile_;
            p_.HaplotypeList.reset();
            move_elements(kept_list_.haplotypes, p_.HaplotypeList.haplotypes);
            p_.AlleleDatabase.destroy();
            move_elements(kept_alleles_.loci, p_.AlleleDatabase.loci);
            p_.AlleleDatabase.recessiveInserted = kept_recessive_;
        }
        s_.TaskNumber = tasks_;
        s_.LocByLocAMOVA = loc_by_loc_;
        s_.HaplAMOVA = hapl_amova_;
        s_.NumPermutationsAMOVA = permutations_;
        s_.ComputeDistanceMatrixAMOVA = distance_matrix_;
        s_.ComputeConventionalFST = conventional_;
        s_.current_samples = current_samples_;
        s_.current_structure = current_structure_;
        p_.AlleleVectorsBuilt = vectors_built_;
        p_.PhenotypesConverted = converted_;
        s_.result_file = doc_;
        E.result_file = echo_;
        _AOS_ = log_;
        htmlOutput = true;
        s_.simulation_pass = 0;
        PopGenetics::globalAllelicDB.destroy();
    }

    ScanState(ScanState const&) = delete;
    ScanState& operator=(ScanState const&) = delete;

    // The scan's own log and result streams (the quiet one when absent).
    std::ostream& log() { return log_ ? *log_ : quiet_; }
    std::ostream& doc() { return doc_ ? *doc_ : quiet_; }
    std::ostream& quiet() { return quiet_; }
    // Counts a refusal that the scan has described in its log as a WARNING
    // of the run, so that the project is named as ending with warnings: the
    // report goes to the scan's own log, not to the quiet stream.
    void warn(char const* origin, int code)
    {
        std::ostream* const quiet = _AOS_;
        _AOS_ = log_;
        E.error(WARNING, origin, code);
        _AOS_ = quiet;
    }
    // The scan's messages that go to both.
    void tell(std::string const& text)
    {
        log() << text;
        doc() << text;
    }

    // The simulation passes: the working collection and the structure copy
    // become the project's current ones; the project's haplotype list and
    // alleles are put aside until the end of the scan, as every simulated
    // locus brings its own.
    void install_working(std::unique_ptr<Samples> working, std::unique_ptr<Structure> copy)
    {
        real_genotypic_ = p_.SampleSet->Profile.GenotypicData;
        p_.SampleSet->Profile.GenotypicData = 0;
        real_structure_profile_ = p_.GeneticStructure->Profile;
        working_ = std::move(working);
        structure_copy_ = std::move(copy);
        p_.SampleSet.swap(working_);
        p_.GeneticStructure.swap(structure_copy_);
        s_.current_samples = p_.SampleSet.get();
        s_.current_structure = p_.GeneticStructure.get();
        move_elements(p_.HaplotypeList.haplotypes, kept_list_.haplotypes);
        move_elements(p_.AlleleDatabase.loci, kept_alleles_.loci);
        kept_recessive_ = p_.AlleleDatabase.recessiveInserted;
        p_.AlleleDatabase.recessiveInserted = 0;
    }

    // The real samples and structure once the working ones are installed.
    Samples& real_samples() { return *working_; }
    Structure& real_structure() { return *structure_copy_; }

private:
    Project& p_;
    settings& s_;
    std::ofstream quiet_;   // never opened: swallows what the analyses write
    std::ostream* log_;
    std::ostream* doc_;
    std::ostream* echo_;
    std::int64_t tasks_;
    int loc_by_loc_;
    int hapl_amova_;
    std::int64_t permutations_;
    int distance_matrix_;
    int conventional_;
    int vectors_built_;
    int converted_;
    Samples* current_samples_;
    Structure* current_structure_;
    // After install_working: the real samples and structure (swapped out).
    std::unique_ptr<Samples> working_;
    std::unique_ptr<Structure> structure_copy_;
    int real_genotypic_ = 0;
    ProfileSettings real_structure_profile_;
    Haplo_DB kept_list_;
    TAlleleDB kept_alleles_{10};
    int kept_recessive_ = 0;
};

bool stop_requested(settings const& s)
{
    settings::print_message();
    return s.stop_flag != 0;
}

// Merges every group into the first: the samples of groups 2, 3, ... are
// appended to group 1, each group's from its last to its first.
void merge_into_one_group(Structure& structure)
{
    if (structure.Groups.size() <= 1) return;
    Structure::GroupList& first = *structure.Groups[0];
    for (std::size_t g = 1; g < structure.Groups.size(); ++g) {
        Structure::GroupList& group = *structure.Groups[g];
        for (long j = group.count() - 1; j >= 0; --j)
            if (first.Add(group[j]) == 0) throw std::bad_alloc();
    }
    structure.Groups.resize(1);
    structure.GroupSizes.assign(1, static_cast<int>(first.count()));
    structure.NbGroups = 1;
    structure.NbPopulations = static_cast<int>(first.count());
}

// Where "simParamFile.txt" is looked for: beside the user's project file
// first (the result directory, made by the run and named after the project
// file, sits in the project's directory), then in the result directory.
std::vector<my_string> export_parameter_paths(my_string const& result_dir)
{
    std::string dir = result_dir.text();
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    std::size_t const slash = dir.find_last_of('/');
    std::string const project_dir = slash == std::string::npos ? "" : dir.substr(0, slash + 1);
    return {my_string((project_dir + "simParamFile.txt").c_str()), result_dir + "simParamFile.txt"};
}

std::string progress(char const* format_a, int a, char const* format_b, int b, char const* tail)
{
    return format_a + std::to_string(a) + format_b + std::to_string(b) + tail;
}

}  // namespace

void Project::computeMeanHeterozygosityOverSamplesInStructure(Samples const& samples, Structure const& structure)
{
    (void)samples;
    int const loci = static_cast<int>(AlleleDatabase.loci.count());
    std::vector<double> weighted(static_cast<std::size_t>(loci), 0.0);
    double total = 0.0;
    bool const genotypic = Profile.GenotypicData != 0;
    for (auto const& group : structure.Groups) {
        for (long j = 0; j < group->count(); ++j) {
            Population const& sample = *(*group)[j];
            std::vector<TAllele const*> unknown;
            std::vector<double> const h =
                gene_diversities(sample, AlleleDatabase, genotypic, Profile.MissingData, unknown);
            for (std::size_t l = 0; l < unknown.size(); ++l)
                if (unknown[l] != nullptr)
                    E.report(ERROR, std::string("outlier-locus scan: allele \"") + unknown[l]->name.text() +
                                        "\" of sample " + sample.name.text() + " at locus " + std::to_string(l + 1) +
                                        " is not in the allele database; its copies are left out of the "
                                        "sample's heterozygosity");
            for (std::size_t l = 0; l < h.size(); ++l) weighted[l] += sample.sampleSize * h[l];
            total += sample.sampleSize;
        }
    }
    for (int l = 0; l < loci; ++l)
        AlleleDatabase.loci[l]->results()[TLocus::mean_within_sample_het] =
            total > 0.0 ? weighted[static_cast<std::size_t>(l)] / total : 0.0;
}

void Project::detectSelectedLociFromFSTHetComparison(bool hierarchical)
{
    settings& s = Settings;
    settings::message = "Detecting loci under selection ...";
    settings::print_message();
    ScanState state(*this);
    int const data_type = ProfileSettings::DataType;

    // Observed heterozygosities.
    AlleleDatabase.create_pop_freq_vector(static_cast<int>(SampleSet->count()));
    AlleleDatabase.create_group_freq_vector(static_cast<int>(GeneticStructure->Groups.size()));
    computeMeanHeterozygosityOverSamplesInStructure(*SampleSet, *GeneticStructure);

    int const L = static_cast<int>(AlleleDatabase.loci.count());
    if (L < fewest_loci) {
        state.tell("\tThe input file contains information on only " + std::to_string(L) + " loci!\n" +
                   "\tDetecting outlier loci is not possible when fewer than 10 loci are available\n");
        return;
    }
    settings::global_work_done += L;
    if (stop_requested(s)) return;

    // Observed pass: the locus-by-locus AMOVA stores every locus's
    // F-statistics.
    s.TaskNumber = amova_task;
    s.LocByLocAMOVA = 1;
    s.HaplAMOVA = 0;
    s.NumPermutationsAMOVA = 0;
    s.ComputeDistanceMatrixAMOVA = 1;
    s.ComputeConventionalFST = 0;
    if (!hierarchical) merge_into_one_group(*GeneticStructure);
    bool const several_groups = GeneticStructure->Groups.size() > 1;
    auto structure_copy = std::make_unique<Structure>();
    *structure_copy = *GeneticStructure;
    GenStructCalculations(&state.quiet());

    OutlierObserved observed;
    double weight = 0, fst_sum = 0, fct_sum = 0;
    for (int l = 0; l < L; ++l) {
        TLocus const& locus = *AlleleDatabase.loci[l];
        double const F = locus.result(TLocus::amova_fst);
        double const H = simulation::between_sample_heterozygosity(locus.result(TLocus::mean_within_sample_het), F);
        observed.fst.push_back(F);
        observed.het.push_back(H);
        if (F != -2.0) {
            weight += H;
            fst_sum += F * H;
        }
        if (several_groups) {
            double const C = locus.result(TLocus::amova_fct);
            observed.fct.push_back(C);
            if (C != -2.0) fct_sum += H * C;
        }
        settings::global_work_done += 1;
        if ((l + 1) % 10 == 0 && stop_requested(s)) return;
    }
    double mean_fst = weight != 0 ? fst_sum / weight : 0.0;
    double mean_fct = weight != 0 ? fct_sum / weight : 0.0;
    if (mean_fst >= 1 || mean_fst <= 0 || (several_groups && (mean_fct >= 1 || mean_fct <= 0))) {
        state.tell("\tObserved F-statistics lead to invalid migration rates. Coalescent simulations cannot be "
                   "performed.\n"
                   "Perform a simple AMOVA to check that all F-statistics are within the interval ]0..1[\n");
        return;
    }

    // Simulation setup.
    OutlierModel model;
    model.hierarchical = several_groups;
    model.demes = s.NumberOfDemesForFDist2;
    model.groups = std::max(static_cast<int>(GeneticStructure->Groups.size()), s.NumberOfGroupsForFDist2);
    model.simulations = s.NumberOfSimsForFDist2;
    auto working = std::make_unique<Samples>();
    working->Profile = SampleSet->Profile;
    working->NbDifferentHaplotypes = SampleSet->NbDifferentHaplotypes;
    structure_copy->Profile = GeneticStructure->Profile;
    state.install_working(std::move(working), std::move(structure_copy));
    Samples& real = state.real_samples();
    Structure& real_structure = state.real_structure();
    s.TaskNumber = amova_task;
    s.LocByLocAMOVA = 0;
    s.HaplAMOVA = 1;
    s.NumPermutationsAMOVA = 0;
    s.ComputeDistanceMatrixAMOVA = 1;
    s.ComputeConventionalFST = 0;

    ExportParameters exported;
    bool export_mode = false;
    for (my_string const& path : export_parameter_paths(s.result_dir)) {
        ExportFile const parameters = read_export_parameters(path, exported, state.log());
        if (parameters == ExportFile::refused) {
            state.warn("Project::detectSelectedLociFromFSTHetComparison()", invalid_value);
            return;
        }
        if (parameters == ExportFile::absent) continue;
        export_mode = true;
        state.log() << "\tExporting simulated data sets with the parameters read from " << path << "\n";
        break;
    }
    OutputFile list_file;
    if (export_mode) {
        list_file = open_for_writing((s.result_dir + "sims.tvb").text(), std::ios::trunc);
        mean_fst = 1 - (1 - exported.FSC) * (1 - exported.FCT);
        mean_fct = exported.FCT;
        if (exported.loci > 0) model.simulations = exported.loci;
        if (model.hierarchical) {
            model.demes = exported.demes;
            model.groups = std::max(static_cast<int>(real_structure.Groups.size()), exported.groups);
        }
    } else {
        exported = ExportParameters{};
    }
    model.mean_fst = mean_fst;
    int const S = model.simulations;
    int const d = model.demes;
    int const g = model.groups;
    double const theta_max = mean_fst > 0 ? std::min(1 / mean_fst - 1, 1.0) : 0.0;
    if (exported.data_sets <= 0) return;

    // A group with more samples than demes cannot be placed into them.
    if (d < 1) {
        state.tell("\tNumberOfDemesForFDist2 must be at least 1. Coalescent simulations cannot be performed.\n");
        return;
    }
    if (model.hierarchical) {
        // Every deme of every group is made before the first event.
        std::int64_t const demes = std::int64_t{g} * d;
        count_limits::Bound const bound = *count_limits::bound_of(count_limits::simulated_demes);
        if (!count_limits::accepted(count_limits::simulated_demes, std::to_string(demes), demes, bound,
                                    bound.skipped, &state.log()))
            return;
        for (auto const& group : real_structure.Groups) {
            if (group->count() <= d) continue;
            state.tell("\tA group of the genetic structure holds " + std::to_string(group->count()) +
                       " samples, more than the " + std::to_string(d) +
                       " simulated demes per group. Coalescent simulations cannot be performed.\n");
            return;
        }
    }

    double low = s.TargetHetLowBound;
    double high = s.TargetHetHighBound;
    if (single_mutation_type(data_type) && high > 0.5) high = 0.5;
    Mut_Type const mutation = mutation_model_of(data_type);
    bool const genotypic = Profile.GenotypicData != 0;
    int const all_demes = model.hierarchical ? g * d : d;
    long seed = 1;   // positive: continues the project's stream

    for (int i = 1; i <= exported.data_sets; ++i) {
        Samples accumulated;
        OutlierNullDistribution null;   // grows with the simulations made
        OutputFile sim_out;
        if (exported.data_sets == 1) {
            sim_out = open_for_writing((s.result_dir + "fdist2_simOut.txt").text(), std::ios::trunc);
            sim_out << "FST\tTarget Het.\t" << (model.hierarchical ? "ExpHetBP" : "MeanHetBP")
                    << "\tMeanHetWP\tNumMutsOnTree\tTarget Mean FST = " << mean_fst << "\n";
        }
        int from_file = 0;
        if (s.UseSimFileForFDist2 != 0 && !s.SimFileNameForFDist2.is_null())
            from_file = read_simulation_file(s.SimFileNameForFDist2, model.hierarchical, null, state.log());
        if (from_file < 0) {
            state.warn("Project::detectSelectedLociFromFSTHetComparison()", invalid_value);
            from_file = 0;
        }
        bool accumulate_ok = true;
        for (int k = 1; from_file == 0 && k <= S; ++k) {
            double H = low + ran3(&seed) * (high - low);
            if (single_mutation_type(data_type) && H >= 0.5) H = 0.45 + 0.05 * ran3(&seed);
            double const theta_d =
                simulation::per_deme_theta(simulation::theta_of_heterozygosity(data_type, H), all_demes, theta_max);
            settings::global_work_done += 10;
            if (k % 10 == 0) {
                settings::message = progress("Detecting loci under selection: ", k, "/", S, " simulations done ... ").c_str();
                if (stop_requested(s)) return;
            }
            // The samples of the last simulation of the previous data set
            // are still there: every simulation starts from an empty
            // collection.
            SampleSet->clean();
            HaplotypeList.reset();
            PhenotypesConverted = 0;
            AlleleVectorsBuilt = 0;
            long n;
            if (!model.hierarchical) {
                real_structure.Profile = SampleSet->Profile;
                n = simulateSample(theta_d, simulated_sites, mutation, gamma_shape, rate_a, rate_b,
                                   transition_probability, bound_option, mean_fst, real, real_structure, d, genotypic);
            } else {
                n = simulateSample(theta_d, simulated_sites, mutation, gamma_shape, rate_a, rate_b,
                                   transition_probability, bound_option, mean_fst, mean_fct, real, real_structure, d,
                                   g, genotypic);
            }

            // The simulated locus made ready for the analyses.
            Samples& sim = *SampleSet;
            sim.Profile.GenotypicData = Profile.GenotypicData;
            PopGenetics::globalAllelicDB.destroy();
            if (genotypic) {
                sim.phen_to_gam(&HaplotypeList, &Profile, &s);
                PhenotypesConverted = 1;
            }
            AlleleDatabase.destroy();
            if (genotypic) {
                sim.build_all_vectors(ProfileSettings::LocusSeparator);
            } else {
                build_all_vectors(AlleleDatabase);
                AlleleVectorsBuilt = 1;
            }
            if (export_mode && exported.loci > 0 && accumulate_ok)
                accumulate_ok = accumulated.addLocus(sim, 0, exported.loci, genotypic);
            AlleleDatabase.create_pop_freq_vector(static_cast<int>(sim.count()));
            AlleleDatabase.create_group_freq_vector(static_cast<int>(GeneticStructure->Groups.size()));

            if (!export_mode) {
                // A locus whose genealogy could not be built is not
                // analysed: the structure still names the samples of the
                // previous locus, which are gone.
                double F = 0, H_B = 0, H_W = 0;
                if (n >= 0) {
                    AmovaResults.FST = 0;
                    GenStructCalculations(&state.quiet());
                    F = AmovaResults.FST;
                    if (!std::isfinite(F)) F = 0;
                    computeMeanHeterozygosityOverSamplesInStructure(sim, *GeneticStructure);
                    H_W = AlleleDatabase.loci.count() > 0
                              ? AlleleDatabase.loci[0]->result(TLocus::mean_within_sample_het)
                              : 0.0;
                    if (F == 0) H_W = 0;
                    H_B = F == 0 ? 0.0 : simulation::between_sample_heterozygosity(H_W, F);
                    null.add(F, H_B);
                }
                sim_out << F << "\t";
                if (single_mutation_type(data_type))
                    sim_out << "NA";
                else
                    sim_out << H;
                sim_out << "\t" << H_B << "\t" << H_W << "\t" << n << "\n";
            }
            if (k != S) sim.clean();
        }
        sim_out.close();

        // The name is built whole, whatever its length, so that it can never
        // fall back to the name of the project copy itself.
        std::string name = settings::input_file.text();
        std::size_t const dot = name.find_last_of('.');
        std::size_t const slash = name.find_last_of('/');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
        std::string const suffix = "_sim" + std::to_string(i) + ".tvp";
        name += suffix;
        if (accumulate_ok) {
            OutputFile project_file = open_for_writing(name.c_str(), std::ios::trunc);
            project_file << Profile << "\n" << accumulated << "\n" << real_structure << std::endl;
        } else {
            state.log() << "\tSimulated data set " << i << " is not written: the data of an individual exceed "
                        << "the longest text a project line may hold\n";
        }
        if (exported.data_sets != 1) {
            settings::message = (progress("Detecting loci under selection: File ", i, "/", exported.data_sets, "") +
                                 " with " + std::to_string(S) + " simulated loci done ... ")
                                    .c_str();
            settings::print_message();
            list_file << suffix << "\n";
        }
        if (!export_mode &&
            !simulation::report_outlier_scan(state.doc(), s, real_structure, observed, null, model))
            return;
    }
}
