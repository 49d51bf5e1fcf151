// The readers of a sample's "SampleData" block and the sample writer.
//
// Each entry line holds an identifier, a count (or a relative frequency
// when the profile says REL) and the allelic content, split into tokens at
// blanks and tabs. Haplotypic samples have one line per haplotype entry;
// genotypic samples have two lines per individual, the second holding the
// second gene copy. A block ends at its closing brace, or at the end of an
// external sample-data file.

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/source_lines.h"
#include "model/haplo_db.h"
#include "model/locus.h"
#include "model/nucleotide_letters.h"
#include "model/phenotype.h"
#include "popstats/allele_tables.h"
#include "project/input/sample_entry_bound.h"
#include "project/input/size_spellings.h"
#include "project/population.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int invalid_dna = 26;   // "invalid DNA data"
constexpr int haplotype_already_defined = 31;
constexpr int unable_to_read_haplotype_data = 33;
constexpr int unable_to_read_sample_data = 63;
constexpr int phenotype_loci_differ = 69;
constexpr int haplotype_loci_differ = 70;
constexpr int haplotype_sum_adjusted = 141;
constexpr int unable_to_read_haplotype_frequency = 144;
constexpr int data_already_defined = 146;
constexpr int genotype_sum_adjusted = 148;
constexpr int unable_to_read_genotype_frequency = 149;
constexpr int unable_to_read_genotype_data = 150;
constexpr int sum_not_one = 174;
constexpr int missing_closing_brace = 194;

constexpr int relative_frequencies = 1;   // ProfileSettings::Frequency REL

char const* const gametic_origin = "Population::New_read_gametic_data()";
char const* const genotypic_origin = "Population::New_read_genotypic_data()";

// Writes one plain line to the log.
template <class... Parts>
void log_line(Parts const&... parts)
{
    if (_AOS_ == nullptr) return;
    ((*_AOS_ << parts), ...);
    *_AOS_ << '\n';
}

// The tokens of a line: views into the line, valid until the next line is
// read into it.
using Tokens = std::vector<std::string_view>;

// The end of the token at start in a line: its first blank or tab, or the
// NUL that ends the line (a line read holds no line feed and no NUL before
// its end: its reading ends it at the first). The first characters are
// walked, which is quickest for short tokens (SNP data have tens of
// thousands of one character to a line); a longer token is searched for by
// the library, many characters at a time (a DNA sequence is one token of
// hundreds of thousands of characters).
char const* token_end(char const* start)
{
    constexpr int walked = 16;
    for (int i = 0; i < walked; ++i, ++start)
        if (*start == ' ' || *start == '\t' || *start == '\0') return start;
    return start + std::strcspn(start, " \t");
}

// The tokens of a line, split at every blank and tab (two adjacent blanks
// give an empty token between them); an empty line has none.
void split_tokens(my_string const& line, Tokens& tokens)
{
    tokens.clear();
    if (line.is_null()) return;
    char const* const end = line.text() + line.length();
    char const* start = line.text();
    for (;;) {
        char const* const stop = token_end(start);
        tokens.emplace_back(start, static_cast<std::size_t>(stop - start));
        if (stop == end) return;
        start = stop + 1;
    }
}

// Index of the first non-empty token from index `from`; tokens.size() when
// there is none.
std::size_t first_filled(Tokens const& tokens, std::size_t from)
{
    while (from < tokens.size() && tokens[from].empty()) ++from;
    return from;
}

