#include "model/allele_db.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>
#include <new>

#include "foundation/byte_words.h"
#include "foundation/errors.h"

namespace {

constexpr int not_enough_memory = 0;

// The characters of a block of sites of many texts, with the number of
// texts holding each, in the order of the first text holding each. The
// texts are read one after the other over the block, so that each is read
// in order and the tallies of the block stay in the cache. Each character
// met gets a row of tallies, in the order the characters are first met.
// The first text is tallied in full; a later one only where it differs
// from the first, found a word at a time, and the first text's character
// at a site takes the later texts that reach the site and were not
// tallied.
class SiteTally {
public:
    static constexpr std::size_t block = 2048;   // sites tallied at most at a time; words divide it

    // Tallies of blocks of `sites` sites, at most block.
    explicit SiteTally(std::size_t sites) : sites_(std::min(sites, block)), reaching_(sites_ + 1, 0)
    {
        row_.fill(none);
    }

    // Tallies sites from .. to - 1 of the texts (to - from <= the block).
    void count(std::span<std::string_view const> texts, std::size_t from, std::size_t to)
    {
        if (texts.empty()) return;
        from_ = from;
        first_text_ = texts[0];
        std::size_t const shared = std::min(to, std::max(from, first_text_.size()));
        tally(first_text_, 0, from, shared);
        std::fill(reaching_.begin(), reaching_.end(), 0);
        for (std::size_t n = 1; n < texts.size(); ++n) {
            std::string_view const t = texts[n];
            std::size_t const end = std::min(to, t.size());
            std::size_t const common = std::min(end, shared);
            // The later texts reaching each site of the first text, as
            // the differences of a running sum.
            if (common > from) {
                ++reaching_[0];
                --reaching_[common - from];
            }
            std::size_t p = from;
            for (; p + foundation::word_bytes <= common; p += foundation::word_bytes)
                foundation::for_each_different_byte(t.data() + p, first_text_.data() + p, [&](int i) {
                    std::size_t const q = p + static_cast<std::size_t>(i);
                    tally_one(t[q], n, q - from_);
                });
            for (; p < common; ++p)
                if (t[p] != first_text_[p]) tally_one(t[p], n, p - from_);
            tally(t, n, common, end);
        }
        for (std::size_t s = 1; s < reaching_.size(); ++s) reaching_[s] += reaching_[s - 1];
    }

    // Hands each character of site s of the block, with its copies, to use
    // in the order of their first texts, and clears the site's tallies.
    template <class Use>
    void take(std::size_t s, Use use)
    {
        present_.clear();
        std::uint32_t others = 0;
        for (unsigned char c : met_)
            if (copies_[row_[c] + s] != 0) {
                present_.push_back(c);
                others += copies_[row_[c] + s];
            }
        if (from_ + s < first_text_.size()) {
            // The first text's character: the first text and the later
            // texts reaching the site that hold it too.
            std::size_t const at = row_[static_cast<unsigned char>(first_text_[from_ + s])] + s;
            copies_[at] += reaching_[s] - (others - 1);
        }
        std::sort(present_.begin(), present_.end(),
                  [&](unsigned char a, unsigned char b) { return first_[row_[a] + s] < first_[row_[b] + s]; });
        for (unsigned char c : present_) {
            use(static_cast<char>(c), copies_[row_[c] + s]);
            copies_[row_[c] + s] = 0;
        }
    }

private:
    static constexpr std::size_t none = SIZE_MAX;

    // Start of the row of character c, made when c is first met.
    std::size_t row_of(char c)
    {
        std::size_t& row = row_[static_cast<unsigned char>(c)];
        if (row == none) {
            row = copies_.size();
            copies_.resize(row + sites_, 0);
            first_.resize(row + sites_, 0);
            met_.push_back(static_cast<unsigned char>(c));
        }
        return row;
    }

    // One more text n holding c at site s of the block.
    void tally_one(char c, std::size_t n, std::size_t s)
    {
        std::size_t const at = row_of(c) + s;
        if (copies_[at]++ == 0) first_[at] = static_cast<std::uint32_t>(n);
    }

    // Every character of text n at sites from .. to - 1 of the block.
    void tally(std::string_view t, std::size_t n, std::size_t from, std::size_t to)
    {
        for (std::size_t p = from; p < to; ++p) tally_one(t[p], n, p - from_);
    }

    std::size_t sites_;
    std::vector<std::uint32_t> reaching_;  // [site] later texts reaching the first text's site
    std::string_view first_text_;
    std::size_t from_ = 0;                 // first site of the block
    std::array<std::size_t, 256> row_;     // start of each character's row; none when not met
    std::vector<std::uint32_t> copies_;    // [row + site] texts holding the character
    std::vector<std::uint32_t> first_;     // [row + site] the first of them
    std::vector<unsigned char> met_;       // the characters with a row
    std::vector<unsigned char> present_;   // the characters of the site taken
};

}  // namespace

