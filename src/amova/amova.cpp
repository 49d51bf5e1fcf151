// The AMOVA object: preparation of the data, heading, design dispatch and
// the order of the steps of one run.
#include "amova/amova.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <new>
#include <ostream>

#include "foundation/errors.h"
#include "model/haplo_db.h"
#include "project/dist_mat.h"
#include "project/population.h"
#include "project/result_anchors.h"
#include "project/samples.h"
#include "project/structure.h"
#include "report/batch_streams.h"
#include "amova/amova_tables.h"
#include "config/settings.h"
#include "report/tree_data.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int ill_defined_structure = 2;   // "ill-defined genetic structure"

// Bits of settings::TaskNumber, tested one by one with &, so that one run can ask for several
// tasks: 1536 = 512 + 1024 selects both the AMOVA and the pairwise FST.
constexpr std::int64_t amova_task = 512;
constexpr std::int64_t pairwise_fst_task = 1024;
constexpr std::int64_t mantel_task = 65536;

// An AMOVA of the structure is asked for: the AMOVA task with one of its
// two forms.
bool amova_selected(settings const& s)
{
    return (s.TaskNumber & amova_task) != 0 && (s.HaplAMOVA != 0 || s.LocByLocAMOVA != 0);
}

// The Mantel bit counts here too, because the Mantel test is made at the end of the pairwise
// comparisons, on their FST matrix. ComputeDeltaMuSqr is enough by itself, without a task bit.
bool pairwise_selected(settings const& s)
{
    return (s.TaskNumber & (pairwise_fst_task | mantel_task)) != 0 || s.ComputeDeltaMuSqr != 0;
}

// The time stamp of the run as the null-distribution files carry it, with
// the year in full.
my_string format_run_date()
{
    char buffer[80];
    std::time_t const now = std::time(nullptr);
    // strftime gives 0 when the text does not fit and leaves the buffer's contents unspecified, so
    // the buffer is emptied before it is read as a string.
    if (std::strftime(buffer, sizeof buffer, "%d/%m/%Y at %H:%M:%S)", std::localtime(&now)) == 0) buffer[0] = '\0';
    return my_string(buffer);
}

}  // namespace

int amova::covered_haplotypes(DistMat const& matrix, Haplo_DB const* list)
{
    // Outside unit mode the matrix dimension is the answer and list is not read, so it may be null
    // there as well.
    if (!matrix.unit_mode) return matrix.dim;
    int rows = std::max(matrix.dim, matrix.numLabels);
    if (list == nullptr) return rows;
    // Matrix rows count from 0, hence the + 1: with dim 5, numLabels 8 and a largest matrixRow of
    // 11, the result is 12.
    for (long k = 0; k < list->haplotypes.count(); ++k)
        rows = std::max(rows, list->haplotypes[k]->matrixRow + 1);
    return rows;
}

Amova::Amova(settings& s, Structure* structure_, Samples* samples_, DistMat* dist_mat_, Haplo_DB* haplo_db_,
             TAlleleDB* allele_db_, Mantel* mantel_, int print, int locus_by_locus, amova_results* results_)
    : set(s),
      structure(structure_),
      samples(samples_),
      dist_mat(dist_mat_),
      haplo_db(haplo_db_),
      allele_db(allele_db_),
      mantel(mantel_),
      print_results(print),
      results(results_),
      locus_by_locus_(locus_by_locus)
{
    bool const amova = amova_selected(set);
    // The tables are also needed without an AMOVA, when pairwise FST or the mismatches between
    // samples are asked for.
    bool const prepare = amova || set.ComputePairwiseFST != 0 || set.PrintMissIntermatchs != 0;
    bool design_ran = true;
    if (prepare) {
        bool const gene_copies = samples->Profile.GenotypicData != 0;
        for (long k = 0; k < samples->count(); ++k) {
            Population* const sample = samples->Populations[k];
            // The pointer leads into the sample's own lists and is set for every sample of the
            // collection, not only those of the structure. It has to stand before initialize(),
            // which ends by loading the gene copies.
            sample->gene_copy_list = gene_copies ? &sample->geneCopyEntries : &sample->haplotypeEntries;
        }
        initialize();
    }
    if (amova) {
        set.build_sigm_histo_f_name();
        if (print_results) print_heading();
        design_case = choose_design();
        begin_batch_line();
        design_ran = run_design(design_case);
        // One line per run, also when the design wrote no columns or
        // stopped before the end of its line.
        end_batch_line();
    }
    // The samples are reached through population_table, so their permutation vectors must go
    // before clean() empties that table.
    if (prepare)
        for (Population* sample : population_table)
            if (sample) sample->DeletePermutationVectors();
    // Runs before clean(), while the work tables are still filled. Without an AMOVA the clean()
    // below is skipped and the destructor empties them.
    if (pairwise_selected(set)) run_pairwise_comparisons();
    if (amova) clean();
    if (!design_ran) throw AmovaFatalError{};
}