bool is_whole_number(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An allele size that is neither a whole number nor the missing-data
// character (a typing slip such as "2O1" or "124a") has no size that an
// analysis could use: the sample takes it as missing data.
bool unreadable_size(Population const& p, std::string_view allele)
{
    return !allele.empty() && !is_whole_number(allele) && !(allele.size() == 1 && allele[0] == p.profile.MissingData);
}

// Reports WARNING 121 of an allele with the line that says what was read
// instead (project::warn_allele_read_as).
template <class... Parts>
void warn_of_allele(char const* origin, Parts const&... parts)
{
    std::ostringstream line;
    ((line << parts), ...);
    project::warn_allele_read_as(origin, line.str());
}

// Names once, where the reader meets it, each allele of tokens[from..] that
// is taken as missing data for want of a size.
void warn_non_integer_alleles(Population const& p, Tokens const& tokens, std::size_t from, char const* what,
                              std::string_view id, int lineNumber, char const* origin)
{
    if (!project::alleles_are_sizes()) return;
    int locus = 0;
    for (std::size_t i = from; i < tokens.size(); ++i) {
        std::string_view const allele = tokens[i];
        if (allele.empty()) continue;
        ++locus;
        if (unreadable_size(p, allele))
            warn_of_allele(origin, "\tWarning: allele \"", allele, "\" at locus ", locus, " of ", what, " \"", id,
                           "\" in sample \"", p.name, "\" is not a whole number: it is taken as missing data (\"",
                           p.profile.MissingData, "\")", source_lines::place(lineNumber));
    }
}

// Counts each size of tokens[from..] written with leading zeros, which is
// read as the size it spells, into the reading's tally
// (project::note_padded_size).
void note_padded_sizes(Population const& p, Tokens const& tokens, std::size_t from, char const* what,
                       std::string_view id, int lineNumber)
{
    if (!project::alleles_are_sizes()) return;
    int locus = 0;
    for (std::size_t i = from; i < tokens.size(); ++i) {
        std::string_view const allele = tokens[i];
        if (allele.empty()) continue;
        project::note_padded_size(allele, popstats::size_spelling(allele, p.profile.MissingData),
                                  {++locus, what, id, "sample", p.name.text(), lineNumber});
    }
}

// A gene copy's allelic content and its number of loci.
struct Content {
    my_string text;
    int loci = 0;
};

// Content of a new definition or of a gene copy from tokens[from..]: DNA
// tokens are concatenated; other data types put the locus separator (when
// there is one) before every token, so that the content begins with it. A
// microsatellite allele without a size enters as the missing-data
// character, and one written with leading zeros as the size without them.
Content gene_copy_content(Population const& p, Tokens const& tokens, std::size_t from)
{
    char const separator = ProfileSettings::LocusSeparator;
    bool const separated = separator != '\0' && ProfileSettings::DataType != DNA;
    std::string_view const missing(&p.profile.MissingData, 1);
    bool const sizes = project::alleles_are_sizes();
    auto entered = [&](std::string_view token) {
        if (!sizes) return token;
        return unreadable_size(p, token) ? missing : popstats::size_spelling(token, p.profile.MissingData);
    };
    std::size_t length = 0;
    int filled = 0;
    for (std::size_t i = from; i < tokens.size(); ++i) {
        length += entered(tokens[i]).size() + (separated ? 1 : 0);
        if (!tokens[i].empty()) ++filled;
    }
    Content c;
    c.loci = separated ? filled : static_cast<int>(length);
    // The content is filled in room made at once, whatever its length (a
    // genome on one line), a token at a time (the tokens of SNP data are
    // one character each, tens of thousands to a line; a DNA sequence is
    // one token), each character copied once from the line into the
    // storage that the content keeps.
    c.text.reserve(static_cast<int>(length));
    char* out = c.text.text();
    for (std::size_t i = from; i < tokens.size(); ++i) {
        if (separated) *out++ = separator;
        std::string_view const token = entered(tokens[i]);
        out = std::copy(token.begin(), token.end(), out);
    }
    // A NUL byte in a token ends the content there, as it ends a C string.
    c.text.set_length(static_cast<int>(::strnlen(c.text.text(), length)));
    return c;
}

// The alleles of a content in the form in which two contents are compared:
// for DNA the sites, that is every character but the locus separator; for
// other data with a separator the non-empty pieces between separators, each
// after one separator; without a separator the text itself. A content
// joined with separators (as the haplotype list joins its definitions) and
// the same content joined without them (as a sample's first content for DNA
// is) then compare equal.
std::string comparable(my_string const& content)
{
    char const separator = ProfileSettings::LocusSeparator;
    if (separator == '\0') return content.text();
    bool const sites = ProfileSettings::DataType == DNA;
    std::string out;
    bool pieceStarts = true;
    for (char const* c = content.text(); *c != '\0'; ++c) {
        if (*c == separator) {
            pieceStarts = true;
            continue;
        }
        if (pieceStarts && !sites) out += separator;
        pieceStarts = false;
        out += *c;
    }
    return out;
}

// A count or relative frequency as written: the whole token must be one
// finite, non-negative number.
bool read_frequency(std::string_view token, double& value)
{
    if (token.empty()) return false;
    std::string const text(token);   // ended by a NUL for strtod
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(value) && value >= 0.0;
}

// An entry whose count cannot be read but whose identifier reads as a
// count was most likely written without its identifier ("    2 ACGT...", as
// a converter that lost the names writes it): the line says so beside the
// frequency message, which names only the token read as the count.
void note_missing_identifier(Tokens const& tokens, std::size_t f, int lineNumber)
{
    double count = 0.0;
    if (read_frequency(tokens[f], count) || !read_frequency(tokens[0], count)) return;
    log_line("\tThe entry on line ", source_lines::user_line(lineNumber), " has no identifier: its first token \"",
             tokens[0], "\" is a count, so what follows it was read as the count. Each entry begins with its identifier",
             source_lines::place(lineNumber));
}

// The classes of the characters that the readers look for in a content,
// one lookup per character: a letter of a DNA sequence that is no base and
// no ambiguity code (in either case; the missing-data character and the
// locus separator aside), and a character that a haplotype definition does
// not keep as it stands.
class ContentClasses {
public:
    static constexpr unsigned unknown_letter = 1;
    static constexpr unsigned not_kept = 2;

    explicit ContentClasses(Population const& p)
    {
        std::array<bool, 256> const kept = kept_characters(p.profile);
        for (int c = 0; c < 256; ++c) {
            auto const i = static_cast<std::size_t>(c);
            bool const unknown = ProfileSettings::DataType == DNA && model::unknown_letters[i] &&
                                 c != static_cast<unsigned char>(p.profile.MissingData) &&
                                 c != static_cast<unsigned char>(ProfileSettings::LocusSeparator);
            table_[i] = static_cast<unsigned char>((unknown ? unknown_letter : 0) | (kept[i] ? 0 : not_kept));
            present_ |= table_[i];
        }
    }

    // The classes among `wanted` of the characters of text, OR-ed in one
    // pass; text is not looked at when no character is of them.
    unsigned of(my_string const& text, unsigned wanted) const
    {
        if ((present_ & wanted) == 0) return 0;
        auto const* const s = reinterpret_cast<unsigned char const*>(text.text());
        std::size_t const n = static_cast<std::size_t>(text.length());
        // Eight characters loaded at once and looked up byte by byte, in two
        // chains (in whatever byte order: all of them are OR-ed); a loop of
        // one lookup per load is turned by the compiler into vector code
        // that is slower still.
        unsigned a = 0, b = 0;
        std::size_t i = 0;
        for (; i + sizeof(std::uint64_t) <= n; i += sizeof(std::uint64_t)) {
            std::uint64_t w;
            std::memcpy(&w, s + i, sizeof w);
            a |= table_[w & 0xff] | table_[(w >> 8) & 0xff] | table_[(w >> 16) & 0xff] | table_[(w >> 24) & 0xff];
            b |= table_[(w >> 32) & 0xff] | table_[(w >> 40) & 0xff] | table_[(w >> 48) & 0xff] | table_[w >> 56];
        }
        for (; i < n; ++i) a |= table_[s[i]];
        return (a | b) & wanted;
    }

    // The first character of text of a class of `wanted`; NUL when none is.
    char first(my_string const& text, unsigned wanted) const
    {
        char const* const end = text.text() + text.length();
        char const* const at = std::find_if(text.text(), end, [&](char ch) {
            return (table_[static_cast<unsigned char>(ch)] & wanted) != 0;
        });
        return at == end ? '\0' : *at;
    }

private:
    std::array<unsigned char, 256> table_{};
    unsigned present_ = 0;   // the classes of some character
};

// What one reader call keeps from line to line.
struct ReadState {
    explicit ReadState(Population const& p) : classes(p) {}

    // The classes of the characters of a content: `also` and, until one
    // has been named, the unknown letters.
    unsigned classes_of(my_string const& content, unsigned also) const
    {
        return classes.of(content, (unknownLetterNamed ? 0 : ContentClasses::unknown_letter) | also);
    }

    ContentClasses const classes;
    bool closed = false;   // a '}' was met
    int loci = -1;         // loci of the sample; -1 until the first content
    std::string lociSetBy; // the entry whose content set `loci`, and its line
    int lociSetLine = 0;
    int contentsRead = 0;  // contents (gene copies) whose loci were counted
    int differingLoci = -1;   // loci of the content that differed from `loci`
    double counts = 0.0;   // sum of the entry counts
    double relative = 0.0; // sum of the relative frequencies read (REL)
    bool unknownLetterNamed = false;   // a DNA letter of no base has been named
};

// The count of an entry from the value read: the value itself (ABS) or
// int(sampleSize x f + 0.5) (REL), which is then added to the relative sum.
// False when the count is negative or would pass `limit`.
bool entry_count(Population const& p, double value, double limit, ReadState& state, double& count)
{
    bool const relative = p.profile.Frequency == relative_frequencies;
    count = relative ? std::trunc(p.sampleSize * value + 0.5) : value;
    if (!(count >= 0.0 && count <= limit)) return false;
    if (!project::within_sample_bound(p, value, state.counts, count)) return false;
    if (relative) state.relative += value;
    return true;
}

// Skips the blanks and tabs at the reading position.
void skip_blanks(std::istream& in)
{
    while (in.peek() == ' ' || in.peek() == '\t') in.get();
}

// The lines of one data block.
class BlockLines {
public:
    enum Kind { end_of_input, brace_only, new_section, text };

    BlockLines(Population const& p, std::istream& in, int& lineNumber, my_string& line,
               ReadState& state, char const* origin)
        : p_(p), in_(in), lineNumber_(lineNumber), line_(line), state_(state), origin_(origin)
    {
    }

    // Reads the next line into the caller's buffer (blanks and tabs that
    // open it skipped, cut at its first '#' and at a '}', which closes the
    // block) and splits it into tokens.
    Kind next(Tokens& tokens)
    {
        tokens.clear();
        skip_blanks(in_);
        if (!in_.good() || in_.peek() == std::char_traits<char>::eof()) return end_of_input;
        line_.read_line(in_);
        ++lineNumber_;
        skip_blanks(in_);
        clearLineAfterPoundSign(line_);
        int const brace = line_.find_first_of('}');
        if (brace >= 0) {
            line_.set_length(brace);
            state_.closed = true;
            if (brace == 0) return brace_only;
        }
        if (containsAnyCase(line_, {"SAMPLENAME", "[STRUCTURE]", "[MANTEL]"})) return new_section;
        split_tokens(line_, tokens);
        return text;
    }

    // The next line split into a token list of the reader's own, kept from
    // call to call so that a line of many thousand tokens reuses the
    // storage of the previous one instead of growing a new list.
    Kind next_spare() { return next(spare_); }
    Tokens const& spare() const { return spare_; }

    int line_number() const { return lineNumber_; }

    // A new section met before the closing brace.
    int report_new_section() const
    {
        log_line("\tMissing closing brace for sample \"", p_.name, "\". New section found on line ",
                 source_lines::user_line(lineNumber_), " before finding closing brace.  Aborting reading procedure",
                 source_lines::place(lineNumber_));
        E.error(ERROR, origin_, missing_closing_brace);
        return 0;
    }

    // The end of the input: fine for an external file or after the brace.
    int report_end(int external) const
    {
        if (external != 0 || state_.closed) return 1;
        log_line("\tMissing closing brace for sample \"", p_.name, "\", aborting reading procedure");
        E.error(ERROR, origin_, missing_closing_brace);
        return 0;
    }

private:
    Population const& p_;
    std::istream& in_;
    int& lineNumber_;
    my_string& line_;
    ReadState& state_;
    char const* origin_;
    Tokens spare_;
};

// Compares a content's number of loci with the sample's (unset before the
// first content); on a difference logs what differs and reports `code`.
bool same_loci(Content const& c, ReadState& state, char const* what, std::string_view id,
               int lineNumber, char const* origin, int code, char const* tail)
{
    if (state.loci < 0) {
        state.lociSetBy = id;
        state.lociSetLine = lineNumber;
    }
    if (state.loci < 0 || c.loci == state.loci) {
        ++state.contentsRead;
        return true;
    }
    state.differingLoci = c.loci;
    log_line("\tNumber of loci for ", what, " \"", id, "\" is different (", c.loci, ") from that previously defined (",
             state.loci, ") on line ", source_lines::user_line(lineNumber), tail, source_lines::place(lineNumber));
    E.error(ERROR, origin, code);
    return false;
}

// The origin of the report on relative frequencies: origin and the sum in
// the "%f" form, however long that is.
std::string relative_sum_origin(char const* origin, double value)
{
    char const* const format = "%s sum of Relative frequencies=%f";
    int const n = std::snprintf(nullptr, 0, format, origin, value);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, origin, value);
    text.resize(text.size() - 1);
    return text;
}

