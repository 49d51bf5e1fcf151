// Neutrality tests of PopGenetics: Tajima's D, Fu's Fs, Chakraborty's test
// and the Ewens-Watterson and Slatkin tests. The sample's counts are
// gathered here and handed to the kernels of neutrality.h, ewens.h and
// theta.h; the results are stored in the sample and the sections' bodies
// written into the result document and the batch summary files.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <new>
#include <vector>

#include "popstats/test_output.h"
#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "foundation/random.h"
#include "foundation/special_functions.h"
#include "popstats/ewens.h"
#include "popstats/exact_tests.h"
#include "popstats/neutrality.h"
#include "popstats/pop_genetics.h"
#include "popstats/theta.h"
#include "report/batch_streams.h"
#include "config/settings.h"
#include "report/xml_tags.h"

using popstats::identify;

namespace {

// These numbers go to E.error as its last argument, after a severity and the name of the reporting
// routine.
constexpr int not_enough_memory = 0;
constexpr int frequencies_do_not_match_size = 169;
constexpr int too_many_alleles = 179;
constexpr int negative_S_value = 178;
constexpr int no_molecular_diversity = 187;

// Fu_Fs compares both limits with >=, so the largest case it computes has 4999 gene copies and 999
// alleles.
constexpr int max_alleles = 1000;
constexpr int max_gene_copies = 5000;

char const* const fu_origin = "PopulDNA::Fu_Fs()";

// An integer right-aligned in 12 characters.
struct Count {
    long value;
};

// The width is consumed by this single insertion, while the right alignment stays set on the
// stream for what follows. A number longer than 12 characters is written in full, not cut.
std::ostream& operator<<(std::ostream& os, Count const& c)
{
    return os << std::right << std::setw(12) << c.value;
}

// The opening and closing tags of a frequency table both come from the one object built here, with
// the sample's name as the value of the pop attribute.
TXmlTag pop_tag(char const* tag_name, my_string const& sample)
{
    TXmlTag tag(tag_name);
    tag.attr_name = "pop";
    tag.attr_value = sample;
    return tag;
}

// The probabilities of Chakraborty's test for k alleles among n copies.
struct ChakrabortyValues {
    double kOrMore = 1.0;
    double exactlyK = 0.0;
    double expectedK = 1.0;
};

// Slatkin's statistic T = -sum_j (a_j ln j + ln a_j!) over the class sizes
// j >= 1 (a_j classes of size j): the logarithm of the configuration's
// Ewens probability given n and k, up to a constant, so that a random
// configuration counts when it is not more probable than the observed one.
// 0 for an empty sample.
double slatkin_statistic(std::vector<int> const& sizeCounts)
{
    double t = 0.0;
    // The vector is indexed by class size, and cell 0 is skipped because ln 0 has no finite value.
    // The whole sum on the right is subtracted. For classes of 3, 1 and 1 copies, a_1 = 2 and a_3
    // = 1, so t = -(2 ln 1 + ln 2!) - (ln 3 + ln 1!) = -0.693 - 1.099 = -1.792.
    for (std::size_t j = 1; j < sizeCounts.size(); ++j)
        if (sizeCounts[j] > 0) t -= sizeCounts[j] * std::log(static_cast<double>(j)) + factln(sizeCounts[j]);
    return t;
}

// The text goes to the result stream in any case, and to the log, indented, only when a log stream
// exists.
void single_haplotype_warning(std::ostream& out)
{
    if (_AOS_)
        *_AOS_ << "\t\tWarning: Chakraborty's test of selective neutrality cannot be performed \n"
               << "\t\twhen there is a single haplotype in the sample. Skipping task...\n"
               << std::endl;
    out << "Warning: Chakraborty's test of selective neutrality cannot be performed \n"
        << "when there is a single haplotype in the sample. Skipping task...\n"
        << std::endl;
}

// The sum of squared class sizes of a class list of N gene copies: F
// times N^2. A class value below 1 is a frequency, counted as
// (int)(value N + 0.5) copies, as the observed table writes it.
std::int64_t squared_class_sizes(PopGenetics::ClassList const& classes, int N)
{
    // The sum is kept in whole numbers so that a random sample can be compared with the observed
    // one exactly, without the rounding of a sum of squared frequencies.
    std::int64_t squares = 0;
    for (long i = 0; i < classes.count(); ++i) {
        double const value = classes[i]->value;
        // A frequency of 0.3 among 20 copies gives (int)(6.0 + 0.5) = 6 copies. A value of exactly
        // 1 is read as one copy, not as a frequency of 100 %, and a larger value loses its
        // fraction.
        auto const count = static_cast<std::int64_t>(value < 1.0 ? static_cast<int>(value * N + 0.5) : value);
        squares += count * count;
    }
    return squares;
}

void all_copies_different(std::ostream& out, double n, int k)
{
    out << "No. of genes in sample   : " << Fixed{n, 12, 5} << "\n"
        << "No. of alleles in sample : " << Count{k} << "\n"
        << "\nThe test is impossible because all gene copies are different\n"
        << std::endl;
}

}  // namespace

