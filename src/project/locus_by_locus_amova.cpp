// The locus-by-locus AMOVA: one analysis of molecular variance per
// polymorphic locus, on one-locus copies of the samples and of the genetic
// structure with a one-locus haplotype list and its distance matrix; the
// results of each locus are kept in the locus table and in the locus
// record of the allele database, and written as the locus-by-locus section
// of the result document with the AMOVA averaged over loci.
#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "amova/amova.h"
#include "amova/amova_table.h"
#include "amova/amova_tables.h"
#include "datatypes/dna_polymorphism.h"
#include "datatypes/site_classes.h"
#include "foundation/errors.h"
#include "model/allele.h"
#include "model/locus.h"
#include "project/project.h"
#include "project/result_anchors.h"
#include "report/note_list.h"
#include "report/text_escape.h"
#include "report/tree_data.h"

namespace {

constexpr int invalid_data_after_check = 134;   // "project contains invalid data after check"
constexpr std::int64_t pairwise_fst_task = 1024;
constexpr std::int64_t mantel_task = 65536;
constexpr int loci_per_line = 30;
constexpr std::size_t most_loci_named = 9;

// Positions of the locus's AMOVA values in TLocus::results(): Va, Vb, Vc,
// Vd, the total variance, FIS, FST, FSC, FCT, FIT.
constexpr int first_amova_value = 2;
constexpr int amova_values = 10;

void set_locus_values(TLocus& locus, double value)
{
    std::fill_n(locus.results() + first_amova_value, amova_values, value);
}

void copy_locus_values(TLocus& locus, amova_results const& r)
{
    double const values[amova_values] = {r.row[0].v, r.row[1].v, r.row[2].v, r.row[3].v, r.total.v,
                                         r.FIS,      r.FST,      r.FSC,      r.FCT,      r.FIT};
    std::copy(values, values + amova_values, locus.results() + first_amova_value);
}

// The distance method of the call: pairwise differences for DNA and RFLP
// data, put back on every way out.
class LocusDistanceMethod {
public:
    explicit LocusDistanceMethod(settings& s) : s_(s), method_(s.DistanceMethodAMOVA)
    {
        if ((ProfileSettings::DataType == DNA || ProfileSettings::DataType == RFLP) && method_ != 0)
            s.DistanceMethodAMOVA = 0;
    }
    ~LocusDistanceMethod() { s_.DistanceMethodAMOVA = method_; }
    LocusDistanceMethod(LocusDistanceMethod const&) = delete;
    LocusDistanceMethod& operator=(LocusDistanceMethod const&) = delete;

private:
    settings& s_;
    int method_;
};

// The settings one locus changes: no pairwise comparisons, no Mantel test
// and no null-distribution files, the current data pointing at the locus's;
// all put back when the locus is done, whatever way.
class LocusSettings {
public:
    LocusSettings(settings& s, Samples* project_samples, Haplo_DB* project_list)
        : s_(s),
          tasks_(s.TaskNumber & (pairwise_fst_task | mantel_task)),
          keep_null_(s.KeepNullDistrib),
          samples_(project_samples),
          list_(project_list)
    {
        s.TaskNumber &= ~(pairwise_fst_task | mantel_task);
        s.KeepNullDistrib = 0;
    }
    ~LocusSettings()
    {
        s_.TaskNumber |= tasks_;
        s_.KeepNullDistrib = keep_null_;
        s_.current_samples = samples_;
        s_.current_haplotype_list = list_;
    }
    LocusSettings(LocusSettings const&) = delete;
    LocusSettings& operator=(LocusSettings const&) = delete;

private:
    settings& s_;
    std::int64_t tasks_;
    int keep_null_;
    Samples* samples_;
    Haplo_DB* list_;
};

// Whether the locus gets an AMOVA of its own, `classes` reading `missing`
// as missing data. A DNA site is read as the polymorphism scan of the
// molecular diversity reads it, under the same weights: from the classes of
// the characters met there (site_classes.h), so that a site of G and N, or
// of G and R, is a locus with one allele, and so is a site of G and gaps
// with a deletion weight of 0. A locus of other data holds two alleles
// that are neither the placeholder the run puts first nor missing data.
bool analysed_locus(TLocus const& locus, char missing, datatypes::CharacterClasses const& classes,
                    datatypes::DnaWeights const& weights)
{
    if (ProfileSettings::DataType != DNA) return locus.alleles.count() > 2 && locus.is_polymorph(missing) != 0;
    datatypes::SiteClassSet present = 0;
    for (long k = 1; k < locus.alleles.count(); ++k)
        if (!model::is_missing(locus.alleles[k], missing)) present |= classes.of(locus.alleles[k]->name.text()[0]);
    return datatypes::site_is_polymorphic(present, weights);
}

void rule(std::ostream& out, int n)
{
    out << std::string(static_cast<std::size_t>(std::max(n, 0)), '-') << "\n";
}

// The banner and column line of a table of population-specific indices.
void per_pop_banner(std::ostream& out, char const* index, bool relative, std::vector<my_string> const& names,
                    int width, int D)
{
    out << "\n";
    if (relative)
        out << std::string(99, '-') << "\nPopulation specific " << index
            << " indices per polymorphic locus (relative values (%) compared to average " << index << ")\n";
    else
        out << "\n" << std::string(71, '-') << "\nPopulation specific " << index
            << " indices per polymorphic locus (absolute values)" << "\n";
    rule(out, D);
    out.setf(std::ios::right, std::ios::adjustfield);
    out << std::setw(7) << "Locus" << std::setw(14) << (std::string("Average ") + index);
    for (my_string const& name : names) out << std::setw(width) << escape_markup(name);
    out << "\n";
    rule(out, D);
}

// A locus left out as a sample holds no data there: its number (from 1)
// and the sample that build_one_loci_sample stopped at, the one of the
// one-locus collection without entries.
std::string left_out_locus(int locus, Samples const& one_locus)
{
    std::string text = std::to_string(locus + 1);
    for (long k = 0; k < one_locus.count(); ++k)
        if (one_locus.Populations[k]->numEntries == 0)
            return text + " (sample " + escape_markup(one_locus.Populations[k]->name).text() + ")";
    return text;
}

// One line naming the loci left out, each with a sample that holds no data
// there; nothing when none was.
void left_out_note(std::ostream& doc, std::vector<std::string> const& loci)
{
    if (loci.empty()) return;
    doc << "\nLeft out, as a sample holds no data there (in neither the table of loci nor the average over "
           "loci): "
        << (loci.size() > 1 ? "loci " : "locus ") << capped_list(loci, most_loci_named, "loci") << "\n";
}

int name_width(std::vector<my_string> const& names)
{
    int longest = 0;
    for (my_string const& name : names) longest = std::max(longest, name.length());
    return std::max(longest + 2, 10);
}

}  // namespace

