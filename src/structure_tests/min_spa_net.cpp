/*
 * Computes a minimum spanning tree over a distance matrix, finds the equally good alternative
 * links, and prints both as text tables and a NEXUS block. MakeNetwork runs the steps in a fixed
 * order: build_tree fills the parallel link arrays and grows the binary link tree through AddSon,
 * then find_alternative_links walks those arrays. Printing only reads these results, so
 * MakeNetwork must have run first. Names reach the printing code through an OtuName function,
 * which lets sample entries and a haplotype list share one path.
 */
#include "structure_tests/min_spa_net.h"

#include <algorithm>
#include <iomanip>
#include <string>

#include "foundation/errors.h"
#include "model/haplo_db.h"
#include "report/citations.h"
#include "report/text_escape.h"

namespace {

constexpr int unable_to_connect = 204;   // "unable to make connections in minimum spanning tree"
// Start value for "no link known yet", about the largest float; a distance has to be strictly
// below it to count as a link.
constexpr double no_distance = 3.4028234663852886e38;

}  // namespace

void TListElem::AddSon(int from, int to, double link_length, bool& found)
{
    // A node already split passes the link down its first sons, which carry the same OTU, until
    // the leaf is reached. Later links of one OTU therefore nest deeper on the left.
    if (otu == from) {
        if (leftSon) {
            leftSon->AddSon(from, to, link_length, found);
            return;
        }
        leftSon = std::make_unique<TListElem>(otu, this);
        rightSon = std::make_unique<TListElem>(to, this);
        // The length is stored on the split node, not on the new son; print_tree_structure reads
        // it back through the parent.
        length = link_length;
        found = true;
        return;
    }
    if (leftSon) leftSon->AddSon(from, to, link_length, found);
    // Once the left side has taken the link, found keeps the right side from being searched. The
    // caller must pass found as false, and it stays false when from is not in the tree.
    if (!found && rightSon) rightSon->AddSon(from, to, link_length, found);
}

OtuName entry_names(MY_TIArrayAsVector<PHaploDef> const& entries)
{
    // The function holds a reference to the list, so the list must outlive it. A bad index or an
    // empty slot gives an empty name, which also covers the -1 that build_tree stores for a
    // missing link.
    return [&entries](int i) -> char const* {
        if (i < 0 || i >= entries.count() || entries[i] == nullptr || entries[i]->def == nullptr) return "";
        return entries[i]->def->id.text();
    };
}

OtuName list_names(Haplo_DB const& list)
{
    return [&list](int i) -> char const* {
        if (i < 0 || i >= list.haplotypes.count() || list.haplotypes[i] == nullptr) return "";
        return list.haplotypes[i]->id.text();
    };
}

void TListElem::print_tree_structure(std::ostream& out, MY_TIArrayAsVector<PHaploDef> const& entries) const
{
    print_tree_structure(out, entry_names(entries));
}

void TListElem::print_tree_structure(std::ostream& out, Haplo_DB const& list) const
{
    print_tree_structure(out, list_names(list));
}

void TListElem::print_tree_structure(std::ostream& out, OtuName const& name) const
{
    if (leftSon && rightSon) {
        out << "(";
        leftSon->print_tree_structure(out, name);
        out << ", ";
        rightSon->print_tree_structure(out, name);
        out << ")";
    } else {
        out << escape_markup(name(otu));
    }
    // The root ends the tree with a semicolon and has no length. A first son repeats its parent's
    // OTU and gets 0, while a second son gets the link length kept in the parent. Links 0-2 of
    // length 3 and then 0-1 of length 5 give ((0:0, 1:5):0, 2:3); apart from the number format.
    if (parent == nullptr)
        out << ";\n";
    else if (parent->otu == otu)
        out << ":0";
    else
        out << ":" << parent->length;
}

int TMinSpaNet::otu_count() const
{
    return distMatrix == nullptr ? 0 : std::min(distMatrix->row_count, distMatrix->col_count);
}

double TMinSpaNet::distance(int i, int j) const
{
    return (*distMatrix)(std::max(i, j), std::min(i, j));
}

