// Writes the large projects of the memory and speed checks, so that none
// of them has to be kept in the repository:
//
//   make_large_project tajima DIR SEQUENCES SITES [SEED]
//     one population of haplotypic DNA sequences (each with count 1): a
//     random ancestor where one site in twenty is segregating, its derived
//     base carried by each sequence with a frequency drawn per site between
//     0 and 0.5; settings for Tajima's test without simulations.
//   make_large_project tajima-vcf DIR SEQUENCES SITES [SEED]
//     the sequences of the tajima project of the same arguments as a VCF of
//     every site (sequences paired into phased diploid genotypes),
//     DIR/big.vcf, for timing vcftools --TajimaD on them.
//   make_large_project hardy DIR INDIVIDUALS SNPS [SEED]
//     one population of unphased diploid STANDARD genotypes at SNP loci
//     (alleles "1" and "2" separated by blanks), allele frequencies spread
//     from 0.05 to 0.5 and genotypes drawn under Hardy-Weinberg
//     proportions; settings for the Hardy-Weinberg test with a short chain
//     (the chain length is a settings key, change it for full runs).
//   make_large_project diversity DIR INDIVIDUALS SNPS [SEED]
//     the genotypes of the hardy project, with settings for the standard
//     diversity indices alone (their run turns every gene copy into a
//     haplotype of the project).
//   make_large_project panel DIR INDIVIDUALS SNPS [SEED]
//     genotypes drawn as for the hardy project, the individuals laid out in
//     10 samples, each genotype missing (both gene copies '?') with
//     probability 0.13; settings for the standard diversity indices alone.
//   make_large_project amova DIR INDIVIDUALS SNPS [SEED]
//     genotypes drawn as for the hardy project, the individuals laid out in
//     10 samples in 2 groups of 5 (a [[Structure]]); settings for an AMOVA
//     of all loci with 100 permutations, the distances between haplotypes
//     computed (the number of loci at which two gene copies differ).
//
// tajima, hardy, diversity, panel and amova write DIR/big.tvp and DIR/big.tvs,
// tajima-vcf DIR/big.vcf (DIR is created).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

// The sample of the tajima project: a random ancestor, the segregating
// sites with their derived bases, and for each sequence whether it carries
// the derived base at each segregating site (drawn sequence by sequence, in
// the order the project lists them).
struct TajimaSample {
    std::string ancestor;
    std::vector<std::size_t> segregating;   // sites with a derived base
    std::vector<char> derived;              // one per segregating site
    std::vector<std::vector<bool>> carries;   // [sequence][segregating site]
};