// Ends a block: reports a sum that differs from SampleSize (ABS) or
// relative frequencies that do not add up to 1 (REL), then sets the sample
// size to copiesPerCount times the sum of the counts.
void settle_sample_size(Population& p, ReadState const& state, char const* origin, int sumCode,
                        double copiesPerCount)
{
    bool const relative = p.profile.Frequency == relative_frequencies;
    if (state.counts != p.sampleSize && !relative) {
        std::string const where = std::string(origin) + " (SampleSize=" +
                                  std::to_string(model::whole_count(p.sampleSize)) + "; Sum. Freq.=" +
                                  std::to_string(model::whole_count(state.counts)) + ")";
        E.error(WARNING, where.c_str(), sumCode);
    }
    if (relative && std::fabs(state.relative - 1.0) > 0.001)
        E.error(WARNING, relative_sum_origin(origin, state.relative).c_str(), sum_not_one);
    p.sampleSize = copiesPerCount * state.counts;
    p.copyWeight = p.sampleSize != 0.0 ? 1.0 / p.sampleSize : 1.0;
}

// The definition of identifier id in list, entered without content when
// it is new; null after a report when it cannot be entered.
HaploDef* definition_for(Haplo_DB& list, std::string_view id, bool& known, int lineNumber)
{
    HaploDef probe;
    probe.id = whole_text(id);
    int found = list.find_id(probe.id.text());
    known = found != INT_MAX;
    if (!known) {
        auto fresh = std::make_unique<HaploDef>();
        fresh->id = probe.id;
        list.haplotypes.Add(fresh.release());   // deleted by the list when it cannot grow
        found = list.find_id(probe.id.text());
    }
    if (found != INT_MAX) return list.haplotypes[found];
    log_line("\tHaplotype defined on line ", source_lines::user_line(lineNumber),
             " could not be entered into Haplotype data base, aborting reading procedure",
             source_lines::place(lineNumber));
    E.error(ERROR, gametic_origin, unable_to_read_sample_data);
    return nullptr;
}