// ------------------------------------------------------------ Tajima, Fu

double& PopGenetics::tajimaD(int n, double pi, double S)
{
    // The result is kept in the sample and returned by reference, so a later call changes what an
    // earlier caller's reference shows. The P value is touched only when D is undefined, where -1
    // marks it; for a defined D the previous P stays until it is set elsewhere.
    popstats::TajimaD const d = popstats::tajima_d(n, pi, S);
    tajimaDValue = d.D;
    if (!d.defined) tajimaPValue = -1.0;
    return tajimaDValue;
}

// This form writes the same two members as tajimaD, so a caller that runs it on simulated samples
// must copy the observed D and P out first.
double& PopGenetics::fast_tajimaD(int n, double pi, double S)
{
    popstats::TajimaD const d = popstats::fast_tajima_d(n, pi, S);
    tajimaDValue = d.D;
    if (!d.defined) tajimaPValue = -1.0;
    return tajimaDValue;
}

int PopGenetics::Fu_Fs(double theta, int k, double& Fs, bool report)
{
    // Without diversity there is no Ewens distribution to evaluate, so Fs receives the FLT_MAX
    // marker. A NaN or infinite theta gets past this comparison and is caught by the valid flag
    // further down.
    if (theta <= 0.0) {
        if (report) E.error(WARNING, fu_origin, no_molecular_diversity);
        Fs = FLT_MAX;
        return 0;
    }
    double const n = sampleSize;
    // Oversized samples are turned away before their Stirling row is requested. Unlike the case of
    // a theta of 0, the caller's Fs keeps its old value here.
    if (n >= max_gene_copies || k >= max_alleles) {
        if (report) E.error(WARNING, fu_origin, too_many_alleles);
        return 0;
    }
    // The kernel takes n from the length of this row, which holds ln|s(n, j)| for j = 0 .. n, so
    // the row has to be the one for this sample's size.
    popstats::FuFs const fs = popstats::fu_fs(logStirling.of(static_cast<int>(n)), k, theta);
    if (!fs.valid) {
        if (report) E.error(WARNING, fu_origin, negative_S_value);
        return 0;
    }
    // Fs is stored even when it is a marker for an empty tail, so the return value decides whether
    // it is a real statistic: k = 1 stores FLT_MAX and returns 0, while a k from 2 to n returns 1.
    Fs = fs.Fs;
    return fs.computed ? 1 : 0;
}

// ------------------------------------------------------------ classes