void Project::LocusByLocusAMOVA(std::ostream* out)
{
    settings& s = Settings;
    if (out) *out << "\n********************" << "\nLocus by locus AMOVA:" << "\n********************\n" << std::endl;

    AMOVA_table table;
    std::vector<int> monomorphic;
    std::vector<std::string> left_out;   // loci where a sample holds no data
    {
        LocusDistanceMethod const method(s);
        if (std::ostream* doc = s.result_file) {
            if (s.ComputeConventionalFST != 0)
                *doc << "Computing conventional F-Statistics from haplotype frequencies" << std::endl;
            else if (s.ComputeDistanceMatrixAMOVA != 0) {
                *doc << "Distance method for locus-by-locus analysis: ";
                s.print_distance_method(*doc, s.DistanceMethodAMOVA);
            }
            *doc << std::endl;
        }

        // The loci of the first definition; an empty list has none.
        if (HaplotypeList.haplotypes.count() == 0) {
            if (_AOS_) *_AOS_ << "\t\tLocus by locus AMOVA: the haplotype list is empty, no locus to analyse\n";
        }
        int const loci = HaplotypeList.haplotypes.count() > 0
                             ? static_cast<int>(HaplotypeList.haplotypes[0]->alleles.count())
                             : 0;
        char const missing = Profile.MissingData;
        datatypes::CharacterClasses const classes(missing);
        datatypes::DnaWeights const weights{s.DeletionWeight, s.TransitionWeight, s.TranversionWeight};
        for (int i = 0; i < loci && i < AlleleDatabase.loci.count(); ++i) {
            TLocus& locus = *AlleleDatabase.loci[i];
            if (!analysed_locus(locus, missing, classes, weights)) {
                monomorphic.push_back(i);
                continue;
            }
            Samples one_locus_samples;
            Haplo_DB list;
            Structure one_locus_structure;
            if (!one_locus_samples.build_one_loci_sample(i, SampleSet.get(), GeneticStructure.get(), &list,
                                                         s.IncludeIndividualLevel)) {
                set_locus_values(locus, -2.0);
                left_out.push_back(left_out_locus(i, one_locus_samples));
                continue;
            }
            (void)one_locus_structure.build_one_loci_str(&one_locus_samples, GeneticStructure.get());
            if (!IsAmovaStructure()) {
                E.error(WARNING, "Project::AMOVA()", invalid_data_after_check);
                return;
            }
            LocusSettings const locus_settings(s, SampleSet.get(), &HaplotypeList);
            // A matrix that cannot be computed has been reported: the
            // section ends there, as the rows of the previous locus's matrix
            // would not fit this locus's haplotypes.
            if (!calc_dist_matrix(list, s.DistanceMethodAMOVA, s.GammaAValueAMOVA)) return;
            project::number_samples(one_locus_samples, one_locus_structure);
            s.current_samples = &one_locus_samples;
            s.current_structure = &one_locus_structure;
            s.current_haplotype_list = &list;
            s.current_distance_matrix = &DistanceMatrix;
            s.amova_allele_db = &AlleleDatabase;
            auto record = std::make_unique<amova_results>();
            record->locus_index = i;
            try {
                Amova const analysis(s, &one_locus_structure, &one_locus_samples, &DistanceMatrix, &list,
                                     &AlleleDatabase, &MantelData, 0, 1, record.get());
            } catch (Amova::AmovaFatalError const&) {
                s.current_structure = GeneticStructure.get();
                return;
            }
            copy_locus_values(locus, *record);
            table.add(std::move(record));
            s.current_structure = GeneticStructure.get();
        }
        if (_AOS_) *_AOS_ << "\tEnd of locus-by-locus computations" << std::endl;
    }
    if (out == nullptr) return;
    std::ostream& doc = *out;

    doc << "List of loci with only one allele:\n" << "----------------------------------\n\n";
    for (std::size_t k = 0; k < monomorphic.size(); ++k) {
        doc << monomorphic[k] + 1 << " ";
        if ((k + 1) % loci_per_line == 0) doc << "\n";
    }
    doc << "\n";
    left_out_note(doc, left_out);

    bool const group_level = SampleSet->GroupLevel;
    if (htmlOutput)
        print_js_doc_entry(result_doc_context(s), 2, group_level ? "gr_Loc_by_Loc_AMOVA" : "pop_Loc_by_Loc_AMOVA",
                           "Locus by locus AMOVA");

    doc << "\n----------------------------------------" << "\nAMOVA Results for polymorphic loci only:"
        << "\n----------------------------------------\n\n";
    table.print_table_header(doc);
    if (_AOS_) *_AOS_ << "\tPrinting locus-by_locus AMOVA results in table...";
    table.print_table(doc);
    if (_AOS_) *_AOS_ << " done!\n";

    int const first_type = table.LocusResults.count() > 0 ? table.LocusResults[0]->design_type : 0;
    Structure const& structure = *GeneticStructure;
    if (s.PopSpecificFST != 0 && (first_type == 1 || first_type == 7) && !structure.Groups.empty()) {
        std::vector<my_string> names;
        int const samples = table.LocusResults[0]->row[0].df + 1;
        Structure::GroupList const& first = *structure.Groups[0];
        for (long k = 0; k < first.count() && k < samples; ++k) names.push_back(first[k]->name);
        int const width = name_width(names);
        int const D = samples * width + 21;
        for (bool relative : {false, true}) {
            per_pop_banner(doc, "FST", relative, names, width, D);
            table.print_Fst_per_pop_table(doc, width, relative);
            rule(doc, D);
        }
    } else if (s.PopSpecificFST != 0) {
        amova::print_population_specific_fst_absence(doc, first_type);
    }

    // The outlier-locus scan reads the per-locus values only.
    if (s.simulation_pass == 0) table.print_average_loci(doc, &s);

    if (s.PopSpecificFIS != 0 && (first_type == 2 || first_type == 4 || first_type == 6)) {
        if (Samples* current = htmlOutput ? s.current_samples : nullptr)
            current->print_computation_anchor(2, s, current->GroupLevel ? "LBL_GR_AMOVA_FIS" : "LBL_POP_AMOVA_FIS",
                                              current->GroupLevel ? "FIS per group per locus" : "FIS per pop per locus");
        std::vector<my_string> names;
        for (auto const& group : structure.Groups)
            for (long k = 0; k < group->count(); ++k) names.push_back((*group)[k]->name);
        int const width = name_width(names);
        int const D = static_cast<int>(names.size()) * width + 21;
        for (bool relative : {false, true}) {
            per_pop_banner(doc, "FIS", relative, names, width, D);
            table.print_Fis_per_pop_table(doc, width, relative);
            rule(doc, D);
        }
    }
    doc << std::endl;
}
