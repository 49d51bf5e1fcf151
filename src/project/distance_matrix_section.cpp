// The minimum spanning tree and network of the project's haplotypes over
// the distance matrix that the genetic-structure analyses use.
#include <algorithm>
#include <string>

#include "foundation/rect_mat.h"
#include "project/project.h"
#include "project/result_anchors.h"
#include "run/tree_data.h"
#include "structure_tests/min_spa_net.h"

void Project::print_distance_matrix()
{
    if (Settings.PrintMinSpannNetworkGlob == 0 || Settings.result_file == nullptr) return;
    std::ostream& out = *Settings.result_file;
    bool const group = SampleSet && SampleSet->GroupLevel;
    print_js_doc_entry(result_doc_context(Settings), 2, group ? "_gr_glob_spann" : "_pop_glob_spann",
                       "Minimum Spanning Network");
    int const n = static_cast<int>(HaplotypeList.haplotypes.count());
    // In unit mode a matrix answers for every haplotype of the list.
    int const m = DistanceMatrix.unit_mode ? std::max(DistanceMatrix.dim, n) : DistanceMatrix.dim;
    RectMat distances(m, m);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) distances(i, j) = DistanceMatrix(i, j);
    TMinSpaNet network(&distances);
    network.MakeNetwork();
    int w = 8;
    for (int i = 0; i < n; ++i) w = std::max(w, static_cast<int>(HaplotypeList.haplotypes[i]->id.length()) + 4);
    print_spanning_network(out, network, n, w, list_names(HaplotypeList), "MST_AMOVA", false);
}