TajimaSample draw_tajima(int sequences, int sites, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> base(0, 3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    char const bases[] = "ACGT";
    TajimaSample t;
    t.ancestor.assign(static_cast<std::size_t>(sites), 'A');
    std::vector<double> frequency;
    for (std::size_t k = 0; k < t.ancestor.size(); ++k) {
        int const b = base(gen);
        t.ancestor[k] = bases[b];
        if (u(gen) < 0.05) {
            t.segregating.push_back(k);
            t.derived.push_back(bases[(b + 1 + base(gen) % 3) % 4]);
            frequency.push_back(0.5 * u(gen));
        }
    }
    t.carries.assign(static_cast<std::size_t>(sequences), std::vector<bool>(frequency.size()));
    for (auto& carried : t.carries)
        for (std::size_t j = 0; j < frequency.size(); ++j) carried[j] = u(gen) < frequency[j];
    return t;
}

void write_tajima(std::filesystem::path const& dir, int sequences, int sites, unsigned seed)
{
    TajimaSample const t = draw_tajima(sequences, sites, seed);
    std::ofstream p(dir / "big.tvp");
    p << "[Profile]\n  Title=\"Large DNA sample\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n"
         "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"S\"\n"
      << "  SampleSize=" << sequences << "\n  SampleData={\n";
    std::string s;
    for (int i = 0; i < sequences; ++i) {
        s = t.ancestor;
        for (std::size_t j = 0; j < t.segregating.size(); ++j)
            if (t.carries[static_cast<std::size_t>(i)][j]) s[t.segregating[j]] = t.derived[j];
        p << "    h" << i + 1 << " 1 " << s << "\n";
    }
    p << "}\n";
    std::ofstream(dir / "big.tvs") << "TaskNumber=64\nXMLOutput=0\nNumSimulFuTest=0\n"
                                      "TransitionWeight=1\nTranversionWeight=1\nDeletionWeight=1\n";
}

// The same sequences as a VCF of every site (monomorphic sites with no
// ALT), for timing a VCF tool on the data of the tajima project. The tools
// take diploid genotypes only, so sequences 2i - 1 and 2i are the phased
// genotype of individual i (an odd last sequence is left out).
void write_tajima_vcf(std::filesystem::path const& dir, int sequences, int sites, unsigned seed)
{
    TajimaSample const t = draw_tajima(sequences, sites, seed);
    std::size_t const individuals = t.carries.size() / 2;
    std::ofstream v(dir / "big.vcf");
    v << "##fileformat=VCFv4.2\n##contig=<ID=1,length=" << sites
      << ">\n##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
         "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (std::size_t i = 0; i < individuals; ++i) v << "\ti" << i + 1;
    v << '\n';
    std::string monomorphic;
    for (std::size_t i = 0; i < individuals; ++i) monomorphic += "\t0|0";
    std::string row;
    std::size_t j = 0;
    for (std::size_t k = 0; k < t.ancestor.size(); ++k) {
        bool const segregating = j < t.segregating.size() && t.segregating[j] == k;
        v << "1\t" << k + 1 << "\t.\t" << t.ancestor[k] << '\t' << (segregating ? t.derived[j] : '.')
          << "\t.\tPASS\t.\tGT";
        if (!segregating) {
            v << monomorphic << '\n';
            continue;
        }
        row.clear();
        for (std::size_t i = 0; i < individuals; ++i) {
            row += t.carries[2 * i][j] ? "\t1|" : "\t0|";
            row += t.carries[2 * i + 1][j] ? '1' : '0';
        }
        v << row << '\n';
        ++j;
    }
}

// How the individuals of a genotype project are laid out: in how many
// samples (consecutive blocks, the first ones larger by one where the
// samples do not divide the individuals), in how many groups of a
// [[Structure]] (none: 0; sample k in group k mod groups), and the
// probability that a genotype is missing.
struct Layout {
    int samples = 1;
    int groups = 0;
    double missing = 0.0;
};

// Unphased diploid STANDARD genotypes at SNP loci (alleles "1" and "2"
// separated by blanks), the frequency of "2" spread from 0.05 to 0.5 over
// the loci and genotypes drawn under Hardy-Weinberg proportions; a missing
// genotype is drawn only when the layout has missing data, so that a
// layout without them draws the same genotypes whatever its samples.
void write_genotypes(std::filesystem::path const& dir, int individuals, int snps, unsigned seed, Layout layout)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> p2(static_cast<std::size_t>(snps));
    for (int l = 0; l < snps; ++l) p2[static_cast<std::size_t>(l)] = 0.05 + 0.45 * l / snps;
    std::ofstream p(dir / "big.tvp");
    p << "[Profile]\n  Title=\"Large SNP sample\"\n  NbSamples=" << layout.samples
      << "\n  DataType=STANDARD\n  GenotypicData=1\n"
         "  GameticPhase=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n";
    std::vector<bool> missing(p2.size(), false);
    std::string line;
    int written = 0;
    for (int s = 0; s < layout.samples; ++s) {
        int const size = individuals / layout.samples + (s < individuals % layout.samples ? 1 : 0);
        std::string name = "S";
        if (layout.samples > 1) name += std::to_string(s + 1);
        p << "  SampleName=\"" << name << "\"\n  SampleSize=" << size << "\n  SampleData={\n";
        for (int i = 0; i < size; ++i) {
            if (layout.missing > 0)
                for (std::size_t l = 0; l < p2.size(); ++l) missing[l] = u(gen) < layout.missing;
            std::string id = "    i";
            id += std::to_string(++written);
            id += " 1";
            for (int copy = 0; copy < 2; ++copy) {
                line = copy == 0 ? id : "         ";
                for (std::size_t l = 0; l < p2.size(); ++l) {
                    char const allele = u(gen) < p2[l] ? '2' : '1';
                    line += ' ';
                    line += missing[l] ? '?' : allele;
                }
                p << line << "\n";
            }
        }
        p << "}\n";
    }
    if (layout.groups == 0) return;
    p << "[[Structure]]\n  StructureName=\"Groups\"\n  NbGroups=" << layout.groups << "\n";
    for (int g = 0; g < layout.groups; ++g) {
        p << "  Group={\n";
        for (int s = g; s < layout.samples; s += layout.groups) p << "    \"S" << s + 1 << "\"\n";
        p << "}\n";
    }
}

void write_hardy_settings(std::filesystem::path const& dir)
{
    std::ofstream(dir / "big.tvs") << "TaskNumber=32\nXMLOutput=0\nMakeHWExactTest=1\n"
                                      "MarkovChainStepsHW=1000\nMarkovChainDememorisationStepsHW=500\n";
}

void write_diversity_settings(std::filesystem::path const& dir)
{
    std::ofstream(dir / "big.tvs") << "TaskNumber=1\nXMLOutput=0\n";
}

void write_amova_settings(std::filesystem::path const& dir)
{
    std::ofstream(dir / "big.tvs") << "TaskNumber=512\nXMLOutput=0\nHaplAMOVA=1\nComputeDistanceMatrixAMOVA=1\n"
                                      "DistanceMethodAMOVA=0\nNumPermutationsAMOVA=100\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::cerr << "usage: make_large_project tajima|tajima-vcf|hardy|diversity|panel|amova DIR COUNT SITES [SEED]\n";
        return 2;
    }
    std::string const kind = argv[1];
    std::filesystem::path const dir = argv[2];
    int const count = std::atoi(argv[3]);
    int const sites = std::atoi(argv[4]);
    unsigned const seed = argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 2026u;
    bool const known = kind == "tajima" || kind == "tajima-vcf" || kind == "hardy" || kind == "diversity" ||
                       kind == "panel" || kind == "amova";
    if (count <= 0 || sites <= 0 || !known) {
        std::cerr << "make_large_project: bad arguments\n";
        return 2;
    }
    std::filesystem::create_directories(dir);
    if (kind == "tajima") {
        write_tajima(dir, count, sites, seed);
    } else if (kind == "tajima-vcf") {
        write_tajima_vcf(dir, count, sites, seed);
    } else if (kind == "panel") {
        write_genotypes(dir, count, sites, seed, {10, 0, 0.13});
        write_diversity_settings(dir);
    } else if (kind == "amova") {
        write_genotypes(dir, count, sites, seed, {10, 2, 0.0});
        write_amova_settings(dir);
    } else {
        write_genotypes(dir, count, sites, seed, {});
        if (kind == "hardy") write_hardy_settings(dir);
        if (kind == "diversity") write_diversity_settings(dir);
    }
    return 0;
}