// A letter of a DNA sequence that is no base (A, C, G, T) and no ambiguity
// code in either case (a "Z", an "O" for a zero; the run upper-cases the
// sequences) is taken as an unknown base, which differs from nothing. The
// first one of each sample is named, where the reader meets it: classes
// are those of the content's characters (ReadState::classes_of), which
// hold an unknown letter only until one has been named.
void warn_unknown_letter(Population const& p, Content const& c, unsigned classes, char const* what,
                         std::string_view id, int lineNumber, char const* origin, ReadState& state)
{
    if ((classes & ContentClasses::unknown_letter) == 0) return;
    state.unknownLetterNamed = true;
    E.error(WARNING, origin, invalid_dna);
    log_line("\tWarning: letter \"", state.classes.first(c.text, ContentClasses::unknown_letter), "\" in ", what,
             " \"", id, "\" of sample \"", p.name,
             "\" is no base and no ambiguity code: it is taken as an unknown base (further such letters of "
             "this sample are not named)",
             source_lines::place(lineNumber));
}

// Gives def, met for the first time with a content, the content of
// tokens[from..]; false after a report when it is refused. One look at the
// content's characters serves the warning on an unknown letter and the
// definition's check, which a content of characters kept as they stand
// (the usual sequence) needs no more.
bool set_new_content(Population& p, HaploDef& def, Tokens const& tokens, std::size_t from,
                     ReadState& state, int lineNumber)
{
    warn_non_integer_alleles(p, tokens, from, "haplotype", tokens[0], lineNumber, gametic_origin);
    note_padded_sizes(p, tokens, from, "haplotype", tokens[0], lineNumber);
    Content c = gene_copy_content(p, tokens, from);
    if (!same_loci(c, state, "haplotype", tokens[0], lineNumber, gametic_origin, haplotype_loci_differ, ""))
        return false;
    unsigned const classes = state.classes_of(c.text, ContentClasses::not_kept);
    warn_unknown_letter(p, c, classes, "haplotype", tokens[0], lineNumber, gametic_origin, state);
    int const read = (classes & ContentClasses::not_kept) != 0 ? def.read_data(std::move(c.text), p.profile)
                                                               : def.read_kept_data(std::move(c.text), p.profile);
    if (read == 0) {
        p.haplotypeEntries.Flush();
        log_line("\tUnable to read haplotype definition on line ", source_lines::user_line(lineNumber),
                 ", aborting reading procedure", source_lines::place(lineNumber));
        E.error(ERROR, gametic_origin, unable_to_read_sample_data);
        return false;
    }
    state.loci = c.loci;
    return true;
}

