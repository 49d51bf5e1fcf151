#include "model/haplo_def.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/text_input.h"

namespace {

constexpr int invalid_rflp = 25;       // "invalid RFLP data"
constexpr int invalid_dna = 26;        // "invalid DNA data"
constexpr int invalid_microsat = 27;   // "invalid MICROSAT data"
constexpr int too_long_content = 209;  // "Attempting to read a too long string "

char const* const read_origin = "HaploDef::read_data()";

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit_up_to(char c, char last) { return c >= '0' && c <= last; }

// The data types whose contents are checked character by character.
bool is_checked(TDataType type) { return type == DNA || type == RFLP || type == MICROSAT; }

int invalid_code(TDataType type)
{
    return type == DNA ? invalid_dna : type == RFLP ? invalid_rflp : invalid_microsat;
}

// True when c may stand in a content of the checked data type.
bool in_character_set(TDataType type, char c, ProfileSettings const& profile)
{
    char const separator = ProfileSettings::LocusSeparator;
    if ((separator != '\0' && c == separator) || c == profile.MissingData) return true;
    switch (type) {
    case DNA: return is_letter(c) || c == '-' || is_digit_up_to(c, '3');
    case RFLP: return c == '0' || c == '1' || c == '-';
    default: return is_digit_up_to(c, '9');   // MICROSAT
    }
}

// True when every character of text is one the check takes into the
// content (of the type's set, not NUL): no dropped blank, comment or line
// end, so that the content is the text itself, trailing blanks aside.
bool taken_as_it_is(ProfileSettings const& profile, my_string const& text)
{
    std::array<bool, 256> const taken = kept_characters(profile);
    bool all = true;
    for (int p = 0; p < text.length(); ++p) all &= taken[static_cast<unsigned char>(text.text()[p])];
    return all;
}

// Removes the trailing blanks and tabs of a content that ends with a blank.
void trim_trailing_blanks(my_string& content)
{
    int n = content.length();
    if (n == 0 || content.text()[n - 1] != ' ') return;
    while (n > 0 && (content.text()[n - 1] == ' ' || content.text()[n - 1] == '\t')) --n;
    content.set_length(n);
}

// The character-by-character check of a DNA, RFLP or MICROSAT content.
// Characters of the type's set are taken until a '#' starts a comment;
// blanks are dropped; characters after the '#' are still checked. The
// characters taken are gathered apart and given to the content once, when
// the scan ends, whatever its outcome: a refused content keeps what was
// taken before the refusal.
class ContentScan {
public:
    enum Outcome { more, line_end, refused };

    ContentScan(TDataType type, ProfileSettings const& profile, my_string& content)
        : type_(type), profile_(profile), content_(content)
    {
        content_ = "";
    }

    ContentScan(ContentScan const&) = delete;
    ContentScan& operator=(ContentScan const&) = delete;

    ~ContentScan()
    {
        if (!stored_) store();
    }

    void reserve(std::size_t n) { taken_.reserve(n); }

    Outcome take(char c)
    {
        if (in_character_set(type_, c, profile_)) {
            if (!in_comment_ && c != '\0') taken_ += c;
            return more;
        }
        if (c == ' ') return more;
        if (c == '\n') return line_end;
        if (c == '#') {
            in_comment_ = true;
            return more;
        }
        E.error(ERROR, read_origin, invalid_code(type_));
        return refused;
    }

    // The result of a scan that reached the end of its line or text. The
    // trailing blanks go first, so that a content made only of blank
    // separators counts as empty.
    int finish()
    {
        store();
        trim_trailing_blanks(content_);
        return content_.is_null() ? 0 : 1;
    }

private:
    // The content holds whatever was taken, a genome as a short sequence
    // (taken_ holds no NUL: take() drops it), up to the longest text a
    // string can count: what is taken beyond it is dropped, reported.
    void store()
    {
        if (taken_.size() > my_string::longest_line) {
            taken_.resize(my_string::longest_line);
            E.error(WARNING, read_origin, too_long_content);
        }
        content_.set_length(0);
        content_.reserve(static_cast<int>(taken_.size()));
        std::copy(taken_.begin(), taken_.end(), content_.text());
        content_.set_length(static_cast<int>(taken_.size()));
        stored_ = true;
    }

    TDataType type_;
    ProfileSettings const& profile_;
    my_string& content_;
    std::string taken_;
    bool in_comment_ = false;
    bool stored_ = false;
};

}  // namespace

HaploDef::HaploDef() = default;

HaploDef::HaploDef(HaploDef const& other) : HaploDef()
{
    *this = other;
}

HaploDef& HaploDef::operator=(HaploDef const& other)
{
    if (&other == this) return *this;
    id = other.id;
    matrixRow = other.matrixRow;
    content = other.content;
    totalCount = other.totalCount;
    alleles = other.alleles;
    alleles.rebind(&content);
    return *this;
}

bool HaploDef::operator==(HaploDef const& other) const
{
    return std::strcmp(id.text(), other.id.text()) == 0;
}

std::array<bool, 256> kept_characters(ProfileSettings const& profile)
{
    TDataType const type = ProfileSettings::DataType;
    std::array<bool, 256> kept;
    for (int c = 0; c < 256; ++c)
        kept[static_cast<std::size_t>(c)] =
            !is_checked(type) || (c != 0 && in_character_set(type, static_cast<char>(c), profile));
    return kept;
}

