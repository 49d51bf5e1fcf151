// Helpers of the tests of the EM estimation: an unphased genotypic sample
// built from text genotypes of one-character alleles, its allele database,
// and lookups of estimated frequencies by haplotype text.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/allele_db.h"
#include "model/locus.h"
#include "model/model_fixture.h"
#include "popstats/pop_genetics.h"
#include "config/settings.h"

namespace tavi_test {

// One phenotype: its count and the texts of its two gene copies.
struct TextGenotype {
    double count;
    std::string first;
    std::string second;
};

// An unphased genotypic sample whose alleles are entered into its own
// allele database in the order met (so each locus' first allele is the
// first one met there).
class EmSample {
public:
    TAlleleDB db{10};
    PopGenetics sample;

    // With placeholder, every locus first receives the placeholder allele
    // "null" that the run enters at every locus before the data (the
    // recessive-allele text), as the phase sampler meets them in a run.
    explicit EmSample(std::vector<TextGenotype> const& genotypes, bool placeholder = false)
    {
        if (placeholder && !genotypes.empty())
            for (std::size_t i = 0; i < genotypes[0].first.size(); ++i)
                db.InsertAllPos(static_cast<int>(i), my_string("null"), 0.0);
        sample.profile.GenotypicData = 1;
        sample.profile.GameticPhase = 0;
        sample.alleleDB = &db;
        double copies = 0.0;
        int k = 0;
        for (TextGenotype const& g : genotypes) {
            auto p = std::make_unique<TPhenotype>(my_string(("i" + std::to_string(k++)).c_str()), g.count);
            p->set_pseudo_hapl(haplotype(g.first), 0);
            p->set_pseudo_hapl(haplotype(g.second), 1);
            model::adopt(sample.phenotypes.phenotypes, std::move(p));
            copies += 2.0 * g.count;
        }
        sample.phenotypes.convert_freq_to_real();
        sample.sampleSize = copies;
    }

    TPopHaplotype haplotype(std::string const& text)
    {
        TPopHaplotype h;
        h.name = "UNKNOWN";
        for (std::size_t i = 0; i < text.size(); ++i) {
            int const locus = static_cast<int>(i);
            int const at = db.InsertAllPos(locus, my_string(std::string(1, text[i]).c_str()), 1.0);
            h.alleles.Add(db.loci[locus]->alleles[at]);
        }
        return h;
    }
};

// The frequencies of a list by haplotype text.
inline std::map<std::string, double> frequencies(TPopHaploDB const& list)
{
    std::map<std::string, double> out;
    for (long i = 0; i < list.haplotypes.count(); ++i) out[text_of(*list.haplotypes[i])] = list.haplotypes[i]->freq;
    return out;
}

// The F-EM data: 20 individuals at 2 sites.
inline std::vector<TextGenotype> fem_genotypes()
{
    return {{6, "AC", "AC"}, {5, "GT", "GT"}, {5, "AC", "GT"}, {2, "AC", "AT"}, {2, "AT", "GT"}};
}

// Twelve individuals typed at three biallelic loci, then four with missing
// data ("?"): one at locus 1, one at locus 3, two at locus 2. The complete
// ones come first, the incomplete ones after them.
inline std::vector<TextGenotype> incomplete_genotypes()
{
    return {{3, "ACA", "ACA"}, {2, "GTG", "GTG"}, {2, "ACA", "GTG"}, {1, "ACG", "GTG"},
            {1, "ACA", "ATA"}, {1, "GCA", "ACA"}, {1, "ACG", "ACA"}, {1, "GTA", "GTG"},
            {1, "?CA", "ACA"}, {1, "AC?", "GT?"}, {2, "A?G", "G?G"}};
}

}  // namespace tavi_test
