// The section of the result document that shows the distance matrix between
// haplotypes used by the genetic-structure analyses, with the haplotypes it
// refers to, and the minimum spanning tree and network built on it.
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "foundation/rect_mat.h"
#include "project/project.h"
#include "project/result_anchors.h"
#include "report/citations.h"
#include "report/global_objects.h"
#include "report/text_escape.h"
#include "report/xml_tags.h"
#include "structure_tests/min_spa_net.h"

namespace {

// The name of the AMOVA distance method for the project's data type, or
// null when the data type has no method of that number.
char const* amova_method_name(int method)
{
    // The data types index one shared name table differently: DNA uses the method number as it is,
    // RFLP maps 0 to entry 0 and 1 to entry 3, and MICROSAT shifts by 7, so method 1 reads entry
    // 8. The bound is tested on the shifted index; other types ignore the number.
    switch (ProfileSettings::DataType) {
    case DNA:
        return method >= 0 && method < distance_name_count ? DistanceNames[method] : nullptr;
    case RFLP:
        return method == 0 ? DistanceNames[0] : method == 1 ? DistanceNames[3] : nullptr;
    case MICROSAT:
        return method >= 0 && method + 7 < distance_name_count ? DistanceNames[method + 7] : nullptr;
    default:
        return DistanceNames[0];
    }
}

// Both passes of a run share one result document, so each section needs a different suffix per
// pass to keep its anchors apart.
char const* pass_suffix(Samples const& samples, char const* group_form, char const* population_form)
{
    return samples.GroupLevel ? group_form : population_form;
}

}  // namespace

void Project::print_distance_matrix()
{
    // The two flags are independent: the network reads DistanceMatrix itself and does not need the
    // table printed first.
    if (Settings.PrintDistanceMatrix != 0) print_distance_matrix_table();
    if (Settings.PrintMinSpannNetworkGlob != 0) print_global_spanning_network();
}

void Project::print_distance_matrix_table()
{
    // This call precedes the null test below, so it is made even when there is no result stream.
    print_js_doc_entry(result_doc_context(Settings), 2, pass_suffix(*SampleSet, "_gr_amova_dm", "_pop_amova_dm"),
                       "Euclidean distances");
    if (Settings.result_file == nullptr) return;
    std::ostream& out = *Settings.result_file;
    std::string const dash75(75, '-');
    std::string const rule66(66, '=');
    out << dash75 << "\n" << "Matrix of Euclidian square distances used in the genetic structure section:\n"
        << dash75 << "\n\n";
    References(out, "JukesCantor1969", 0);
    for (char const* key : {"Kimura1980", "Tamura1992", "TajimaNei1984", "JinNei1990", "Nei1987"})
        References(out, key, 1);
    References(out, "TamuraNei1993", 2);
    out << "\nEuclidean square distance matrix used for AMOVA computations: " << escape_markup(Profile.Title) << "\n\n";
    out << "     Distance method: ";
    // An unknown method number yields null, which must not be streamed as a C string; the label
    // then stands with nothing after it.
    if (char const* method = amova_method_name(Settings.DistanceMethodAMOVA)) out << method;
    out << "\n\n" << DistanceMatrix << "\n\n" << rule66 << "\n\n";
    out << "Corresponding list of Haplotypes: " << escape_markup(Profile.Title) << "\n\n" << "\n";
    bool const xml = Settings.XMLOutput != 0;
    TXmlTag const labels("hapDistMatrixLabels");
    if (xml) out << labels.open() << "\n";
    out << "Ext_Id  \tFreq." << "\n";
    // No row is filtered by its count, so a definition whose totalCount is 0 is still listed.
    for (long i = 0; i < HaplotypeList.haplotypes.count(); ++i) {
        HaploDef const& def = *HaplotypeList.haplotypes[i];
        out << escape_markup(def.id) << "\t" << def.totalCount << "\t" << escape_markup(def.content) << "\n";
    }
    if (xml) out << labels.close() << "\n";
    out << rule66 << "\n\n";
}

void Project::print_global_spanning_network()
{
    print_js_doc_entry(result_doc_context(Settings), 2,
                       pass_suffix(*SampleSet, "_gr_glob_spann", "_pop_glob_spann"), "Minimum Spanning Network");
    if (Settings.result_file == nullptr) return;
    int const n = static_cast<int>(HaplotypeList.haplotypes.count());
    // In unit mode a matrix answers for every haplotype of the list.
    int const m = DistanceMatrix.unit_mode ? std::max(DistanceMatrix.dim, n) : DistanceMatrix.dim;
    // The values are copied through the matrix's call operator, so unit mode gets a full table as
    // well: dim 3 with 5 haplotypes gives 5 by 5. The network receives the address of this copy,
    // which is declared first and so outlives it.
    RectMat distances(m, m);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) distances(i, j) = DistanceMatrix(i, j);
    TMinSpaNet network(&distances);
    network.MakeNetwork();
    int w = 8;
    // The width is the longest identifier plus 4, but at least 8: a 10-character identifier gives
    // 14, while identifiers of up to 4 characters leave 8.
    for (int i = 0; i < n; ++i) w = std::max(w, static_cast<int>(HaplotypeList.haplotypes[i]->id.length()) + 4);
    print_spanning_network(*Settings.result_file, network, n, w, list_names(HaplotypeList), "MST_AMOVA", false);
}
