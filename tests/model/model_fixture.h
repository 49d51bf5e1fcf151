// Helpers of the tests of working haplotypes, genotypes and phenotypes: an
// allele database filled from allele names, haplotypes and phenotypes made
// of its alleles by name, a scripted random stream and log-report checks.
#pragma once

#include <gtest/gtest.h>

#include "foundation/scripted_generator.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "foundation/random.h"
#include "model/allele_db.h"
#include "model/locus.h"
#include "model/phenotype.h"
#include "model/pop_haplotype.h"

namespace tavi_test {

// An allele database whose locus i holds the named alleles, entered in the
// given order (so the first name of a locus is its first allele).
class AlleleTable {
public:
    TAlleleDB db{10};

    AlleleTable(std::initializer_list<std::vector<std::string>> loci)
        : AlleleTable(std::vector<std::vector<std::string>>(loci))
    {
    }

    explicit AlleleTable(std::vector<std::vector<std::string>> const& loci)
    {
        for (std::size_t i = 0; i < loci.size(); ++i)
            for (std::string const& name : loci[i])
                db.InsertAllPos(static_cast<int>(i), my_string(name.c_str()), 1.0);
    }

    // The allele of locus i named name; the test fails when there is none.
    TAllele* at(int i, std::string const& name) const
    {
        TLocus const& locus = *db.loci[i];
        for (long k = 0; k < locus.alleles.count(); ++k)
            if (name == locus.alleles[k]->name.text()) return locus.alleles[k];
        ADD_FAILURE() << "no allele " << name << " at locus " << i;
        return nullptr;
    }

    // A working haplotype holding, at locus i, the allele names[i].
    TPopHaplotype haplotype(std::vector<std::string> const& names, char separator = '\0') const
    {
        TPopHaplotype h;
        h.separator = separator;
        for (std::size_t i = 0; i < names.size(); ++i) h.alleles.Add(at(static_cast<int>(i), names[i]));
        return h;
    }

    // A phenotype whose gene copies hold first[i] and second[i] at locus i.
    std::unique_ptr<TPhenotype> phenotype(std::string const& name, double count,
                                          std::vector<std::string> const& first,
                                          std::vector<std::string> const& second) const
    {
        TPopHaplotype const h1 = haplotype(first);
        TPopHaplotype const h2 = haplotype(second);
        auto p = std::make_unique<TPhenotype>(my_string(name.c_str()), count);
        p->set_pseudo_hapl(h1, 0);
        p->set_pseudo_hapl(h2, 1);
        return p;
    }
};

// The allele names of a haplotype joined without separator, e.g. "AG".
inline std::string text_of(TPopHaplotype const& h)
{
    std::string out;
    for (long i = 0; i < h.alleles.count(); ++i) out += h.alleles[i]->name.text();
    return out;
}

// A genotype as the sorted pair of its haplotype texts, e.g. "AA|CG".
inline std::string pair_text(std::string a, std::string b)
{
    if (b < a) std::swap(a, b);
    return a + "|" + b;
}

// A generator that returns a fixed script of uniform values.
using tavi_test::ScriptedGenerator;

// A log directory test with a check for numbered reports.
class ModelLogTest : public LogDirTest {
protected:
    // Number of log lines that report `text` from origin as the given kind
    // ("ERROR", "WARNING", "MEMORY").
    int reports(std::string const& kind, std::string const& origin, std::string const& text)
    {
        std::string const tail = "] from function \"" + origin + "\" : " + text;
        std::string const tag = " #[" + kind + " # ";
        int n = 0;
        for (std::string const& line : log_lines())
            if (line.find(tag) != std::string::npos && line.size() >= tail.size() &&
                line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                ++n;
        return n;
    }
};

}  // namespace tavi_test
