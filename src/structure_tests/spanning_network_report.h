// The minimum spanning tree and network as the result document shows them.
//
// Both the section of a sample's haplotype distances and the section of the
// distance matrix that the genetic-structure analyses use print the same
// three blocks: the table of tree links with their lengths, the tree in
// NEXUS notation, and the alternative links that extend the tree into a
// minimum spanning network.
#pragma once

#include <ostream>

#include "foundation/pointer_array.h"
#include "foundation/rect_mat.h"
#include "model/haplo_def.h"

namespace structure_tests {

// Builds the network over matrix and writes its three blocks; OTU i is
// named by the identifier of entries[i] (empty beyond the list), in columns
// of width w, and the NEXUS tree is named tree_name. Fixed notation with a
// shown decimal point, right alignment and precision 5 stay in force on out.
void print_spanning_network(std::ostream& out, RectMat const& matrix, MY_TIArrayAsVector<PHaploDef> const& entries,
                            int w, char const* tree_name);

}  // namespace structure_tests