int PopGenetics::check_hapl_freqs(RectMat const& matrix, ClassList& classes)
{
    // Haplotypes at distance 0 are merged into classes in one pass over the lower triangle. The
    // matrix must cover all the entries, otherwise nothing is added to the list and 0 is returned.
    int const h = static_cast<int>(haplotypeEntries.count());
    if (matrix.row_count < h || matrix.col_count < h) return 0;
    std::vector<int> classOf(static_cast<std::size_t>(h), -1);
    std::vector<double> counts;
    for (int j = 0; j < h; ++j) {
        int const count = haplotypeEntries[j] ? haplotypeEntries[j]->count : 0;
        int joined = -1;
        // The search stops at the first earlier haplotype at distance exactly 0 and takes over its
        // class. With counts 3, 2 and 4 and a zero distance only between the third and the first,
        // the classes hold 7 and 2 copies. If a haplotype is at distance 0 from two that differ
        // from each other, it joins the class of the earlier one, so the order of the entries
        // matters.
        for (int l = 0; l < j && joined < 0; ++l)
            if (matrix(j, l) == 0.0) joined = classOf[l];
        if (joined < 0) {
            joined = static_cast<int>(counts.size());
            counts.push_back(0.0);
        }
        // Each haplotype records its class even when it joined an existing one, so that later
        // haplotypes can find the class through it. A null entry also gets a class but brings no
        // copies.
        classOf[j] = joined;
        counts[joined] += count;
    }
    double total = 0.0;
    for (double c : counts) {
        AHaplFreq* record = nullptr;
        try {
            record = new AHaplFreq{c, c * c, 0.0, 0.0};
        } catch (std::bad_alloc const&) {
            E.error(MEMORY, "PopGenetics::check_hapl_freqs()", not_enough_memory);
            return 0;
        }
        // Records are appended to whatever the list already holds, and they stay there if a later
        // step returns 0, so the caller must not use the list after a failure.
        classes.Add(record);
        total += c;
    }
    // The counts are whole numbers, and a double adds these exactly at such sizes, so an exact
    // comparison is enough to detect copies lost or counted twice.
    if (total != sampleSize) {
        E.error(ERROR, "PopGenetics::check_hapl_freqs", frequencies_do_not_match_size);
        return 0;
    }
    return 1;
}

// ------------------------------------------------------------ Chakraborty

namespace {

ChakrabortyValues chakraborty_values(PopGenetics const& p, int k, int N, double theta)
{
    ChakrabortyValues v;
    // The probability of k or more alleles is the complement of fewer than k. Above
    // ewens_max_theta the sum is not evaluated and the probability is set to 1, as a very large
    // theta makes many alleles nearly certain.
    v.kOrMore = theta > popstats::ewens_max_theta ? 1.0 : 1.0 - p.proba_less_than_k(k, N, theta);
    v.exactlyK = p.proba_exactly_k(k, N, theta);
    // In the limit of theta = 0 all copies are of one type, hence an expectation of 1 without
    // calling the formula.
    v.expectedK = theta <= 0.0 ? 1.0 : popstats::expected_alleles(theta, N);
    return v;
}

void chakraborty_summary(my_string const& name, int N, int k, double hom, ChakrabortyValues const& v)
{
    // The batch line needs both the switch and an open stream; the result document is written
    // independently of either.
    if (!_CHAKRABORTY_ || !ofs_chakra) return;
    std::ostream& os = *ofs_chakra;
    identify(os, name);
    os.precision(5);
    os << N << "\t" << k << "\t" << hom << "\t" << v.expectedK << "\t" << v.exactlyK << "\t" << v.kOrMore
       << "\n";
}

}  // namespace

void PopGenetics::Chakraborty_neutr_test(std::ostream& out)
{
    int const k = numDistinctHaplotypes;
    double const n = sampleSize;
    // This test comes before the comparison of k with n, so a sample of a single copy is reported
    // as having one haplotype and not as having all copies different.
    if (k <= 1) {
        single_haplotype_warning(out);
        return;
    }
    if (static_cast<double>(k) == n) {
        all_copies_different(out, n, k);
        return;
    }
    // The table is enlarged only when n or k reaches its present dimensions. A failed enlargement
    // and a sample beyond the limits end the test with the same message.
    if (((n >= BMat.row_count || k >= BMat.col_count) && !ensure_B_num_mat(static_cast<int>(n), k)) ||
        n >= max_gene_copies || k >= max_alleles) {
        out << "Chakraborty neutrality test not possible with more than " << max_alleles << " alleles or\n"
            << "more than " << max_gene_copies << " gene copy.\n"
            << std::endl;
        return;
    }
    // The call is made for the members it updates: thetaHom is read just below, so it must run
    // before the probabilities are computed.
    calc_theta_Hom();
    int const N = static_cast<int>(n);
    ChakrabortyValues const v = chakraborty_values(*this, k, N, thetaHom);
    chakrabortyPkOrMore = v.kOrMore;
    chakrabortyExpectedK = v.expectedK;
    out << "No. of genes in sample       :" << Fixed{n, 12, 5} << "\n"
        << "No. of alleles in sample (k) :" << Count{k} << "\n"
        << "Observed Homozygosity        :" << Fixed{homozygosity, 12, 5} << "\n"
        << "Exp. No. of alleles          :" << Fixed{v.expectedK, 12, 5} << "\n"
        << "P(exactly k alleles)         :" << Fixed{v.exactlyK, 12, 5} << "\n"
        << "P(k or more alleles)         :" << Fixed{v.kOrMore, 12, 5} << "\n"
        << std::endl;
    chakraborty_summary(name, N, k, homozygosity, v);
}