Amova::Amova(settings& s, Structure& structure_, Samples& samples_, DistMat& dist_mat_, Haplo_DB& haplo_db_,
             TAlleleDB& allele_db_, Mantel& mantel_, int print, int locus_by_locus, amova_results* results_)
    : Amova(s, &structure_, &samples_, &dist_mat_, &haplo_db_, &allele_db_, &mantel_, print, locus_by_locus,
            results_)
{
}

Amova::~Amova()
{
    clean();
}

void Amova::clean()
{
    // The pointers in population_table and group_members are borrowed: emptying these tables
    // leaves the samples themselves alone.
    group_size = {};
    group_SSD = {};
    population_table = {};
    group_members = {};
    HaplotypeIndexVector = {};
    indiv_work = {};
    indiv_SSDWI = {};
    pop_FST = {};
    pop_FIS = {};
    pop_work = {};
    pair_sums.destroy();
    group_pair_sums.destroy();
}

// Sizes every table first, then fills them in one pass over the groups. A null cell of
// population_table means that no sample has claimed that index yet, and both checks of the
// structure rest on this. AmovaFatalError thrown inside the try block is no bad_alloc, so it
// passes the handler and is not reported a second time.
void Amova::initialize()
{
    individual_level = set.IncludeIndividualLevel;
    permutations = set.NumPermutationsAMOVA;
    run_date = format_run_date();
    int const groups = static_cast<int>(structure->Groups.size());
    int const num_samples = std::max(structure->NbPopulations, 0);
    int const rows = amova::covered_haplotypes(*dist_mat, haplo_db);
    group_pair_sums.create(std::max(structure->NbGroups, 0));
    pair_sums.create(num_samples);
    N = N_units = pair_sum_total = 0.0;
    try {
        group_size.assign(static_cast<std::size_t>(groups), 0.0);
        group_SSD.assign(static_cast<std::size_t>(groups), 0.0);
        population_table.assign(static_cast<std::size_t>(num_samples), nullptr);
        group_members.assign(static_cast<std::size_t>(groups), {});
        pop_FST.assign(static_cast<std::size_t>(num_samples), 0.0);
        pop_FIS.assign(static_cast<std::size_t>(num_samples), 0.0);
        pop_work.assign(static_cast<std::size_t>(num_samples), 0.0);
        for (int g = 0; g < groups; ++g) {
            Structure::GroupList const& members = *structure->Groups[static_cast<std::size_t>(g)];
            for (long k = 0; k < members.count(); ++k) {
                Population* const sample = members[k];
                // A sample outside the numbering of the structure, or listed
                // twice, would be written over another or left out of the
                // tables: the structure cannot be analysed.
                if (sample == nullptr || sample->index < 0 || sample->index >= num_samples ||
                    population_table[static_cast<std::size_t>(sample->index)] != nullptr) {
                    // With three samples and the groups {0, 1} and {1}, the second sample of index
                    // 1 finds its cell taken and the analysis ends here.
                    E.error(ERROR, "Amova::initialize()", ill_defined_structure);
                    throw AmovaFatalError{};
                }
                group_size[static_cast<std::size_t>(g)] += sample->sampleSize;
                N += sample->sampleSize;
                group_members[static_cast<std::size_t>(g)].push_back(sample);
                population_table[static_cast<std::size_t>(sample->index)] = sample;
                // Every sample gets room for all rows in use, not just for its own haplotypes,
                // since a permutation can bring it a haplotype seen only in another sample.
                sample->CreatePermutationVectors(rows);
            }
        }
        // Catches an index that no group listed: with NbPopulations 3 and only the samples 0 and 1
        // in the groups, cell 2 is still null.
        if (std::find(population_table.begin(), population_table.end(), nullptr) != population_table.end()) {
            E.error(ERROR, "Amova::initialize()", ill_defined_structure);
            throw AmovaFatalError{};
        }
        // N is complete only after the loop over the groups, so the vector cannot be sized
        // earlier. Two samples of 20 gene copies give 2 + 40 + 1 = 43 cells.
        HaplotypeIndexVector.assign(static_cast<std::size_t>(num_samples + N + 1), 0);
        if (individual_level) {
            // An individual carries two gene copies, so 40 copies make 20 permuted units.
            N_units = 0.5 * N;
            indiv_work.assign(static_cast<std::size_t>(N_units), 0.0);
            indiv_SSDWI.assign(static_cast<std::size_t>(N_units), 0.0);
        } else {
            N_units = N;
        }
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "Amova::initialize()", not_enough_memory);
        throw AmovaFatalError{};
    }
    // Must come last: it reads the samples from population_table and writes into
    // HaplotypeIndexVector, which both have their final size only now.
    load_HaplotypeIndexVector();
}

