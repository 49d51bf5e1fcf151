#include "model/genotype.h"

#include <iomanip>

namespace {

// One haplotype column of the result document: its printed id
// right-aligned in 12, a TAB, its alleles and the line end.
void write_haplotype(std::ostream& out, TPopHaplotype const* h)
{
    if (h != nullptr) {
        out << std::setw(12) << h->printedId << '\t';
        write_markup(out, *h);
    } else {
        out << std::setw(12) << ' ' << '\t';
    }
    out << '\n';
}

}  // namespace

void TGenotype::printGenotFreqs(std::ostream& out, int const& k, double const& total) const
{
    out << std::fixed << std::setprecision(6) << std::right;
    out << std::setw(5) << k + 1 << '\t' << std::setw(12) << freq / total << '\t' << std::setw(12)
        << freq << '\t';
    write_haplotype(out, hapl1);
    out << std::setw(5) << ' ' << '\t' << std::setw(12) << ' ' << '\t' << std::setw(12) << ' '
        << '\t';
    write_haplotype(out, hapl2);
}
