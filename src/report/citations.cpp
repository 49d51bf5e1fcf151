/*
 * Holds the literature citations as a table fixed at compile time and writes a chosen one into the
 * results, as HTML or as XML. Both References constructors follow the same path: get_reference
 * finds the key by binary search and returns the text already escaped, then the global xmlOutput
 * selects the markup around it. The search depends on the order of the table, which compile-time
 * checks enforce. In XML a citation stands outside the data element, so the constructors also
 * close and reopen that element, and callers must keep the sequence balanced.
 */
#include "report/citations.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "report/text_escape.h"


namespace {

// Sorted by key (byte order), so a lookup is a binary search.
constexpr std::array citations{
    Citation{"AMOVA1992",
             "Analysis of molecular variance inferred from metric distances among DNA haplotypes: "
             "application to human mitochondrial DNA restriction data. Genetics 131: 479-491, "
             "1992."},
    Citation{"BeaumontNichols1996",
             "Beaumont MA & Nichols RA (1996) Evaluating loci for use in the genetic analysis of "
             "population structure. Proc. R. Soc. Lond. B 263: 1619-1626."},
    Citation{"Chakraborty1990",
             "Chakraborty R (1990) Mitochondrial DNA polymorphism reveals hidden heterogeneity "
             "within some Asian populations. Am. J. Hum. Genet. 47: 87-94."},
    Citation{"ChakrabortyWeiss1991",
             "Chakraborty R & Weiss KM (1991) Genetic variation of the mitochondrial DNA genome "
             "in American Indians is at mutation-drift equilibrium. Am. J. Phys. Anthropol. 86: "
             "497-506."},
    Citation{"Cockerham1969", "Cockerham CC (1969) Variance of gene frequencies. Evolution 23: 72-84."},
    Citation{"Cockerham1973", "Cockerham CC (1973) Analysis of gene frequencies. Genetics 74: 679-700."},
    Citation{"DempsterEtAl1977",
             "Dempster AP, Laird NM & Rubin DB (1977) Maximum likelihood from incomplete data via "
             "the EM algorithm. J. R. Stat. Soc. B 39: 1-38."},
    Citation{"EMHaplotypes1995",
             "Maximum-likelihood estimation of molecular haplotype frequencies in a diploid "
             "population. Mol. Biol. Evol. 12: 921-927, 1995."},
    Citation{"Ewens1972",
             "Ewens WJ (1972) The sampling theory of selectively neutral alleles. Theor. Popul. "
             "Biol. 3: 87-112."},
    Citation{"Fu1997",
             "Fu YX (1997) Statistical tests of neutrality of mutations against population "
             "growth, hitchhiking and background selection. Genetics 147: 915-925."},
    Citation{"GarzaWilliamson2001",
             "Garza JC & Williamson EG (2001) Detecting the reduction in population size using "
             "data from microsatellites. Mol. Ecol. 10: 305-318."},
    Citation{"GoldsteinEtAl1995",
             "Goldstein DB, Ruiz Linares A, Cavalli-Sforza LL & Feldman MW (1995) An evaluation "
             "of genetic distances for use with microsatellite loci. Genetics 139: 463-471."},
    Citation{"GoudetEtAl1996",
             "Goudet J, Raymond M, de Meeus T & Rousset F (1996) Testing differentiation in "
             "diploid populations. Genetics 144: 1933-1940."},
    Citation{"GuoThompson1992",
             "Guo SW & Thompson EA (1992) Performing the exact test of Hardy-Weinberg proportion "
             "for multiple alleles. Biometrics 48: 361-372."},
    Citation{"Harpending1994",
             "Harpending HC (1994) Signature of ancient population growth in a low-resolution "
             "mitochondrial DNA mismatch distribution. Hum. Biol. 66: 591-600."},
    Citation{"HierarchicalOutliers2009",
             "Detecting loci under selection in a hierarchically structured population. Heredity "
             "103: 285-298, 2009."},
    Citation{"HillRobertson1968",
             "Hill WG & Robertson A (1968) Linkage disequilibrium in finite populations. Theor. "
             "Appl. Genet. 38: 226-231."},
    Citation{"Hudson1990",
             "Hudson RR (1990) Gene genealogies and the coalescent process. Oxf. Surv. Evol. "
             "Biol. 7: 1-44."},
    Citation{"JinNei1990",
             "Jin L & Nei M (1990) Limitations of the evolutionary parsimony method of "
             "phylogenetic analysis. Mol. Biol. Evol. 7: 82-102."},
    Citation{"JukesCantor1969",
             "Jukes TH & Cantor CR (1969) Evolution of protein molecules. In: Munro HN (ed.) "
             "Mammalian Protein Metabolism, pp. 21-132. Academic Press, New York."},
    Citation{"Kimura1969",
             "Kimura M (1969) The number of heterozygous nucleotide sites maintained in a finite "
             "population due to steady flux of mutations. Genetics 61: 893-903."},
    Citation{"Kimura1980",
             "Kimura M (1980) A simple method for estimating evolutionary rates of base "
             "substitutions through comparative studies of nucleotide sequences. J. Mol. Evol. "
             "16: 111-120."},
    Citation{"Levene1949",
             "Levene H (1949) On a matching problem arising in genetics. Ann. Math. Stat. 20: "
             "91-94."},
    Citation{"Lewontin1964",
             "Lewontin RC (1964) The interaction of selection and linkage. I. General "
             "considerations; heterotic models. Genetics 49: 49-67."},
    Citation{"LewontinKojima1960",
             "Lewontin RC & Kojima K (1960) The evolutionary dynamics of complex polymorphisms. "
             "Evolution 14: 458-472."},
    Citation{"Li1977",
             "Li WH (1977) Distribution of nucleotide differences between two randomly chosen "
             "cistrons in a finite population. Genetics 85: 331-337."},
    Citation{"LinkageEMGenotypic1996",
             "Testing for linkage disequilibrium in genotypic data using the "
             "Expectation-Maximization algorithm. Heredity 76: 377-383, 1996."},
    Citation{"LongEtAl1995",
             "Long JC, Williams RC & Urbanek M (1995) An E-M algorithm and testing strategy for "
             "multiple-locus haplotypes. Am. J. Hum. Genet. 56: 799-810."},
    Citation{"Mantel1967",
             "Mantel N (1967) The detection of disease clustering and a generalized regression "
             "approach. Cancer Res. 27: 209-220."},
    Citation{"MicrosatSubdivision1996",
             "A generic estimation of population subdivision using distances between alleles with "
             "special reference for microsatellite loci. Genetics 142: 1061-1064, 1996."},
    Citation{"MismatchRateHeterogeneity1999",
             "Estimation of past demographic parameters from the distribution of pairwise "
             "differences when the mutation rates vary among sites: application to human "
             "mitochondrial DNA. Genetics 152: 1079-1089, 1999."},
    Citation{"MolecularVarianceParsimony1994",
             "Using allele frequencies and geographic subdivision to reconstruct gene trees "
             "within a species: molecular variance parsimony. Genetics 136: 343-359, 1994."},
    Citation{"Nei1987", "Nei M (1987) Molecular Evolutionary Genetics. Columbia University Press, New York."},
    Citation{"NeiLi1979",
             "Nei M & Li WH (1979) Mathematical model for studying genetic variation in terms of "
             "restriction endonucleases. Proc. Natl. Acad. Sci. USA 76: 5269-5273."},
    Citation{"NeiTajima1981",
             "Nei M & Tajima F (1981) DNA polymorphism detectable by restriction endonucleases. "
             "Genetics 97: 145-163."},
    Citation{"PaetkauEtAl1995",
             "Paetkau D, Calvert W, Stirling I & Strobeck C (1995) Microsatellite analysis of "
             "population structure in Canadian polar bears. Mol. Ecol. 4: 347-354."},
    Citation{"Prim1957",
             "Prim RC (1957) Shortest connection networks and some generalizations. Bell Syst. "
             "Tech. J. 36: 1389-1401."},
    Citation{"QMS_Ref",
             "Gametic phase estimation over large genomic regions using an adaptive window "
             "approach. Hum. Genomics 1: 7-19, 2003."},
    Citation{"RangeExpansion2004",
             "Patterns of DNA sequence diversity and genetic structure after a range expansion: "
             "lessons from the infinite-island model. Mol. Ecol. 13: 853-864, 2004."},
    Citation{"RannalaMountain1997",
             "Rannala B & Mountain JL (1997) Detecting immigration by using multilocus genotypes. "
             "Proc. Natl. Acad. Sci. USA 94: 9197-9201."},
    Citation{"RayEtAl2003",
             "Intra-deme molecular diversity in spatially expanding populations. Mol. Biol. Evol. "
             "20: 76-86, 2003."},
    Citation{"RaymondRousset1995",
             "Raymond M & Rousset F (1995) An exact test for population differentiation. "
             "Evolution 49: 1280-1283."},
    Citation{"ReynoldsEtAl1983",
             "Reynolds J, Weir BS & Cockerham CC (1983) Estimation of the coancestry coefficient: "
             "basis for a short-term genetic distance. Genetics 105: 767-779."},
    Citation{"Rogers1995",
             "Rogers AR (1995) Genetic evidence for a Pleistocene population explosion. Evolution "
             "49: 608-615."},
    Citation{"RogersHarpending1992",
             "Rogers AR & Harpending H (1992) Population growth makes waves in the distribution "
             "of pairwise genetic differences. Mol. Biol. Evol. 9: 552-569."},
    Citation{"Slatkin1991",
             "Slatkin M (1991) Inbreeding coefficients and coalescence times. Genet. Res. 58: "
             "167-175."},
    Citation{"Slatkin1994a",
             "Slatkin M (1994) Linkage disequilibrium in growing and stable populations. Genetics "
             "137: 331-336."},
    Citation{"Slatkin1994b",
             "Slatkin M (1994) An exact test for neutrality based on the Ewens sampling "
             "distribution. Genet. Res. 64: 71-74."},
    Citation{"Slatkin1995",
             "Slatkin M (1995) A measure of population subdivision based on microsatellite allele "
             "frequencies. Genetics 139: 457-462."},
    Citation{"Slatkin1996",
             "Slatkin M (1996) A correction to the exact test based on the Ewens sampling "
             "distribution. Genet. Res. 68: 259-260."},
    Citation{"SlatkinHudson1991",
             "Slatkin M & Hudson RR (1991) Pairwise comparisons of mitochondrial DNA sequences in "
             "stable and exponentially growing populations. Genetics 129: 555-562."},
    Citation{"SmouseEtAl1986",
             "Smouse PE, Long JC & Sokal RR (1986) Multiple regression and correlation extensions "
             "of the Mantel test of matrix correspondence. Syst. Zool. 35: 627-632."},
    Citation{"SokalRohlf1995", "Sokal RR & Rohlf FJ (1995) Biometry, 3rd edn. W. H. Freeman, New York."},
    Citation{"Tajima1983",
             "Tajima F (1983) Evolutionary relationship of DNA sequences in finite populations. "
             "Genetics 105: 437-460."},
    Citation{"Tajima1989a",
             "Tajima F (1989) Statistical method for testing the neutral mutation hypothesis by "
             "DNA polymorphism. Genetics 123: 585-595."},
    Citation{"Tajima1989b",
             "Tajima F (1989) The effect of change in population size on DNA polymorphism. "
             "Genetics 123: 597-601."},
    Citation{"Tajima1993",
             "Tajima F (1993) Measurement of DNA polymorphism. In: Takahata N & Clark AG (eds) "
             "Mechanisms of Molecular Evolution, pp. 37-59. Japan Scientific Societies Press, "
             "Tokyo, and Sinauer Associates, Sunderland, MA."},
    Citation{"TajimaNei1984",
             "Tajima F & Nei M (1984) Estimation of evolutionary distance between nucleotide "
             "sequences. Mol. Biol. Evol. 1: 269-285."},
    Citation{"Tamura1992",
             "Tamura K (1992) Estimation of the number of nucleotide substitutions when there are "
             "strong transition-transversion and G+C-content biases. Mol. Biol. Evol. 9: 678-687."},
    Citation{"TamuraNei1993",
             "Tamura K & Nei M (1993) Estimation of the number of nucleotide substitutions in the "
             "control region of mitochondrial DNA in humans and chimpanzees. Mol. Biol. Evol. 10: "
             "512-526."},
    Citation{"Tavimoro", "Tavimoro: population genetics data analysis package, tavicore analysis engine."},
    Citation{"UnequalSizesDistance2000",
             "A simple method of removing the effect of a bottleneck and unequal population sizes "
             "on pairwise genetic distances. Proc. R. Soc. Lond. B 267: 81-87, 2000."},
    Citation{"WaserStrobeck1998",
             "Waser PM & Strobeck C (1998) Genetic signatures of interpopulation dispersal. "
             "Trends Ecol. Evol. 13: 43-44."},
    Citation{"Watterson1975",
             "Watterson GA (1975) On the number of segregating sites in genetical models without "
             "recombination. Theor. Popul. Biol. 7: 256-276."},
    Citation{"Watterson1978",
             "Watterson GA (1978) The homozygosity test of neutrality. Genetics 88: 405-417."},
    Citation{"Weir1996",
             "Weir BS (1996) Genetic Data Analysis II: Methods for Discrete Population Genetic "
             "Data. Sinauer Associates, Sunderland, MA."},
    Citation{"WeirCockerham1984",
             "Weir BS & Cockerham CC (1984) Estimating F-statistics for the analysis of "
             "population structure. Evolution 38: 1358-1370."},
    Citation{"Wright1951",
             "Wright S (1951) The genetical structure of populations. Ann. Eugen. 15: 323-354."},
    Citation{"Zouros1979",
             "Zouros E (1979) Mutation rates, population sizes and amounts of electrophoretic "
             "variation of enzyme loci in natural populations. Genetics 92: 623-646."},
};

// Strict comparison, so two equal keys are not less in either direction. The check below needs
// this to catch duplicates as well as misplaced entries.
constexpr bool key_less(Citation const& a, Citation const& b) { return a.key < b.key; }

// Looks for the first neighbouring pair whose left key is not less than the right one; finding
// none proves the keys strictly increasing. Byte order puts digits before capitals and capitals
// before small letters, so Tajima1993 comes before TajimaNei1984, and EMHaplotypes1995 before
// Ewens1972. A new entry in the wrong place, or with a key already used, stops the build instead
// of making lookups miss at run time.
static_assert(std::ranges::adjacent_find(citations, std::not_fn(key_less)) == citations.end(),
              "citation keys must be sorted and unique");
// Sorting alone would accept a key that begins with a digit or a small letter, or one empty key at
// the head of the table, so the first character is checked separately.
static_assert(std::ranges::all_of(citations,
                                  [](Citation const& c) {
                                      // The test for an empty key must come first, since an empty
                                      // key has no character 0 to read.
                                      return !c.key.empty() && c.key[0] >= 'A' && c.key[0] <= 'Z';
                                  }),
              "citation keys begin with a capital letter");

// "           <i>" T "</i>\n": the form of every HTML citation.
void write_html(std::ostream& out, my_string const& text)
{
    // The text goes out as it is, because get_reference has already escaped it; escaping here
    // would do so twice. An empty text still produces the line, with nothing between the italic
    // tags.
    out << "           <i>" << text << "</i>" << "\n";
}

}  // namespace