// Checks the content of tokens[from..] against the content def already
// has; false after a report when it is refused or differs.
bool check_repeated_content(Population& p, HaploDef const& def, Tokens const& tokens, std::size_t from,
                            ReadState& state, int lineNumber)
{
    std::string const id(tokens[0]);
    std::string const where = std::string(gametic_origin) + ",  " + id + " : ";
    E.error(WARNING, where.c_str(), data_already_defined);
    log_line("\tHaplotype ", id, " defined on line ", source_lines::user_line(lineNumber),
             " has already been defined previously...", source_lines::place(lineNumber));
    // Built as the first content of a definition in a sample is, so that
    // the number of loci is counted the same way.
    note_padded_sizes(p, tokens, from, "haplotype", id, lineNumber);
    Content c = gene_copy_content(p, tokens, from);
    if (!same_loci(c, state, "haplotype", id, lineNumber, gametic_origin, haplotype_loci_differ, ""))
        return false;
    HaploDef again;
    if (!again.read_data(std::move(c.text), p.profile)) {
        p.haplotypeEntries.Flush();
        log_line("\tUnable to read haplotype definition on line ", source_lines::user_line(lineNumber),
                 ". Aborting reading project.", source_lines::place(lineNumber));
        E.error(ERROR, gametic_origin, unable_to_read_haplotype_data);
        return false;
    }
    if (comparable(again.content) != comparable(def.content)) {
        p.haplotypeEntries.Flush();
        log_line("\tDefinition of haplotype ", id, " defined on line ", source_lines::user_line(lineNumber),
                 " does not match its previous definition, aborting reading project.", source_lines::place(lineNumber));
        E.error(ERROR, gametic_origin, haplotype_already_defined);
        return false;
    }
    state.loci = c.loci;
    return true;
}