// Here the number of classes in the list takes the place of numDistinctHaplotypes, and theta and
// the homozygosity are computed from the list too, so haplotypes merged into one class count as
// one allele throughout. The results go into the same two members as those of the other overload,
// and the later call wins.
void PopGenetics::Chakraborty_neutr_test(std::ostream& out, ClassList& classes)
{
    int const m = static_cast<int>(classes.count());
    double const n = sampleSize;
    if (m <= 1) {
        single_haplotype_warning(out);
        return;
    }
    if (((n >= BMat.row_count || m >= BMat.col_count) && !ensure_B_num_mat(static_cast<int>(n), m)) ||
        m > max_alleles || n > max_gene_copies) {
        out << "Chakraborty neutrality test not possible with more than " << max_alleles << " alleles or \n"
            << "with more than " << max_gene_copies << " gene copies" << std::endl;
        return;
    }
    int const N = static_cast<int>(n);
    if (N == m) {
        all_copies_different(out, n, m);
        return;
    }
    double const theta = calc_theta_Hom(classes);
    ChakrabortyValues const v = chakraborty_values(*this, m, N, theta);
    chakrabortyPkOrMore = v.kOrMore;
    chakrabortyExpectedK = v.expectedK;
    double const hom = calc_sample_homozygosity(classes);
    out << "Haplotype real differences were checked before tests\n\n"
        << "No. of genes in sample                    :" << Fixed{n, 12, 5} << "\n"
        << "No. of original haplotypes in sample      :" << Count{numEntries} << "\n"
        << "No. of different haplotypes in sample (k) :" << Count{m} << "\n"
        << "Obs. Homozygosity                         :" << Fixed{hom, 12, 5} << "\n"
        << "Exp. No. of alleles                       :" << Fixed{v.expectedK, 12, 5} << "\n"
        << "P(exactly k alleles)                      :" << Fixed{v.exactlyK, 12, 5} << "\n"
        << "P(k or more alleles)                      :" << Fixed{v.kOrMore, 12, 5} << "\n"
        << std::endl;
    chakraborty_summary(name, N, m, hom, v);
}

// ------------------------------------------------------------ Ewens-Watterson

int PopGenetics::get_first_rand_freq(AHaplFreq& out, int k, int n)
{
    // One random number is used per call, and BMat must already hold the rows up to n and the
    // columns up to k, since missing cells count as 0 in the kernel.
    int const size = popstats::ewens_class_size(BMat, n, k, global_ran3().next());
    out.value = size;
    out.square = static_cast<double>(size) * size;
    return size;
}