int HaploDef::read_data(my_string& text, ProfileSettings& profile)
{
    return read_text(text, profile, false, false);
}

int HaploDef::read_data(my_string&& text, ProfileSettings& profile)
{
    return read_text(text, profile, true, false);
}

int HaploDef::read_kept_data(my_string&& text, ProfileSettings& profile)
{
    return read_text(text, profile, true, true);
}

int HaploDef::read_text(my_string& text, ProfileSettings& profile, bool take_storage, bool known_kept)
{
    TDataType const type = ProfileSettings::DataType;
    if (type == FREQUENCY) {
        content = "";
        return 1;
    }
    // A long sequence is stored once: its text's storage becomes the
    // content when the caller gives the text up.
    auto keep_text = [&] {
        if (take_storage)
            content.swap(text);
        else
            content = text;
        trim_trailing_blanks(content.edit());
    };
    if (!is_checked(type)) {   // STANDARD: taken as it is
        keep_text();
        return 1;
    }
    if (known_kept || taken_as_it_is(profile, text)) {   // what the scan would keep, at once
        keep_text();
        return content.is_null() ? 0 : 1;
    }
    ContentScan scan(type, profile, content.edit());
    scan.reserve(static_cast<std::size_t>(text.length()));   // the content is at most the text
    for (int p = 0; p < text.length(); ++p) {
        ContentScan::Outcome const outcome = scan.take(text.text()[p]);
        if (outcome == ContentScan::refused) return 0;
        if (outcome == ContentScan::line_end) break;
    }
    return scan.finish();
}

int HaploDef::read_data(std::istream& in, ProfileSettings& profile)
{
    TDataType const type = ProfileSettings::DataType;
    if (type == FREQUENCY) {
        content = "";
        skip_comments(in);
        return 1;
    }
    char c;
    if (!is_checked(type)) {   // STANDARD: the rest of the line
        content = "";
        my_string& line = content.edit();
        while (in.get(c) && c != '\n') line += c;
        if (!in) return 0;
        trim_trailing_blanks(line);
        return 1;
    }
    ContentScan scan(type, profile, content.edit());
    for (;;) {
        if (!in.get(c)) {
            if (type == MICROSAT) E.error(ERROR, read_origin, invalid_microsat);
            return 0;
        }
        ContentScan::Outcome const outcome = scan.take(c);
        if (outcome == ContentScan::refused) return 0;
        if (outcome == ContentScan::line_end) return scan.finish();
    }
}

void HaploDef::build_haplovect(TAlleleDB* db, char const& separator, int k, double w)
{
    if (separator == '\0') {
        alleles.Flush();
        HaploDef* const self[] = {this};
        build_character_vectors(self, *db, w);
        return;
    }
    // Enters one allele at locus i and appends the stored allele. A locus
    // index past the database's loci makes it append one locus, at the end.
    // The alleles are kept coded, as positions within their loci (a panel
    // of SNPs holds one byte a locus instead of a pointer), as long as each
    // stands at the locus of its own position.
    HaploAlleles built;
    auto enter = [&](int i, auto const& allele) {
        long const locus = i < db->loci.count() ? i : db->loci.count();
        int const position = db->InsertAllPos(i, allele, w, k);
        if (built.code_width() != 0 && locus == built.count())
            built.add_position(static_cast<std::uint32_t>(position));
        else
            built.Add(db->loci[locus]->alleles[position]);
    };

    char const* const text = content.text();
    int const length = content.length();
    built.code_over(db, db->loci.count());
    my_string piece;
    int locus = 0;
    for (int start = 0; start < length;) {
        int end = start;
        while (end < length && text[end] != separator) ++end;
        if (end > start) {
            piece = whole_text({text + start, static_cast<std::size_t>(end - start)});
            enter(locus++, piece);
        }
        start = end + 1;
    }
    // Codes already held for these very alleles (those of the gene copy
    // the definition was made of) are kept, and shared with it.
    bool const same_codes = built.code_width() != 0 && built.code_width() == alleles.code_width() && built == alleles;
    if (!same_codes) alleles = std::move(built);
}

void build_character_vectors(std::span<HaploDef* const> defs, TAlleleDB& db, double w)
{
    std::vector<std::string_view> texts;
    texts.reserve(defs.size());
    for (HaploDef const* def : defs)
        texts.emplace_back(def->content.text(), static_cast<std::size_t>(def->content.length()));
    db.enter_characters(texts, w);
    // Locus p received character p (each text appends at most the next
    // locus), and the allele found or created there is the first of the
    // locus beginning with that character: the derived form gives it back
    // from the content.
    for (HaploDef* def : defs) def->alleles.derive(&db, &def->content, def->content.length());
}

int HaploDef::hasSameAllelicContent(HaploDef const& other) const
{
    if (other.alleles.count() < alleles.count()) return 0;
    for (long k = 0; k < alleles.count(); ++k)
        if (alleles[k] != other.alleles[k]) return 0;
    return 1;
}

std::ostream& operator<<(std::ostream& os, HaploDef& h)
{
    if (h.content.is_null()) return os << ' ' << h.id;
    return os << h.id << '\t' << h.content;
}