// Sets or checks the content of def from tokens[from..] of an entry line.
// A line without content is fine for a listed definition only.
bool take_haplotype_content(Population& p, HaploDef& def, bool known, Tokens const& tokens,
                            std::size_t from, ReadState& state, int lineNumber)
{
    if (first_filled(tokens, from) == tokens.size()) {
        if (known) return true;
        log_line("\tHaplotype \"", tokens[0], "\" listed on line ", source_lines::user_line(lineNumber),
                 " is undefined. Aborting reading project.", source_lines::place(lineNumber));
        E.error(ERROR, gametic_origin, unable_to_read_sample_data);
        return false;
    }
    if (def.content.is_null()) return set_new_content(p, def, tokens, from, state, lineNumber);
    return check_repeated_content(p, def, tokens, from, state, lineNumber);
}

// One entry line of a haplotypic sample.
bool read_haplotype_entry(Population& p, Haplo_DB& list, Tokens const& tokens, ReadState& state,
                          int lineNumber)
{
    std::string_view const id = tokens[0];
    bool known = false;
    HaploDef* const def = definition_for(list, id, known, lineNumber);
    if (def == nullptr) return false;

    std::size_t const f = first_filled(tokens, 1);
    if (f == tokens.size()) {
        log_line("\tUnable to read haplotype \"", id, "\" frequency on line ", source_lines::user_line(lineNumber),
                 ", aborting reading procedure", source_lines::place(lineNumber));
        E.error(ERROR, gametic_origin, unable_to_read_haplotype_frequency);
        return false;
    }
    // The count must also leave the definition's total within an int.
    double value = 0.0;
    double count = 0.0;
    if (!read_frequency(tokens[f], value) ||
        !entry_count(p, value, static_cast<double>(INT_MAX - def->totalCount), state, count)) {
        log_line("\tProblem reading haplotype frequency (\"", tokens[f], "\") on line ",
                 source_lines::user_line(lineNumber), " . Aborting reading file", source_lines::place(lineNumber));
        note_missing_identifier(tokens, f, lineNumber);
        E.error(ERROR, gametic_origin, unable_to_read_haplotype_frequency);
        return false;
    }
    int const whole = static_cast<int>(count);
    state.counts += whole;   // what the entry holds

    if (ProfileSettings::DataType != FREQUENCY &&
        !take_haplotype_content(p, *def, known, tokens, f + 1, state, lineNumber))
        return false;

    if (whole != 0) {
        model::adopt(p.haplotypeEntries, std::make_unique<PHaploDef>(PHaploDef{def, whole}));
        def->totalCount += whole;
        ++p.numEntries;
    }
    return true;
}

// The gene copy of an individual of sample p on its own line
// (tokens[from..]), whose storage becomes alleles; false after a report when
// its number of loci differs from the sample's, which it sets otherwise.
bool gene_copy(Population const& p, Tokens const& tokens, std::size_t from, std::string_view id,
               ReadState& state, int lineNumber, my_string& alleles)
{
    warn_non_integer_alleles(p, tokens, from, "individual", id, lineNumber, genotypic_origin);
    note_padded_sizes(p, tokens, from, "individual", id, lineNumber);
    Content c = gene_copy_content(p, tokens, from);
    warn_unknown_letter(p, c, state.classes_of(c.text, 0), "individual", id, lineNumber, genotypic_origin, state);
    bool const extraLine = ProfileSettings::LocusSeparator != '\0' && ProfileSettings::DataType != DNA;
    if (!same_loci(c, state, "genotype", id, lineNumber, genotypic_origin, phenotype_loci_differ,
                   extraLine ? "\n" : ""))
        return false;
    state.loci = c.loci;
    alleles.swap(c.text);
    return true;
}

// The first line of an individual as far as its first gene copy.
struct IndividualHead {
    double value = 0.0;         // the frequency as written
    double count = 0.0;         // individuals
    std::size_t firstCopy = 0;  // index of the first token of the first gene copy
};

// Reads the identifier and frequency of an individual's first line; false
// after a report when they, or the gene copy after them, are missing.
bool read_individual_head(Population const& p, Tokens const& tokens, int lineNumber, ReadState& state,
                          IndividualHead& head)
{
    std::string_view const id = tokens[0];
    if (tokens.size() == 1) {
        log_line("\tUnable to read genotype ID on line ", source_lines::user_line(lineNumber),
                 ", aborting reading procedure", source_lines::place(lineNumber));
        return false;
    }
    std::size_t const f = first_filled(tokens, 1);
    if (f == tokens.size()) {
        log_line("\tUnable to read read genotype frequency on line ", source_lines::user_line(lineNumber),
                 ". Aborting reading project", source_lines::place(lineNumber));
        E.error(ERROR, "New_read_genotypic_data()", unable_to_read_genotype_frequency);
        return false;
    }
    if (!read_frequency(tokens[f], head.value) || !entry_count(p, head.value, INT_MAX, state, head.count)) {
        log_line("\tProblem reading genotype frequency (\"", tokens[f], "\") on line ",
                 source_lines::user_line(lineNumber), " . Aborting reading project", source_lines::place(lineNumber));
        note_missing_identifier(tokens, f, lineNumber);
        E.error(ERROR, genotypic_origin, unable_to_read_genotype_frequency);
        return false;
    }
    state.counts += head.count;
    head.firstCopy = f + 1;
    if (head.firstCopy == tokens.size()) {
        log_line("\tUnable to read genotype \"", id, "\" definition on line ", source_lines::user_line(lineNumber),
                 ". Aborting reading project", source_lines::place(lineNumber));
        E.error(ERROR, genotypic_origin, unable_to_read_genotype_frequency);
        return false;
    }
    if (first_filled(tokens, head.firstCopy) == tokens.size()) {
        log_line("\tUnable to read phenotype \"", id, "\" definition on line ", source_lines::user_line(lineNumber),
                 ". Aborting reading project", source_lines::place(lineNumber));
        E.error(ERROR, genotypic_origin, unable_to_read_genotype_data);
        return false;
    }
    return true;
}

