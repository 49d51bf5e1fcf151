/*
 * Sets up, resets and tears down the statistics a sample carries, and defines the static tables
 * that all samples share. Both constructors and initialize go through reset_results, so a fresh or
 * emptied object starts from the same values. The virtual analysis operations here do nothing; the
 * data-type classes can override them.
 */
#include "popstats/pop_genetics.h"

#include "phase/gibbs_sample.h"

BnumMat PopGenetics::BMat;
popstats::LogStirlingRow PopGenetics::logStirling;
int PopGenetics::_B_num_exist = 0;
TAlleleDB PopGenetics::globalAllelicDB{0};
MY_TArrayAsVector<bool> PopGenetics::globalSubstPolymSites{0, 100};

PopGenetics::PopGenetics()
{
    initialize();
}

PopGenetics::PopGenetics(Population const& sample) : Population(sample)
{
    // Not initialize(), which would empty the data the base constructor has just copied.
    reset_results();
}

// Defined out of the header, where TGenotSample is only declared: deleting gibbsSample needs the
// complete type.
PopGenetics::~PopGenetics()
{
    // A later series of simulations may use another number of sites.
    if (tree.num_tips > 0) TNode::hits.set_count(0);
}

void PopGenetics::test_methods(settings&) {}

void PopGenetics::clean_bnum()
{
    // The small table serves no sample: the next get_B_num_mat rebuilds the
    // 200 x 80 one, and the tests grow it as their samples need.
    BMat.re_allocate_matrix(5, 5);
    _B_num_exist = 0;
}

int PopGenetics::check_data()
{
    return 0;
}

int PopGenetics::compute_distance_matrix(std::ofstream*, settings*, int)
{
    return 0;
}

int PopGenetics::evaluate_polymorphism(settings const&)
{
    return 0;
}

void PopGenetics::initialize()
{
    // The qualification is needed: a bare initialize() would call this method again without end.
    Population::initialize();
    reset_results();
}

int& PopGenetics::num_loci()
{
    // Recomputed on each call; without entries there is no element 0 to read.
    numLoci = haplotypeEntries.count() == 0 ? 0
                                            : static_cast<int>(haplotypeEntries[0]->def->alleles.count());
    return numLoci;
}

void PopGenetics::reset_results()
{
    numPolymLoci = 0;
    tajimaDValue = 0.0;
    tajimaPValue = -1.0;
    fuFsValue = 0.0;
    fuFsPValue = -1.0;
    fuFsEnd = {};
    tajimaEnd = {};
    sumSqFreqs = 0.0;
    thetaK = thetaKLow = thetaKHigh = -1.0;
    thetaS = thetaSSD = -1.0;
    thetaHom = thetaHomSD = -1.0;
    thetaPi = thetaPiSD = -1.0;
    slatkinTestOn = 1;
    homozygosity = -1.0;
    geneDiversity = -1.0;
    geneDiversitySD = 0.0;
    slatkinExactP = -1.0;
    ewObsF = ewExpF = ewProbF = -1.0;
    slatkinObsStat = 0.0;
    // scannedLoci holds the length of this array and of usableLocus, so all three are cleared
    // together.
    missingShare.reset();
    allowedMissingLevel = 0.0;
    usableLocus.reset();
    scannedLoci = 0;
    numUsableLoci = 0;
    numLoci = 0;
    maxDifference = 0;
    distMatrix.reset();
    simNumMutations = 0;
    meanPairDiff = meanPairDiffSD = 0.0;
    mismatchObs.reset();
    mismatchExp.reset();
    locusSummary = {};
    expectedK = 0.0;
    chakrabortyExpectedK = -1.0;
    chakrabortyPkOrMore = -1.0;
    suddenExpFit = {};
    spatialExpFit = {};
    suddenExpEnd = {};
    spatialExpEnd = {};
    molDivEnd = {};
    numPrivateSubstSites = 0;
    modGWMean = std::nullopt;
    modGWSD = std::nullopt;
}