// Draws one random configuration of N copies in m classes and returns its F. Across calls it adds
// to the moments in rankSizes and to the counters countF and countT, so the caller sets these to
// zero once before the loop and divides by the number of samples afterwards.
double PopGenetics::compute_rand_frequencies_and_F(std::vector<RunningMoments>& rankSizes, std::int64_t obsSquares,
                                                   double& countF, std::vector<int>& sizeCounts, double& countT)
{
    int const N = static_cast<int>(sampleSize);
    int const m = static_cast<int>(rankSizes.size());
    std::vector<int> sizes;
    sizes.reserve(static_cast<std::size_t>(m));
    int left = N;
    if (m >= 2) {
        AHaplFreq first;
        sizes.push_back(get_first_rand_freq(first, m, N));
        left -= sizes.back();
        // Each class is drawn from the copies still left, conditioned on the number of classes
        // still to fill. A size is at most left minus the classes that follow, which keeps a copy
        // for each of them. With N = 10 and m = 3 the first size is at most 8; if it is 5, the
        // second is drawn from 5 copies in 2 classes and is at most 4; if that is 3, the last
        // class takes the remaining 2.
        for (int j = 2; j <= m - 1; ++j) {
            sizes.push_back(popstats::ewens_class_size(BMat, left, m - j + 1, global_ran3().next()));
            left -= sizes.back();
        }
    }
    // The last class needs no draw: it takes the remainder, which makes the sizes add up to N.
    if (m >= 1) sizes.push_back(left);

    // Ranked, largest first, into the moments of each rank.
    ClassList ranked(static_cast<long>(m), 10);
    for (int size : sizes) ranked.Add(new AHaplFreq{static_cast<double>(size), 0.0, 0.0, 0.0});
    // Over the repeated calls, entry j gathers the sizes of the class of rank j + 1, whichever
    // draw produced it, and not those of the class drawn at position j.
    for (long j = 0; j < ranked.count() && j < m; ++j) rankSizes[static_cast<std::size_t>(j)].add(ranked[j]->value);
    double F = 0.0;
    std::int64_t squares = 0;
    for (int size : sizes) {
        F += (size / sampleSize) * (size / sampleSize);
        // Sizes 5, 3 and 2 give F = 0.25 + 0.09 + 0.04 = 0.38 and squares = 38. Both samples have
        // the same N, so comparing the squares orders them as comparing F would.
        squares += static_cast<std::int64_t>(size) * size;
    }
    // A random sample that repeats the observed configuration (or another
    // with the same sum of squares) ties with it exactly, whatever the order
    // in which F was summed on either side.
    if (squares <= obsSquares) countF += 1.0;
    if (slatkinTestOn) {
        // The vector is a work area shared between calls and still holds the previous
        // configuration, at first the observed one, so it is cleared before counting.
        std::fill(sizeCounts.begin(), sizeCounts.end(), 0);
        for (int size : sizes)
            if (size >= 1 && static_cast<std::size_t>(size) < sizeCounts.size()) ++sizeCounts[size];
        // The difference of the two statistics is the logarithm of the ratio of the
        // configurations' probabilities, as their common constant cancels. slatkinObsStat must
        // therefore be set before the first random sample.
        if (popstats::not_more_probable(slatkin_statistic(sizeCounts) - slatkinObsStat)) countT += 1.0;
    }
    return F;
}

namespace {

// The observed frequency table of a class list.
void print_obs_hapl_freq(std::ostream& out, PopGenetics::ClassList const& classes, int N, my_string const& name)
{
    TXmlTag const tag = pop_tag("obsHapFreq", name);
    if (xmlOutput) out << tag.open() << "\n";
    std::string const rule(45, '-');
    out << "\n" << rule << "\nObserved haplotype frequencies\n" << rule << "\n"
        << std::right << std::setw(10) << "All.#" << std::setw(12) << "Rel. freq." << std::setw(16) << "Abs. Freq."
        << "\n" << rule << "\n";
    double relSum = 0.0, countSum = 0.0;
    for (long i = 0; i < classes.count(); ++i) {
        double count = classes[i]->value;
        // Frequencies are turned into copies by the same rule as in squared_class_sizes, so the
        // table shows the counts on which the test was based.
        if (count < 1.0) count = static_cast<int>(count * N + 0.5);
        double const rel = N > 0 ? count / N : 0.0;
        out << std::setw(10) << i + 1 << Fixed{rel, 12, 7} << Fixed{count, 16, 4} << "\n";
        relSum += rel;
        countSum += count;
    }
    out << rule << "\n";
    if (xmlOutput) out << tag.close() << "\n";
    out << std::setw(10) << "Total" << Fixed{relSum, 12, 7} << Fixed{countSum, 16, 4} << "\n" << rule << "\n"
        << std::endl;
}

// The lines opening both refusals of the Ewens-Watterson tests, and their
// summary line: the counts, and no F value and no P.
void ew_refusal(std::ostream& out, settings const& s, PopGenetics const& p, int m, char const* originalLabel,
                char const* why)
{
    // The number of haplotypes before merging is given only when classes were inferred from the
    // distance matrix and the data are not genotypic.
    bool const original = s.InferHaplotypeDefinitionFromDistanceMatrix && p.profile.GenotypicData == 0;
    // A count: written as such whatever format a table before left.
    out << "No. of genes in sample   : " << Plain{p.sampleSize, 15} << "\n";
    if (original) out << originalLabel << p.numEntries << "\n";
    out << "No. of alleles in sample : " << m << "\n" << why
        << "\n------------------------------------------------------------\n"
        << std::endl;
    if (!_EWENS_WATTERSON_ || !ofs_ewens_watt) return;
    std::ostream& os = *ofs_ewens_watt;
    identify(os, p.name);
    os << static_cast<int>(p.sampleSize) << "\t";
    // The column of original haplotypes is filled even when it does not apply, so that the later
    // columns keep their positions.
    if (original)
        os << p.numEntries << "\t";
    else
        popstats::not_computed(os, 1);
    // No F value and no P: the result document says why.
    os << m << "\t";
    // The four fields stand for the observed F, the mean F and the two P values that a completed
    // test writes at the end of its line.
    popstats::not_computed_to_end(os, 4);
}

}  // namespace