// Narrows the case from test to test, so the order of the tests matters. For example, genotypes of
// unknown phase without recessive alleles, with the individual level on, conventional FST off and
// one group of three samples, pass the first three tests on the data and give
// one_group_individuals. With conventional FST on they fall through to one_group_unknown_phase.
int Amova::choose_design() const
{
    int const groups = structure->NbGroups;
    if (groups < 1) return amova_results::no_design;
    // The number of samples in the first group. It decides only when there is a single group,
    // where a comparison among samples needs at least two of them.
    int const first_group = structure->GroupSizes.empty() ? 0 : structure->GroupSizes[0];
    bool const one_group = groups == 1;
    ProfileSettings const& profile = samples->Profile;
    if (profile.GenotypicData == 0 || (profile.GameticPhase != 0 && individual_level == 0)) {
        if (!one_group) return amova_results::groups_haplotypes;
        return first_group > 1 ? amova_results::one_group_haplotypes : amova_results::no_design;
    }
    // Genotypes of known phase get here only with the individual level on, as the test above took
    // the others. This is why a single sample can still be analysed, by its individuals.
    if (profile.GameticPhase != 0) {
        if (!one_group) return amova_results::groups_individuals;
        if (first_group > 1) return amova_results::one_group_individuals;
        return first_group == 1 ? amova_results::one_sample_individuals : amova_results::no_design;
    }
    // From here on the phase is unknown. Recessive alleles are tested first, so they override the
    // individual level.
    if (set.RecessiveAllelesEM != 0) {
        if (!one_group) return amova_results::groups_recessive;
        return first_group > 1 ? amova_results::one_group_recessive : amova_results::no_design;
    }
    if (individual_level != 0 && set.ComputeConventionalFST == 0) {
        if (!one_group) return amova_results::groups_individuals;
        return first_group > 1 ? amova_results::one_group_individuals : amova_results::one_sample_individuals;
    }
    if (!one_group) return amova_results::groups_unknown_phase;
    return first_group > 1 ? amova_results::one_group_unknown_phase : amova_results::no_design;
}

bool Amova::run_design(int code)
{
    switch (code) {
    case amova_results::no_design:
        // Leaves before the record is touched: results->design_type keeps the value it had.
        return true;
    case amova_results::one_group_haplotypes:
        AMOVA_1G_P_H();
        break;
    case amova_results::one_group_individuals:
        AMOVA_1G_P_I();
        break;
    case amova_results::groups_haplotypes:
        AMOVA_G_P_H();
        break;
    case amova_results::groups_individuals:
        AMOVA_G_P_I();
        break;
    case amova_results::groups_unknown_phase:
        AMOVA_G_P_IH();
        break;
    case amova_results::one_sample_individuals:
        AMOVA_1G_1P_I();
        break;
    case amova_results::one_group_unknown_phase:
        AMOVA_1G_P_IH();
        break;
    case amova_results::one_group_recessive:
        AMOVA_1G_P_RIH();
        break;
    case amova_results::groups_recessive:
        AMOVA_G_P_RIH();
        break;
    default:
        return true;
    }
    if (results) results->design_type = code;
    if (print_results && set.result_file && set.PopSpecificFST != 0)
        amova::print_population_specific_fst_absence(*set.result_file, code);
    return true;
}

int Amova::AMOVA_1G_P_RIH()
{
    // Writes no batch columns, so end_batch_line() fills the run's line with 17 marks.
    return 1;
}

int Amova::AMOVA_G_P_RIH()
{
    return 1;
}

void Amova::print_heading() const
{
    if (set.result_file == nullptr) return;
    std::ostream& out = *set.result_file;
    structure->print_structure(out);
    // Conventional F-statistics take precedence: when they are asked for, no distance method is
    // named, even if ComputeDistanceMatrixAMOVA is set.
    if (set.ComputeConventionalFST != 0) {
        out << "\nComputing conventional F-Statistics from haplotype frequencies" << "\n";
    } else if (set.ComputeDistanceMatrixAMOVA != 0) {
        out << "\nDistance method: ";
        set.print_distance_method(out, set.DistanceMethodAMOVA);
    }
}