// One individual of a genotypic sample: its first line (tokens) and the
// line of its second gene copy, read into the line that tokens view.
bool read_individual_lines(Population& p, BlockLines& lines, Tokens const& tokens, ReadState& state)
{
    std::string const id(tokens[0]);
    IndividualHead head;
    if (!read_individual_head(p, tokens, lines.line_number(), state, head)) return false;
    auto phenotype = std::make_unique<TPhenotype>(whole_text(id), head.count);
    if (!gene_copy(p, tokens, head.firstCopy, id, state, lines.line_number(), phenotype->alleles1.edit())) return false;
    ++p.numEntries;

    switch (lines.next_spare()) {
    case BlockLines::brace_only:
        // The block closes before the second gene copy: the individual is
        // dropped, and with it what it added to the sums.
        state.counts -= head.count;
        if (p.profile.Frequency == relative_frequencies) state.relative -= head.value;
        --p.numEntries;
        return true;
    case BlockLines::new_section: return lines.report_new_section() != 0;
    default: break;   // the end of the input reads as an empty line
    }
    if (!gene_copy(p, lines.spare(), 0, id, state, lines.line_number(), phenotype->alleles2.edit())) return false;
    ++p.numEntries;
    model::adopt(p.phenotypes.phenotypes, std::move(phenotype));
    return true;
}

// An individual that cannot be read: when the user's line just before its
// first line is a comment alone, that is where the fault most likely lies
// (a name that begins with '#' makes the line a comment, and the second
// line of that individual is read as the first of another), and the log
// names that line too.
bool read_individual(Population& p, BlockLines& lines, Tokens const& tokens, ReadState& state)
{
    int const first = lines.line_number();
    if (read_individual_lines(p, lines, tokens, state)) return true;
    if (long const comment = source_lines::comment_before(first); comment > 0)
        log_line("\tLine ", comment, ", just before line ", source_lines::user_line(first),
                 ", is a comment: a line whose first word begins with '#' is a comment, so an individual named so "
                 "is left out and its second line is read as the first line of another individual");
    return false;
}

// After the second content of a sample differed in its number of loci
// from the first, which set the count: names the first entry, and when
// every later content of the block agrees with the second, says that the
// first is the odd one (a truncated first sequence, not a long second).
// loci_of(tokens, index) gives the loci of the index-th line after the one
// that differed, -1 for a line without content.
template <class LociOf>
void name_first_entry(BlockLines& lines, ReadState const& state, char const* contents, LociOf loci_of)
{
    int agreeing = 1;   // the content that differed
    int others = 0;
    Tokens tokens;
    for (int index = 0; !state.closed && lines.next(tokens) == BlockLines::text; ++index) {
        int const loci = tokens.empty() ? -1 : loci_of(tokens, index);
        if (loci >= 0) ++(loci == state.differingLoci ? agreeing : others);
    }
    if (agreeing > 1 && others == 0)
        log_line("\tThe number of loci (", state.loci, ") was set by the first entry, \"", state.lociSetBy, "\"",
                 source_lines::place(state.lociSetLine), ", but the ", agreeing, " ", contents,
                 " after it all have ", state.differingLoci, ": \"", state.lociSetBy, "\" is the odd one");
    else
        log_line("\tThe number of loci (", state.loci, ") was set by the first entry, \"", state.lociSetBy, "\"",
                 source_lines::place(state.lociSetLine));
}

// The loop shared by both readers: entry(tokens) handles one entry line.
// When the second content of the sample differs from the first in its
// number of loci, the rest of the block is read to tell which is odd.
template <class Entry, class LociOf>
int read_block(Population& p, BlockLines& lines, ReadState& state, int external, char const* contents,
               Entry entry, LociOf loci_of)
{
    p.numEntries = 0;
    Tokens tokens;
    while (!state.closed) {
        switch (lines.next(tokens)) {
        case BlockLines::end_of_input: return lines.report_end(external);
        case BlockLines::brace_only: continue;
        case BlockLines::new_section: return lines.report_new_section();
        case BlockLines::text: break;
        }
        if (tokens.empty() || entry(tokens)) continue;
        if (state.differingLoci >= 0 && state.contentsRead == 1) name_first_entry(lines, state, contents, loci_of);
        return 0;
    }
    return 1;
}