// Gives read access to the whole table in key order. The texts are the raw ones, with plain
// ampersands between authors, unlike those of get_reference, so a caller that puts them into HTML
// or XML has to escape them itself.
std::span<Citation const> citation_table()
{
    // The span copies nothing and stays valid for the whole run, because the array has static
    // storage.
    return citations;
}

// Returns the citation ready to be placed in markup, or an empty string when the key is not in the
// table. A miss is not reported in any other way, so a mistyped key shows only as an empty
// citation in the results. Keys must match exactly, including letter case and any final letter:
// Slatkin1994 finds nothing, while Slatkin1994a and Slatkin1994b do.
my_string References::get_reference(my_string const& key)
{
    // A view over the characters of key, made without a copy. It is used only within this call,
    // while key is alive and unchanged.
    std::string_view const wanted(key.text(), static_cast<std::size_t>(key.length()));
    // Finds the first entry whose key is not less than the wanted one, comparing the keys alone.
    // The default comparison orders them as key_less does, which is why the compile-time check is
    // enough to make this search valid.
    auto const found = std::ranges::lower_bound(citations, wanted, {}, &Citation::key);
    // The search gives a position even for an absent key, so equality must be tested too.
    // Kimura1970 lands on Kimura1980 and is rejected; a key after Zouros1979 lands on the end,
    // which has to be tested first because it cannot be dereferenced. An empty key lands on
    // AMOVA1992 and is rejected as well.
    if (found == citations.end() || found->key != wanted) return my_string();
    // Many texts join authors with an ampersand, as in Jin L & Nei M, which may not stand bare in
    // XML; hence the escaping. The temporary std::string supplies the terminated C string that
    // my_string is built from, and lives until the whole expression is done.
    return escape_markup(my_string(std::string(found->text).c_str()));
}