int TMinSpaNet::MakeNetwork()
{
    int const n = otu_count();
    // A tree over n OTUs has n - 1 links; the max keeps the size at 0 when there is no OTU. The
    // arrays are cleared before the early return, so an empty matrix leaves no earlier result
    // behind.
    linkFrom.assign(static_cast<std::size_t>(std::max(n - 1, 0)), 0);
    linkTo.assign(linkFrom.size(), 0);
    linkLength.assign(linkFrom.size(), 0.0);
    altLinks.assign(static_cast<std::size_t>(n), {});
    root.reset();
    if (n < 1) return 0;
    // The root carries OTU 0 because build_tree starts there; AddSon could not place the first
    // link under another start.
    root = std::make_unique<TListElem>(0, nullptr);
    build_tree(n);
    find_alternative_links(n);
    return 1;
}

// Prim's method from OTU 0. rem[i..n-1] are the OTUs not yet joined; an OTU
// replaces the best candidate only when strictly closer, so among equally
// close OTUs the one at the lowest position of rem wins.
void TMinSpaNet::build_tree(int n)
{
    std::vector<double> dist(static_cast<std::size_t>(n), no_distance);
    std::vector<int> rem(static_cast<std::size_t>(n));
    std::vector<int> near(static_cast<std::size_t>(n), -1);
    for (int k = 0; k < n; ++k) rem[static_cast<std::size_t>(k)] = k;
    int p = 0;
    for (int i = 1; i < n; ++i) {
        int const last = rem[static_cast<std::size_t>(p)];
        // Fills the slot of the OTU joined last with the one at position i - 1, which is about to
        // leave the open range. With four OTUs and position 3 chosen first, rem becomes 0, 1, 2,
        // 1, and positions 2 and 3 hold the open OTUs 2 and 1.
        rem[static_cast<std::size_t>(p)] = rem[static_cast<std::size_t>(i - 1)];
        int best_pos = i;
        double best_dist = dist[static_cast<std::size_t>(rem[static_cast<std::size_t>(i)])];
        for (int j = i; j < n; ++j) {
            auto const o = static_cast<std::size_t>(rem[static_cast<std::size_t>(j)]);
            // Only distances from the OTU joined last can improve a candidate; those from earlier
            // ones are already in dist and near.
            double const d = distance(last, static_cast<int>(o));
            if (dist[o] > d) {
                dist[o] = d;
                near[o] = last;
            }
            if (best_dist > dist[o]) {
                best_dist = dist[o];
                best_pos = j;
            }
        }
        int const joined = rem[static_cast<std::size_t>(best_pos)];
        auto const s = static_cast<std::size_t>(i - 1);
        linkTo[s] = joined;
        linkFrom[s] = near[static_cast<std::size_t>(joined)];
        linkLength[s] = best_dist;
        p = best_pos;
        bool found = false;
        if (linkFrom[s] >= 0) root->AddSon(linkFrom[s], joined, best_dist, found);
        // Reached when no distance lay below the start value or when the link's origin is itself
        // missing from the link tree. The link arrays keep their entry, and the loop goes on.
        if (!found) E.error(WARNING, "TMinSpaNet::MakeNetwork()", unable_to_connect);
    }
}

// For every OTU j, the longest tree link on the way from j to each other
// OTU (a walk over the tree links); a pair not joined by the tree whose
// distance equals that longest link is an alternative link.
void TMinSpaNet::find_alternative_links(int n)
{
    auto const size = static_cast<std::size_t>(n);
    std::vector<std::vector<std::pair<int, double>>> neighbours(size);
    for (std::size_t s = 0; s < linkTo.size(); ++s) {
        if (linkFrom[s] < 0) continue;
        neighbours[static_cast<std::size_t>(linkFrom[s])].emplace_back(linkTo[s], linkLength[s]);
        neighbours[static_cast<std::size_t>(linkTo[s])].emplace_back(linkFrom[s], linkLength[s]);
    }
    for (int j = 0; j < n; ++j) {
        std::vector<double> longest(size, -1.0);
        std::vector<bool> reached(size, false);
        std::vector<int> pending{j};
        reached[static_cast<std::size_t>(j)] = true;
        while (!pending.empty()) {
            int const at = pending.back();
            pending.pop_back();
            // The tree has one path between two OTUs, so the visiting order does not affect the
            // longest link found.
            for (auto const& [next, len] : neighbours[static_cast<std::size_t>(at)]) {
                auto const nx = static_cast<std::size_t>(next);
                if (reached[nx]) continue;
                reached[nx] = true;
                longest[nx] = std::max(longest[static_cast<std::size_t>(at)], len);
                pending.push_back(next);
            }
        }
        for (int k = j + 1; k < n; ++k) {
            auto const kk = static_cast<std::size_t>(k);
            bool const tree_link = std::ranges::any_of(neighbours[static_cast<std::size_t>(j)],
                                                       [k](auto const& link) { return link.first == k; });
            // Exact comparison works because longest holds copies of matrix distances, not
            // computed sums. With d(0,1) = 1 and d(0,2) = d(1,2) = 2, the tree takes 0-1 and 0-2;
            // the longest link between 1 and 2 is 2, so 1-2 is listed.
            if (!tree_link && reached[kk] && distance(j, k) == longest[kk])
                altLinks[static_cast<std::size_t>(j)].push_back(k);
        }
    }
}

