/*
 * Prints the spanning network section for one sample, straight from a distance matrix and the
 * sample's haplotype entries. It builds a local TMinSpaNet, runs MakeNetwork, and then writes the
 * link table, the NEXUS tree and the alternative links in that order. The matrix sets how many
 * rows are written and the entries supply the names, so entry i must describe OTU i of the matrix.
 */
#include "structure_tests/spanning_network_report.h"

#include <algorithm>
#include <iomanip>
#include <string>
#include <vector>

#include "run/citations.h"
#include "structure_tests/min_spa_net.h"

namespace structure_tests {

namespace {

// The identifier of entry i; empty for an index outside the list.
char const* entry_id(MY_TIArrayAsVector<PHaploDef> const& entries, int i)
{
    if (i < 0 || i >= entries.count()) return "";
    PHaploDef const* entry = entries[i];
    return entry != nullptr && entry->def != nullptr ? entry->def->id.text() : "";
}

void number_format(std::ostream& out)
{
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.setf(std::ios::right, std::ios::adjustfield);
    out.setf(std::ios::showpoint);
    out << std::setprecision(5);
}

std::string blanks(int count)
{
    // A column narrower than its heading gives a negative count, which is raised to 0 before the
    // conversion to an unsigned size.
    return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

}  // namespace

void print_spanning_network(std::ostream& out, RectMat const& matrix, MY_TIArrayAsVector<PHaploDef> const& entries,
                            int w, char const* tree_name)
{
    std::string const rule43(43, '=');
    std::string const dash43(43, '-');
    std::string const rule67(67, '=');

    TMinSpaNet network(&matrix);
    // The result is not checked: without any OTU the link arrays stay empty, and both tables show
    // only their headings.
    network.MakeNetwork();
    out << "\n\n" << rule43 << "\n" << "MINIMUM SPANNING TREE between ";
    out.setf(std::ios::right, std::ios::adjustfield);
    out << std::setw(8) << entries.count() << " OTUs\n" << rule43 << "\n";
    References(out, "Prim1957");
    out << "\n";
    out << blanks(w - 5) << "OTU 1  " << blanks(w - 5) << "OTU 2  " << "  Connection length\n";
    out << std::setw(w + 2) << "=====  " << std::setw(w) << "=====" << "    =================\n";
    // Set before the tree is printed as well, since printMST takes over the stream's precision for
    // its link lengths.
    number_format(out);
    for (std::size_t s = 0; s < network.linkTo.size(); ++s) {
        out << std::setw(w) << entry_id(entries, network.linkFrom[s]) << "  " << std::setw(w)
            << entry_id(entries, network.linkTo[s]) << "  " << std::setw(18) << network.linkLength[s] << "\n";
    }
    out << "\n";
    out << "\n" << dash43 << "\n" << "NEXUS notation for MST" << "\n" << dash43 << "\n\n";
    network.printMST(out, tree_name, entries);
    out << "\n";
    out << "\n\n" << rule67 << "\n" << "Alternative connections between OTUs\n"
        << "to extend the minimum spanning tree into a MINIMUM SPANNING NETWORK\n" << rule67 << "\n\n";
    out << blanks(w - 3) << "OTU" << std::setw(30) << "List of alternative links\n";
    out << std::setw(w) << "===" << std::setw(30) << "=========================\n";
    number_format(out);
    for (int i = 0; i < static_cast<int>(network.altLinks.size()); ++i) {
        std::vector<int> const& links = network.altLinks[static_cast<std::size_t>(i)];
        // Links are stored under the lower OTU only, so an OTU without a row here may still appear
        // in the row of a lower one.
        if (links.empty()) continue;
        out << std::setw(w) << entry_id(entries, i);
        for (int const o : links)
            out << std::setw(w + 1) << entry_id(entries, o) << " (" << network.distance(i, o) << ") ";
        out << "\n";
    }
    out << "\n" << "\n";
}

}  // namespace structure_tests