// The loci of the content of tokens[from..], -1 when it has none.
int content_loci(Population const& p, Tokens const& tokens, std::size_t from)
{
    if (from >= tokens.size() || first_filled(tokens, from) == tokens.size()) return -1;
    return gene_copy_content(p, tokens, from).loci;
}

}  // namespace

int Population::New_read_gametic_data(std::istream& in, Haplo_DB& list, int external, int& lineNumber,
                                      my_string& line)
{
    ReadState state(*this);
    BlockLines lines(*this, in, lineNumber, line, state, gametic_origin);
    try {
        int const read = read_block(
            *this, lines, state, external, "haplotypes",
            [&](Tokens const& tokens) { return read_haplotype_entry(*this, list, tokens, state, lines.line_number()); },
            [&](Tokens const& tokens, int) { return content_loci(*this, tokens, first_filled(tokens, 1) + 1); });
        if (read == 0) return 0;
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, gametic_origin, not_enough_memory);
        return 0;
    }
    settle_sample_size(*this, state, gametic_origin, haplotype_sum_adjusted, 1.0);
    merge_repeated_identifiers();
    return 1;
}

int Population::New_read_genotypic_data(std::istream& in, int external, int& lineNumber, my_string& line)
{
    ReadState state(*this);
    BlockLines lines(*this, in, lineNumber, line, state, genotypic_origin);
    try {
        // The content that differed was the second gene copy of the first
        // individual: the lines after it alternate between an individual's
        // first line (identifier, count, gene copy) and its second copy.
        int const read = read_block(
            *this, lines, state, external, "gene copies",
            [&](Tokens const& tokens) { return read_individual(*this, lines, tokens, state); },
            [&](Tokens const& tokens, int index) {
                return content_loci(*this, tokens, index % 2 == 0 ? first_filled(tokens, 1) + 1 : 0);
            });
        if (read == 0) return 0;
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, genotypic_origin, not_enough_memory);
        return 0;
    }
    settle_sample_size(*this, state, genotypic_origin, genotype_sum_adjusted, 2.0);
    return 1;
}

namespace {

// One line per haplotype entry: identifier, count and, when the definition
// has one, a tab and its content.
void write_entries(std::ostream& os, Population const& p)
{
    for (long i = 0; i < p.haplotypeEntries.count(); ++i) {
        PHaploDef const& entry = *p.haplotypeEntries[i];
        os << std::setw(16) << entry.def->id << std::setw(10) << entry.count;
        if (!entry.def->content.is_null()) os << '\t' << entry.def->content;
        os << "\n";
    }
}

// Two lines per individual: identifier, frequency and first gene copy, then
// the second gene copy.
void write_individuals(std::ostream& os, Population const& p)
{
    for (long i = 0; i < p.phenotypes.phenotypes.count(); ++i) {
        TPhenotype const& ph = *p.phenotypes.phenotypes[i];
        os << std::setw(16) << ph.name << std::setw(10) << ph.count << '\t' << ph.alleles1 << "\n"
           << std::string(26, ' ') << '\t' << ph.alleles2 << "\n";
    }
}

// One line per non-empty gene copy, labelled with the sample's name and a
// running number.
void write_gene_copies(std::ostream& os, Population const& p)
{
    my_string const stem = p.name.convert_blank_to_underline();
    int number = 0;
    for (long i = 0; i < p.phenotypes.phenotypes.count(); ++i) {
        TPhenotype const& ph = *p.phenotypes.phenotypes[i];
        for (foundation::SharedText const* copy : {&ph.alleles1, &ph.alleles2}) {
            if (copy->is_null()) continue;
            std::string const label = std::string(stem.text()) + "_" + std::to_string(++number);
            os << std::setw(30) << label << std::setw(10) << ph.count << '\t' << *copy << "\n";
        }
    }
}

}  // namespace

std::ostream& operator<<(std::ostream& os, Population const& p)
{
    bool const genotypic = p.profile.GenotypicData != 0;
    os << "\t\tSampleName=\"" << p.name << "\"\n";
    os << "\t\tSampleSize=" << model::whole_count(genotypic ? p.sampleSize / 2 : p.sampleSize) << "\n";
    os << "\t\tSampleData={" << "\n";
    os << std::fixed << std::setprecision(2) << std::right;
    if (p.phenotypes.phenotypes.count() == 0)
        write_entries(os, p);
    else if (genotypic)
        write_individuals(os, p);
    else
        write_gene_copies(os, p);
    os << "\t\t}" << "\n";
    return os;
}