void TMinSpaNet::printMST(std::ostream& out, char const* name, MY_TIArrayAsVector<PHaploDef> const& entries) const
{
    printMST(out, name, entry_names(entries));
}

void TMinSpaNet::printMST(std::ostream& out, char const* name, Haplo_DB const& list) const
{
    printMST(out, name, list_names(list));
}

void TMinSpaNet::printMST(std::ostream& out, char const* name, OtuName const& otu_name) const
{
    out << "#NEXUS\n"
        << "begin trees;  [NEXUS Treefile section generated by Tavimoro]\n"
        << "tree ";
    my_string packed;
    for (char const* c = name; c != nullptr && *c != '\0'; ++c)
        if (*c != ' ') packed += *c;
    // The ampersand is written as an entity, like the escaped names, since the output is markup; a
    // reader sees [&U], the NEXUS mark for an unrooted tree.
    out << escape_markup(packed) << "_MST = [&amp;U] ";
    if (root) root->print_tree_structure(out, otu_name);
    out << "end;\n" << std::endl;
}

void print_spanning_network(std::ostream& out, TMinSpaNet const& network, int n, int w, OtuName const& otu_name,
                            char const* tree_name, bool extra_line)
{
    std::string const rule43(43, '=');
    std::string const dash43(43, '-');
    std::string const rule67(67, '=');
    auto const blanks = [](int count) { return std::string(static_cast<std::size_t>(std::max(count, 0)), ' '); };
    auto const number_format = [&out]() {
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.setf(std::ios::right, std::ios::adjustfield);
        out.setf(std::ios::showpoint);
        out << std::setprecision(5);
    };

    out << "\n\n" << rule43 << "\n" << "MINIMUM SPANNING TREE between ";
    out.setf(std::ios::right, std::ios::adjustfield);
    out << std::setw(8) << n << " OTUs\n" << rule43 << "\n";
    References(out, "Prim1957");
    out << "\n";
    out << blanks(w - 5) << "OTU 1  " << blanks(w - 5) << "OTU 2  " << "  Connection length\n";
    out << std::setw(w + 2) << "=====  " << std::setw(w) << "=====" << "    =================\n";
    // Must precede printMST too, because the tree lengths are written in whatever number format
    // the stream has.
    number_format();
    for (std::size_t s = 0; s < network.linkTo.size(); ++s) {
        out << std::setw(w) << escape_markup(otu_name(network.linkFrom[s])) << "  " << std::setw(w)
            << escape_markup(otu_name(network.linkTo[s]))
            << "  " << std::setw(18) << network.linkLength[s] << "\n";
    }
    if (extra_line) out << "\n";
    out << "\n" << dash43 << "\n" << "NEXUS notation for MST" << "\n" << dash43 << "\n\n";
    network.printMST(out, tree_name, otu_name);
    out << "\n";
    out << "\n\n" << rule67 << "\n" << "Alternative connections between OTUs\n"
        << "to extend the minimum spanning tree into a MINIMUM SPANNING NETWORK\n" << rule67 << "\n\n";
    // The line break is part of the padded text and counts toward the 30 columns, here and in the
    // underline below.
    out << blanks(w - 3) << "OTU" << std::setw(30) << "List of alternative links\n";
    out << std::setw(w) << "===" << std::setw(30) << "=========================\n";
    number_format();
    for (int i = 0; i < static_cast<int>(network.altLinks.size()); ++i) {
        std::vector<int> const& links = network.altLinks[static_cast<std::size_t>(i)];
        if (links.empty()) continue;
        out << std::setw(w) << escape_markup(otu_name(i));
        for (int const o : links) out << std::setw(w + 1) << escape_markup(otu_name(o)) << " (" << network.distance(i, o) << ") ";
        out << "\n";
    }
    out << "\n" << "\n";
}