// Writes one citation of a list; the constructor does all the work. In XML, framing tells the
// place in the list: 0 for the first, which closes the data element, 1 for those between, and 2
// for the last, which opens it again. Three citations thus take 0, 1, 2 and two take 0, 2, leaving
// the element open as it was before. A lone 0 leaves it closed, and a lone 2 opens it without
// having closed it. HTML ignores framing.
References::References(std::ostream& out, my_string const& key, int framing)
{
    // Looked up before the format is chosen, since both formats use the same escaped text.
    my_string const text = get_reference(key);
    if (!xmlOutput) {
        write_html(out, text);
        return;
    }
    // Any other value writes nothing at all in XML, not even the citation. The test stands after
    // the HTML branch, so there the same value still gives a line.
    if (framing < 0 || framing > 2) return;
    // Must precede the citation, so that the Reference element becomes a sibling of the data
    // element and not its child.
    if (framing == 0) out << "</data>\n";
    out << "<Reference>" << text << "</Reference>\n";
    // Must follow the citation: what the caller writes next then falls inside a data element
    // again.
    if (framing == 2) out << "<data>\n";
}

// Writes a single citation that stands alone, with a label in front. Unlike the form with framing,
// it closes and reopens the data element in one call, so it needs no partner call, but in XML the
// caller must have that element open.
References::References(std::ostream& out, my_string const& key)
{
    my_string const text = get_reference(key);
    // The label comes before the closing tag and so remains part of the data text; only the
    // citation itself is set outside. In HTML the label and the citation share one line, without
    // the indent that write_html gives.
    if (xmlOutput)
        out << "Reference: </data>\n<Reference>" << text << "</Reference>\n<data>\n";
    else
        out << "Reference: <i>" << text << "</i>" << "\n";
}