TAlleleDB::TAlleleDB(int const& n) : loci(n, 100), notFound("Allele not found", 0.0, 0)
{
}

TAlleleDB& TAlleleDB::operator=(TAlleleDB const& other)
{
    if (&other != this) {
        loci.Flush();
        for (long i = 0; i < other.loci.count(); ++i) {
            auto copy = std::make_unique<TLocus>();
            *copy = *other.loci[i];
            model::adopt(loci, std::move(copy));
        }
    }
    recessiveInserted = other.recessiveInserted;
    return *this;
}

TLocus& TAlleleDB::locus_for(int const& i)
{
    if (i < loci.count()) return *loci[i];
    // Only one locus is appended, whatever the gap: it carries i in its name.
    model::adopt(loci, std::make_unique<TLocus>(i));
    return *loci[loci.count() - 1];
}

int TAlleleDB::insert_text(int const& i, std::string_view allele, double w)
{
    TLocus& locus = locus_for(i);
    int const k = locus.find_name(allele);
    if (k >= 0) {
        locus.alleles[k]->count += w;
        return k;
    }
    locus.append(std::make_unique<TAllele>(allele, w, i));
    return static_cast<int>(locus.alleles.count() - 1);
}

int TAlleleDB::insert_char(int const& i, char c, double w)
{
    TLocus& locus = locus_for(i);
    int const k = locus.find_first_char(c);
    if (k >= 0) {
        locus.alleles[k]->count += w;
        return k;
    }
    char const text[2] = {c, '\0'};
    locus.append(std::make_unique<TAllele>(text, w, i));
    return static_cast<int>(locus.alleles.count() - 1);
}

int TAlleleDB::InsertAllPos(int const& i, my_string const& allele, double w)
{
    return insert_text(i, allele.text(), w);
}

int TAlleleDB::InsertAllPos(int const& i, char const& allele, double w)
{
    return insert_char(i, allele, w);
}

int TAlleleDB::InsertAllPos(int const& i, my_string const& allele, double& w, int const&)
{
    return insert_text(i, allele.text(), w);
}

int TAlleleDB::InsertAllPos(int const& i, char const& allele, double& w, int const&)
{
    return insert_char(i, allele, w);
}

void TAlleleDB::enter_characters(std::span<std::string_view const> texts, double w)
{
    std::size_t longest = 0;
    for (std::string_view t : texts) longest = std::max(longest, t.size());
    // partial[k]: the count of an allele entered first with weight w and
    // then k - 1 times more, each time adding w, as k insertions leave it.
    std::vector<double> partial(texts.size() + 1, 0.0);
    for (std::size_t k = 1; k < partial.size(); ++k) partial[k] = partial[k - 1] + w;
    SiteTally tally(longest);
    for (std::size_t from = 0; from < longest; from += SiteTally::block) {
        std::size_t const to = std::min(longest, from + SiteTally::block);
        tally.count(texts, from, to);
        for (std::size_t p = from; p < to; ++p) {
            int const i = static_cast<int>(p);
            tally.take(p - from, [&](char c, std::uint32_t copies) {
                // The first copy finds or creates the allele; the others add
                // their weight one at a time, as their own insertions would,
                // so that the count is the same sum to the last bit.
                double weight = w;
                int const k = InsertAllPos(i, c, weight, 0);
                double& count = loci[std::min<long>(i, loci.count() - 1)]->alleles[k]->count;
                if (count == w) {   // the sums of a fresh allele: tabulated
                    count = partial[copies];
                    return;
                }
                for (std::uint32_t copy = 1; copy < copies; ++copy) count += w;
            });
        }
    }
}

void TAlleleDB::destroy()
{
    loci.Flush();   // each locus deletes its alleles
    recessiveInserted = 0;
}

void TAlleleDB::create_freq_vectors(std::unique_ptr<double[]> TAllele::*freqs, int& length,
                                    int const& n, char const* origin)
{
    try {
        for_each_allele([&](TAllele& allele) {
            (allele.*freqs).reset();
            allele.*freqs = std::make_unique<double[]>(n);   // zeroed
        });
    } catch (std::bad_alloc const&) {
        // No allele keeps an array of this kind, and the length stays.
        for_each_allele([&](TAllele& allele) { (allele.*freqs).reset(); });
        E.error(MEMORY, origin, not_enough_memory);
        return;
    }
    length = n;
}

void TAlleleDB::create_pop_freq_vector(int const& n)
{
    create_freq_vectors(&TAllele::popFreqs, TAllele::numPop, n,
                        "TAlleleDB::create_pop_freq_vector");
}

void TAlleleDB::create_group_freq_vector(int const& n)
{
    create_freq_vectors(&TAllele::groupFreqs, TAllele::numGroup, n,
                        "TAlleleDB::create_group_freq_vector");
}

void TAlleleDB::reset_all_pop_freqs()
{
    for_each_allele([](TAllele& allele) { allele.popFreqs.reset(); });
}