namespace {

// The columns of an "amovares.sum" line after the file name and the pass:
// 4 degrees of freedom, 4 variance components, 4 indices, the permutations
// and 4 p-values.
constexpr int batch_columns = 17;

void write_batch_value(std::ostream& batch, double value)
{
    // NaN is how a design passes a level it does not have (no_level), and it must not reach the
    // table as a number.
    if (std::isnan(value))
        batch << not_computed_mark;
    else
        batch << value;
}

}  // namespace

void Amova::begin_batch_line()
{
    // The outlier-locus scan's analyses of the loci and of simulated data
    // are no AMOVA of the project: they write no line.
    if (set.simulation_pass != 0 || !_AMOVA_RES_ || !ofs_amova_res) return;
    // Without a project name the line has no first field. The stream is marked as failed and
    // batch_line_open_ stays false, so the later writers of this run find no line.
    if (settings::input_file.length() == 0) {
        ofs_amova_res->setstate(std::ios::failbit);
        return;
    }
    // The line is led by the project and the pass, which tells the AMOVA
    // of the samples pooled by group from that of the samples; a locus of
    // the locus-by-locus AMOVA has a line of the locus table, led then by
    // the locus number (from 1).
    bool const locus = locus_by_locus_ != 0 && results != nullptr;
    bool const groups = samples != nullptr && samples->GroupLevel;
    std::ostream& batch = *amova_summary_line(locus ? AmovaSummaryTable::loci : AmovaSummaryTable::runs);
    batch << settings::input_file << "\t" << summary_pass_label(groups) << "\t";
    if (locus) batch << results->locus_index + 1 << "\t";
    batch_line_open_ = true;
    // Counts only the columns after the leading fields. Those end with a tab, so the first column
    // is written without one.
    batch_fields_ = 0;
}

// Null tells the writers that there is nothing to write, which lets the designs call them without
// testing whether a summary is wanted.
std::ostream* Amova::batch_line() const
{
    return batch_line_open_ && _AMOVA_RES_ && ofs_amova_res ? ofs_amova_res.get() : nullptr;
}

void Amova::end_batch_line()
{
    if (std::ostream* batch = batch_line()) {
        // A design that wrote its 12 columns but ran no test gets 5 more marks: the permutations
        // and four p-values. After finish_batch_line() the line is already closed, and the
        // constructor's call does nothing.
        for (; batch_fields_ < batch_columns; ++batch_fields_)
            *batch << (batch_fields_ == 0 ? "" : "\t") << not_computed_mark;
        *batch << "\n";
    }
    batch_line_open_ = false;
}

void Amova::write_batch_fields(std::initializer_list<double> fields) const
{
    std::ostream* const batch = batch_line();
    if (batch == nullptr) return;
    char const* separator = "";
    // Several calls can build up one line: the tab is left out only before the very first column.
    if (batch_fields_ > 0) separator = "\t";
    for (double field : fields) {
        *batch << separator;
        write_batch_value(*batch, field);
        separator = "\t";
        ++batch_fields_;
    }
}

// Puts a tab before each field, so it expects the design's columns to be on the line already. With
// 12 of them, the permutations and four p-values bring the count to 17 and no marks are added.
void Amova::finish_batch_line(std::initializer_list<double> p_values)
{
    if (std::ostream* batch = batch_line()) {
        *batch << "\t" << permutations;
        for (double p : p_values) write_batch_value(*batch << "\t", p);
        batch_fields_ += 1 + static_cast<int>(p_values.size());
    }
    end_batch_line();
}

void Amova::print_amova_anchor(int level, settings& s, my_string const& suffix, my_string const& title)
{
    my_string const anchor_suffix = my_string("_amova_") + suffix;
    print_js_doc_entry(result_doc_context(s), level, anchor_suffix.text(), title.text());
}

// Works without an Amova object, so it writes the whole line itself. No tab follows the pass
// label, as each mark brings its own.
void amova::write_summary_not_computed(bool groupLevel)
{
    if (!_AMOVA_RES_ || !ofs_amova_res || settings::input_file.length() == 0) return;
    std::ostream& batch = *amova_summary_line(AmovaSummaryTable::runs);
    batch << settings::input_file << "\t" << summary_pass_label(groupLevel);
    for (int k = 0; k < batch_columns; ++k) batch << "\t" << not_computed_mark;
    batch << "\n" << std::flush;
}