void PopGenetics::print_exp_freq(std::ostream& out, ClassList const& accumulators) const
{
    TXmlTag const tag = pop_tag("expHapFreq", name);
    if (xmlOutput) out << tag.open() << "\n";
    std::string const rule(62, '-');
    out << "\n" << rule << "\nExpected haplotype frequencies under the infinite-allele model\n"
        << "as predicted by Ewens' (1972) sampling distribution\n" << rule << "\n"
        << std::right << std::setw(10) << "All.#" << std::setw(12) << "Rel. freq." << std::setw(12) << "s.d."
        << std::setw(16) << "Abs. Freq." << std::setw(12) << "s.d." << "\n" << rule << "\n";
    // The records are filled by EW_neutrality_tests with their fields reused: value and square
    // hold the mean and standard deviation of the relative frequency, mean and sd those of the
    // number of copies.
    for (long j = 0; j < accumulators.count(); ++j) {
        AHaplFreq const& a = *accumulators[j];
        out << std::setw(10) << j + 1 << Fixed{a.value, 12, 7} << Fixed{a.square, 12, 7} << Fixed{a.mean, 16, 4}
            << Fixed{a.sd, 12, 4} << "\n";
    }
    out << rule << "\n" << std::endl;
    if (xmlOutput) out << tag.close() << "\n";
}

