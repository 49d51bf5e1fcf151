// TMinSpaNet: minimum spanning tree and network between OTUs.
//
// Built over a matrix of distances between OTUs (the haplotypes of a
// sample; only the cells below the diagonal and the diagonal are read,
// d(i, j) at row max(i, j), column min(i, j)), MakeNetwork joins the OTUs
// by Prim's method from OTU 0 and lists, per OTU, the alternative links
// that extend the tree into a minimum spanning network: the pairs not
// joined by the tree whose distance equals the longest tree link on the
// way between them, so that they could replace that link in another
// minimum spanning tree. Each alternative link is listed once, under its
// lower OTU, in increasing order of the other OTU. printMST writes the
// tree as a NEXUS trees block, in Newick notation through the link tree
// (TListElem), whose leaves are named by a sample's haplotype entries or by
// the definitions of the project's haplotype list. print_spanning_network
// writes the tables of the tree and of the alternative links around it.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "foundation/pointer_array.h"
#include "foundation/rect_mat.h"
#include "model/haplo_def.h"

class Haplo_DB;

// The name of OTU i in the tree and the tables.
using OtuName = std::function<char const*(int)>;

// One node of the link tree. An inner node stands for one tree link: its
// first son carries the same OTU, its second son starts the part of the
// tree that the link brought in, and its length is the link's length. The
// nodes carrying one OTU form a chain of first sons ending in its leaf.
class TListElem {
public:
    TListElem(int otu_index, TListElem* above) : parent(above), otu(otu_index) {}

    // Records the link from OTU from (already in the tree) to OTU to by
    // splitting from's leaf; found is set once done.
    void AddSon(int from, int to, double link_length, bool& found);
    // Writes the subtree in Newick notation, leaves named by the entries'
    // identifiers, lengths in the stream's number format.
    void print_tree_structure(std::ostream& out, MY_TIArrayAsVector<PHaploDef> const& entries) const;
    void print_tree_structure(std::ostream& out, Haplo_DB const& list) const;
    void print_tree_structure(std::ostream& out, OtuName const& name) const;

    TListElem* parent = nullptr;
    std::unique_ptr<TListElem> leftSon;
    std::unique_ptr<TListElem> rightSon;
    int otu = 0;
    double length = 0.0;
};

class TMinSpaNet {
public:
    // A builder over matrix (borrowed), with no result yet.
    explicit TMinSpaNet(RectMat const* matrix) : distMatrix(matrix) {}

    // Builds the tree links, the link tree and the alternative links,
    // replacing an earlier result. Returns 1; 0 without any OTU.
    int MakeNetwork();
    // The NEXUS trees block of the tree, named name without its blanks.
    void printMST(std::ostream& out, char const* name, MY_TIArrayAsVector<PHaploDef> const& entries) const;
    void printMST(std::ostream& out, char const* name, Haplo_DB const& list) const;
    void printMST(std::ostream& out, char const* name, OtuName const& otu_name) const;

    // Number of OTUs: the smaller of the matrix's row and column counts.
    int otu_count() const;
    // The distance between OTUs i and j, read below the diagonal.
    double distance(int i, int j) const;

    // Tree link s (0 to n - 2, in order of addition): the OTU already in the
    // tree, the OTU joined, and the link's length.
    std::vector<int> linkFrom;
    std::vector<int> linkTo;
    std::vector<double> linkLength;
    // Per OTU, the OTUs joined to it by an alternative link (empty: none).
    std::vector<std::vector<int>> altLinks;
    RectMat const* distMatrix = nullptr;
    std::unique_ptr<TListElem> root;

private:
    void build_tree(int n);
    void find_alternative_links(int n);
};

// Names of the OTUs: the identifiers of a sample's entries or of the
// definitions of a haplotype list; the empty text outside the list.
OtuName entry_names(MY_TIArrayAsVector<PHaploDef> const& entries);
OtuName list_names(Haplo_DB const& list);

// Writes the tree built over n OTUs: the table of its links (OTU columns of
// width w), the NEXUS block named tree_name, and the table of the
// alternative links with their distances. extra_line adds an empty line
// after the table of links (the layout of a sample's network). Leaves the
// stream in fixed notation with the decimal point shown, right-aligned,
// precision 5.
void print_spanning_network(std::ostream& out, TMinSpaNet const& network, int n, int w, OtuName const& otu_name,
                            char const* tree_name, bool extra_line);