void PopGenetics::EW_neutrality_tests(settings& s, std::ostream& out, ClassList& classes)
{
    if (s.stop_flag) return;
    int const R = s.NumIterationsNeutralityTests;
    int const m = static_cast<int>(classes.count());
    double const n = sampleSize;
    int const N = static_cast<int>(n);
    // This comparison precedes the one for a single allele, so a sample of one copy is refused
    // because all its copies are different.
    if (static_cast<double>(m) == n) {
        ew_refusal(out, s, *this, m, "No. of original alleles in sample      :",
                   "\nThe test is impossible because all gene copies are different");
        return;
    }
    if (m == 1) {
        ew_refusal(out, s, *this, 1, "No. of original alleles in sample   :",
                   "\nThe test is impossible because there is only one allele in \nthe sample");
        return;
    }
    if (m > max_alleles || n > max_gene_copies) {
        out << "No. of genes in sample   : " << Plain{n, 15} << "\n"
            << "No. of alleles in sample : " << m << "\n"
            << "\nThe test is impossible because the number of genes is bigger than " << max_gene_copies
            << "\n or the number of Alleles is bigger than " << max_alleles << " ."
            << "\n------------------------------------------------------------\n"
            << std::endl;
        return;
    }

    // Observed statistics.
    std::vector<int> sizeCounts;
    try {
        // One cell more than N is needed because a class may hold all N copies and the size is the
        // index.
        sizeCounts.assign(static_cast<std::size_t>(std::max(N, 0) + 1), 0);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "PopGenetics::neutrality_tests", not_enough_memory);
        return;
    }
    if (slatkinTestOn) {
        for (long i = 0; i < classes.count(); ++i) {
            int const size = static_cast<int>(classes[i]->value);
            if (size >= 1 && size <= N) ++sizeCounts[size];
        }
        // The observed statistic has to be taken now, since the random samples are compared with
        // it and overwrite sizeCounts.
        slatkinObsStat = slatkin_statistic(sizeCounts);
    }
    ClassList accumulators(static_cast<long>(m), 10);
    for (int j = 0; j < m; ++j) accumulators.Add(new AHaplFreq{});
    std::vector<RunningMoments> rankSizes(static_cast<std::size_t>(m));
    double const obsF = calc_F(classes);
    std::int64_t const obsSquares = squared_class_sizes(classes, N);

    // k follows the sample's own haplotype definition, while m counts the classes of the list that
    // the random samples reproduce. The two can differ once haplotypes have been merged.
    int const k = numDistinctHaplotypes;
    // The random samples also need the table to hold row N and column m.
    if (((n >= BMat.row_count || k >= BMat.col_count) && !ensure_B_num_mat(N, k)) || n >= max_gene_copies ||
        k > 999 || ((N > BMat.row_count || m > BMat.col_count) && !ensure_B_num_mat(N, m))) {
        out << "Watterson F-test of selective neutrality is not possible with more than " << max_alleles
            << " alleles or \n"
            << "with more than " << max_gene_copies << " gene copies" << std::endl;
        return;
    }

    double countF = 0.0, countT = 0.0, sumF = 0.0;
    for (int r = 0; r < R; ++r) {
        sumF += compute_rand_frequencies_and_F(rankSizes, obsSquares, countF, sizeCounts, countT);
        // Progress is reported and a stop request honoured at r = 0, 100, 200 and so on, so a run
        // of 250 samples does so three times. A stopped run leaves before the F and P members are
        // assigned and before a table is printed.
        if (r % 100 == 0) {
            settings::global_work_done += 1;
            settings::print_message();
            if (s.stop_flag) return;
        }
    }
    // No samples means no means and no P values; leaving here avoids the divisions by R.
    if (R == 0) return;
    // Each P value is the share of random samples that counted against the observed one: 37 out of
    // 1000 give 0.037. Its resolution is therefore 1/R.
    double const meanF = sumF / R, pEW = countF / R, pS = countT / R;
    ewExpF = meanF;
    ewProbF = pEW;
    slatkinExactP = pS;
    for (long j = 0; j < accumulators.count(); ++j) {
        AHaplFreq& a = *accumulators[j];
        if (N == 0) {
            a = AHaplFreq{};
            continue;
        }
        // Rank j of the random samples fills row j of the expected table. A mean size of 5.2
        // copies with a standard deviation of 1.3 among N = 10 copies becomes a relative frequency
        // of 0.52 with 0.13.
        RunningMoments const& sizes = rankSizes[static_cast<std::size_t>(j)];
        double const mean = sizes.mean();
        double const sd = std::sqrt(sizes.variance());
        a.mean = mean;
        a.sd = sd;
        a.value = mean / N;
        a.square = sd / N;
    }

    bool const inferred = s.InferHaplotypeDefinitionFromDistanceMatrix != 0;
    bool const original = inferred && profile.GenotypicData == 0;
    // The count reported is the one matching the definition in use: the classes of the list when
    // they were inferred from distances, otherwise the sample's distinct haplotypes.
    int const printedCount = inferred ? m : k;
    if (inferred) {
        out << "Haplotype real differences were checked before tests\n\n"
            << "No. of genes in sample                 :" << Fixed{n, 12, 5} << "\n";
        if (original) out << "No. of original haplotypes in sample   :" << Count{numEntries} << "\n";
        out << "No. of different haplotypes in sample  :" << Count{m} << "\n";
    } else {
        out << "Original haplotype definition was used for the tests\n\n"
            << "No. of genes in sample                 :" << Count{N} << "\n"
            << "No. of haplotypes in sample            :" << Count{k} << "\n";
    }
    // The comparison sign in the label of the probability below is written as an entity because
    // the result document is markup.
    out << "Observed F value                       :" << Fixed{obsF, 12, 5} << "\n"
        << "Expected F value                       :" << Fixed{meanF, 12, 5} << "\n"
        << "No. of simulated samples               :" << Count{R} << "\n"
        << "Ewens-Watterson test:\n"
        << "Pr(rand F &lt;= obs F)                    :" << Fixed{pEW, 12, 5} << "\n"
        << "Slatkin's Exact test P-value           :" << Fixed{pS, 12, 5} << "\n";
    // This line has the same columns as the one ew_refusal writes, so a change to one has to be
    // made in the other.
    if (_EWENS_WATTERSON_ && ofs_ewens_watt) {
        std::ostream& os = *ofs_ewens_watt;
        identify(os, name);
        os << N << "\t";
        if (original)
            os << numEntries << "\t";
        else
            popstats::not_computed(os, 1);
        os << printedCount << "\t";
        os.precision(5);
        os << obsF << "\t" << meanF << "\t" << pEW << "\t" << pS << "\n";
    }
    // The observed F is stored only once the test has run to its end, so after a refusal or a stop
    // the member keeps its earlier value.
    ewObsF = obsF;
    print_obs_hapl_freq(out, classes, N, name);
    print_exp_freq(out, accumulators);
}
