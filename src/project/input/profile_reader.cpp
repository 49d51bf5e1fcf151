/*
 * Turns the identifier = value entries of a profile into settings. get_profile_settings finds the
 * section and walks its identifiers; read_profile_id_content looks each one up in key_readers and
 * lets the reader found there take the value from the stream. The reader's result steers the walk:
 * 1 goes on, even when a warning replaced a bad value by a default, and 0 ends it. The data type
 * and the locus separator go to static members of ProfileSettings, so they are shared by all
 * profile objects, while the other settings belong to the profile passed in.
 */
#include "project/input/profile_reader.h"

#include <cstring>
#include <limits>
#include <memory>

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/text_input.h"

namespace project {

namespace {

// Message codes of the profile readers.
constexpr int missing_genotypic_data = 73;
constexpr int invalid_genotypic_data = 74;
constexpr int invalid_data_type = 75;
constexpr int missing_loci_labels = 76;
constexpr int missing_used_hapl_list = 77;
constexpr int missing_missing_data = 78;
constexpr int missing_locus_listing = 79;
constexpr int invalid_locus_listing = 80;
constexpr int invalid_nb_loci = 81;
constexpr int invalid_locus_separator = 82;
constexpr int missing_individual_level = 83;
constexpr int invalid_individual_level = 84;
constexpr int missing_interleave = 85;
constexpr int invalid_interleave = 86;
// Serves both a missing and an unknown word, where the locus listing has a code for each.
constexpr int invalid_frequency = 87;
constexpr int missing_gametic_phase = 88;
constexpr int invalid_gametic_phase = 89;
constexpr int invalid_recessive_allele = 90;
constexpr int invalid_frequency_threshold = 91;
constexpr int invalid_epsilon = 92;
constexpr int unreadable_title = 93;
constexpr int missing_nb_samples = 94;
constexpr int invalid_nb_samples = 95;
constexpr int missing_nb_groups = 96;
constexpr int invalid_nb_groups = 97;
constexpr int invalid_profile_keyword = 98;

constexpr int most_loci = 10;
constexpr int most_groups = 1000;
constexpr double frequency_threshold_fallback = 1e-5;
constexpr double epsilon_fallback = 1e-7;

char const* const content_origin = "ProfileSettings::read_profile_id_content()";

// The comparison is exact in case. Readers that accept either case therefore convert the word to
// upper case first, and the identifiers in key_readers are matched just as they are written there.
bool same(my_string const& a, char const* b) { return std::strcmp(a.text(), b) == 0; }

// Works on its own copy, so the caller can test a value without regard to case and still store it
// as the user wrote it.
my_string upper(my_string text)
{
    text.Upper();
    return text;
}

// The stream's integer extraction after the '='; false when it fails.
bool read_int(std::ifstream& ifs, int& value)
{
    // A failed extraction stores 0, so it goes to a local and value keeps what it had. The stream
    // stays in its failed state, which is why each reader built on read_int returns 0 in that case
    // instead of going on with a default.
    int read = 0;
    ifs >> read;
    if (ifs.fail()) return false;
    value = read;
    return true;
}

// One blank-delimited word after the '=' (empty at the line end).
my_string read_plain_word(std::ifstream& ifs)
{
    my_string word;
    ifs >> word;
    return word;
}

// Stores a 0-or-1 value; another value stores fallback after WARNING
// invalid. The reading goes on in both cases.
int store_flag(int value, int& field, int fallback, char const* origin, int invalid)
{
    if (value == 0 || value == 1) {
        field = value;
        return 1;
    }
    field = fallback;
    E.error(WARNING, origin, invalid);
    return 1;
}

int read_Title(std::ifstream& ifs, ProfileSettings& profile)
{
    my_string title;
    if (!get_qstring(ifs, title)) {
        E.error(ERROR, content_origin, unreadable_title);
        return 0;
    }
    // Stored only after a successful read, so a failure leaves the previous title in place.
    profile.Title = title;
    return 1;
}

int read_NbSamples(std::ifstream& ifs, ProfileSettings& profile)
{
    int value = 0;
    if (!read_int(ifs, value)) {
        E.error(ERROR, content_origin, missing_nb_samples);
        return 0;
    }
    // Zero is accepted here; only a negative number is refused.
    if (value < 0) {
        E.error(ERROR, content_origin, invalid_nb_samples);
        return 0;
    }
    profile.NbSamples = value;
    return 1;
}

int read_NbGroups(std::ifstream& ifs, ProfileSettings& profile)
{
    int value = 0;
    if (!read_int(ifs, value)) {
        E.error(ERROR, content_origin, missing_nb_groups);
        return 0;
    }
    // The range is 1 to 1000, both included. The "nbgroups" of a structure section does not come
    // here: Structure handles that key itself, and accepts 0.
    if (value < 1 || value > most_groups) {
        E.error(ERROR, content_origin, invalid_nb_groups);
        return 0;
    }
    profile.NbGroups = value;
    return 1;
}

int read_DataType(std::ifstream& ifs, ProfileSettings&)
{
    // Indexed by the value of the enumerator, so the words must stand in the order of TDataType
    // from DNA to FREQUENCY. A type added to the enumeration within that range needs its word at
    // the same place.
    static char const* const names[] = {"DNA", "RFLP", "MICROSAT", "STANDARD", "FREQUENCY"};
    my_string word;
    if (get_qstring(ifs, word)) {
        word.Upper();
        for (int type = DNA; type <= FREQUENCY; ++type)
            if (same(word, names[type])) {
                ProfileSettings::DataType = static_cast<TDataType>(type);
                return 1;
            }
    }
    // Reached both when no value could be read and when the word is none of the names. The type
    // set by an earlier entry is replaced too, and the walk goes on.
    ProfileSettings::DataType = DataTypeDefault;
    E.error(WARNING, "ProfileSettings::read_DataType()", invalid_data_type);
    return 1;
}

int read_GenotypicData(std::ifstream& ifs, ProfileSettings& profile)
{
    char const* const origin = "ProfileSettings::read_GenotypicData()";
    int value = 0;
    if (!read_int(ifs, value)) {   // the flag is left as it was
        E.error(WARNING, origin, missing_genotypic_data);
        // Ends the walk although the message is only a warning. A number that can be read but is
        // not a flag, such as 2, takes the other path: store_flag puts in the default and returns
        // 1.
        return 0;
    }
    return store_flag(value, profile.GenotypicData, GenotypicDataDefault, origin, invalid_genotypic_data);
}

int read_GameticPhase(std::ifstream& ifs, ProfileSettings& profile)
{
    char const* const origin = "ProfileSettings::read_GameticPhase()";
    int value = 0;
    if (!read_int(ifs, value)) {
        // The default replaces the old value before the walk ends, whereas the genotypic flag and
        // the individual level keep theirs when no number can be read.
        profile.GameticPhase = GameticPhaseDefault;
        E.error(WARNING, origin, missing_gametic_phase);
        return 0;
    }
    return store_flag(value, profile.GameticPhase, GameticPhaseDefault, origin, invalid_gametic_phase);
}

int read_IndividualLevel(std::ifstream& ifs, ProfileSettings& profile)
{
    char const* const origin = "ProfileSettings::read_IndividualLevel()";
    int value = 0;
    if (!read_int(ifs, value)) {   // the level is left as it was
        E.error(ERROR, origin, missing_individual_level);
        return 0;
    }
    return store_flag(value, profile.IndividualLevel, IndividualLevelDefault, origin, invalid_individual_level);
}

int read_Interleave(std::ifstream& ifs, ProfileSettings& profile)
{
    char const* const origin = "ProfileSettings::read_Interleave()";
    int value = 0;
    if (!read_int(ifs, value)) {
        // Handled like the gametic phase: the default is stored even though 0 is returned.
        profile.Interleave = InterleaveDefault;
        E.error(WARNING, origin, missing_interleave);
        return 0;
    }
    return store_flag(value, profile.Interleave, InterleaveDefault, origin, invalid_interleave);
}

// A new number of loci makes the old labels, sized for the old number,
// unusable: they go, so that the labels always match NbLoci.
void set_nb_loci(ProfileSettings& profile, int n)
{
    // Repeating the same number keeps labels already read. Going from 3 loci to 5 with the old
    // array in place would let a loop over NbLoci run past its third label.
    if (n != profile.NbLoci) profile.LociLabels.reset();
    profile.NbLoci = n;
}

int read_NbLoci(std::ifstream& ifs, ProfileSettings& profile)
{
    int value = 0;
    // An unreadable value, a negative one and one above 10 are treated alike: 12 gives a warning
    // and NbLociDefault. The default also goes through set_nb_loci, so labels read for another
    // number are dropped here as well.
    if (!get_int(ifs, value) || value < 0 || value > most_loci) {
        set_nb_loci(profile, NbLociDefault);
        E.error(WARNING, "ProfileSettings::read_NbLoci()", invalid_nb_loci);
        return 1;
    }
    set_nb_loci(profile, value);
    return 1;
}

bool is_accepted_separator(char c)
{
    // The characters that may stand bare after the '='. Another single character has to be quoted
    // to be taken: a bare - fails this test and, being one character long, goes straight to the
    // default.
    return c == ' ' || c == ',' || c == '/' || c == ':' || c == ';' || c == '|';
}

int read_LocusSeparator(std::ifstream& ifs, ProfileSettings&)
{
    my_string token = read_plain_word(ifs);
    if (token.length() == 1 && is_accepted_separator(token.text()[0])) {
        ProfileSettings::LocusSeparator = token.text()[0];
        return 1;
    }
    if (token.length() > 1) {
        token.Upper();
        // The words are searched for within the token, so they are recognised with quotes around
        // them too. They must be tested before the quoted value is extracted, which is accepted
        // only when it is a single character.
        if (token.contains("TAB")) {
            ProfileSettings::LocusSeparator = '\t';
            return 1;
        }
        if (token.contains("WHITESPACE")) {
            ProfileSettings::LocusSeparator = ' ';
            return 1;
        }
        if (token.contains("NONE") || token.contains("\\0")) {
            // The null character means that there is no separator, as no_separator does in the
            // line normalisation.
            ProfileSettings::LocusSeparator = '\0';
            return 1;
        }
        my_string quoted;
        (void)getQuotedString(token, quoted, "LocusSeparator", -1);   // reports a token without quote
        quoted.remove_blanks();
        // A quoted character is not held to the list of is_accepted_separator; being exactly one
        // character is enough.
        if (quoted.length() == 1) {
            ProfileSettings::LocusSeparator = quoted.text()[0];
            return 1;
        }
    }
    // An empty token, a bare character outside the accepted list and a longer value that gave no
    // single character all end here.
    ProfileSettings::LocusSeparator = LocusSeparatorDefault;
    E.error(WARNING, "ProfileSettings::read_LocusSeparator()", invalid_locus_separator);
    return 1;
}

// Locus labels: NbLoci blank-delimited words between braces; the closing
// brace must stand apart from the last label.
int read_LociLabels(std::ifstream& ifs, ProfileSettings& profile)
{
    char const* const origin = "ProfileSettings::read_LociLabels()";
    // Dropped before reading, so labels of an earlier entry never survive a failure. The number of
    // loci must be known by now: at 0 no array is made, and a later "nbloci" with a different
    // number discards the labels read here.
    profile.LociLabels.reset();
    ifs.ignore(std::numeric_limits<std::streamsize>::max(), '{');
    if (profile.NbLoci == 0) return 1;
    profile.LociLabels = std::make_unique<my_string[]>(static_cast<std::size_t>(profile.NbLoci));
    for (int k = 0; k < profile.NbLoci; ++k) {
        my_string& label = profile.LociLabels[k];
        label.read_token(ifs);
        int const brace = label.find_first_of('}');
        // Finding the brace this early means too few labels, or a brace joined to the last one.
        // With 3 loci, "{ A B }" yields "}" as the third word, which is cut to an empty label; "{
        // A B C}" yields "C}", cut to "C". Both are errors.
        if (label.is_null() || brace >= 0) {
            if (brace >= 0) label.set_length(brace);
            E.error(ERROR, origin, missing_loci_labels);
            return 0;
        }
    }
    // Moves past the closing brace so that the walk resumes after the list. Words beyond the
    // NbLoci labels are passed over on the way: with 2 loci, "{ A B C }" stores A and B.
    ifs.ignore(std::numeric_limits<std::streamsize>::max(), '}');
    return 1;
}

int read_LocusListing(std::ifstream& ifs, ProfileSettings& profile)
{
    char const* const origin = "ProfileSettings::read_LocusListing()";
    my_string word;
    // Set before anything is read, so the missing and the unknown word both leave the default, and
    // only TABLE (0) or ONE_BY_ONE (1) changes it.
    profile.LocusListing = LocusListingDefault;
    if (!get_word(ifs, word)) {
        E.error(WARNING, origin, missing_locus_listing);
        return 1;
    }
    word.Upper();
    if (same(word, "TABLE"))
        profile.LocusListing = 0;
    else if (same(word, "ONE_BY_ONE"))
        profile.LocusListing = 1;
    else
        E.error(WARNING, origin, invalid_locus_listing);
    return 1;
}

int read_Frequency(std::ifstream& ifs, ProfileSettings& profile)
{
    char const* const origin = "ProfileSettings::read_Frequency()";
    my_string word;
    // The default is stored first, as for the locus listing, but a missing word returns 0 here and
    // ends the walk. An unknown word only gives the warning.
    profile.Frequency = FrequencyDefault;
    if (!get_word(ifs, word)) {
        E.error(WARNING, origin, invalid_frequency);
        return 0;
    }
    word.Upper();
    if (same(word, "ABS"))
        profile.Frequency = 0;
    else if (same(word, "REL"))
        profile.Frequency = 1;
    else
        E.error(WARNING, origin, invalid_frequency);
    return 1;
}

int read_MissingData(std::ifstream& ifs, ProfileSettings& profile)
{
    char value = MissingDataDefault;
    if (!get_qchar(ifs, value)) {
        profile.MissingData = MissingDataDefault;
        E.error(WARNING, "ProfileSettings::read_MissingData()", missing_missing_data);
        return 1;
    }
    profile.MissingData = value;
    return 1;
}

int read_RecessiveData(std::ifstream& ifs, ProfileSettings& profile)
{
    my_string const word = read_plain_word(ifs);
    // Only these four spellings switch it on. Any other word, "Yes" and "no" included, gives 0
    // without a message.
    profile.RecessiveData = same(word, "YES") || same(word, "Y") || same(word, "yes") || same(word, "1") ? 1 : 0;
    return 1;
}

// A value that cannot be read is refused like one that holds a blank.
int read_RecessiveAllele(std::ifstream& ifs, ProfileSettings& profile)
{
    my_string value;
    if (!get_qstring(ifs, value) || value.contains(' ')) {
        profile.RecessiveAllele = RecessiveAlleleDefault;
        // Without a usable allele the recessive flag is switched off too, so this entry overrides
        // a "recessivedata" read before it. One that follows can set the flag again.
        profile.RecessiveData = 0;
        E.error(WARNING, "ProfileSettings::read_RecessiveAllele()", invalid_recessive_allele);
        return 1;
    }
    profile.RecessiveAllele = value;
    return 1;
}

// The list name, NONE, or EXTERN followed by the name of the list file,
// which is kept in ExtHaplFile.
int read_UsedHaplList(std::ifstream& ifs, ProfileSettings& profile)
{
    my_string value;
    my_string file;
    bool read = get_qstring(ifs, value);
    // Upper case serves the test only; an ordinary list name is stored as written. For "extern"
    // followed by haplos.txt, UsedHaplList becomes "EXTERN" in upper case and ExtHaplFile becomes
    // haplos.txt.
    if (read && same(upper(value), "EXTERN")) {
        read = get_qstring(ifs, file);
        value = "EXTERN";
    }
    if (!read) {
        profile.UsedHaplList = UsedHaplListDefault;
        E.error(WARNING, "    ProfileSettings::read_UsedHaplList()", missing_used_hapl_list);
        return 0;
    }
    profile.UsedHaplList = value;
    // The file name is empty unless EXTERN was given, so a plain list name leaves an earlier
    // ExtHaplFile unchanged.
    if (!file.is_null()) profile.ExtHaplFile = file;
    return 1;
}

// Reads a number with the system's converter and keeps it when it lies
// strictly between low and high, else stores fallback after a WARNING.
int read_bounded(std::ifstream& ifs, double& field, double low, double high, double fallback, char const* origin,
                 int code)
{
    double const value = my_atof(read_plain_word(ifs).text());
    // Both bounds are excluded: an epsilon of 0 or 1 is replaced by 1e-7. A value that is not a
    // number fails the comparisons and gets the fallback as well.
    if (value > low && value < high) {
        field = value;
        return 1;
    }
    field = fallback;
    E.error(WARNING, origin, code);
    // Unlike store_flag, which returns 1 after putting in a default, this ends the walk with the
    // fallback stored.
    return 0;
}

int read_freq_threshold(std::ifstream& ifs, ProfileSettings& profile)
{
    // For example, 0.05 is kept, while 0 and 1 are replaced by 1e-5.
    return read_bounded(ifs, profile.FrequencyThreshold, 1e-16, 1, frequency_threshold_fallback,
                        "ProfileSettings::read_freq_threshold()", invalid_frequency_threshold);
}

int read_eps_val(std::ifstream& ifs, ProfileSettings& profile)
{
    return read_bounded(ifs, profile.EpsilonValue, 0, 1, epsilon_fallback, "ProfileSettings::read_eps_val",
                        invalid_epsilon);
}

// Ties an identifier to the function that reads its value. The common signature is why readers
// that set only static members still take a profile, which they leave unnamed.
struct KeyReader {
    char const* id;
    int (*read)(std::ifstream&, ProfileSettings&);
};

// A new key needs only its reader and a row here; the order of the rows does not matter as long as
// the identifiers differ.
KeyReader const key_readers[] = {
    {"title", read_Title},
    {"nbsamples", read_NbSamples},
    {"nbgroups", read_NbGroups},
    {"datatype", read_DataType},
    {"genotypicdata", read_GenotypicData},
    {"gameticphase", read_GameticPhase},
    {"individuallevel", read_IndividualLevel},
    {"interleave", read_Interleave},
    {"nbloci", read_NbLoci},
    {"locusseparator", read_LocusSeparator},
    {"locilabels", read_LociLabels},
    {"locuslisting", read_LocusListing},
    {"frequency", read_Frequency},
    {"missingdata", read_MissingData},
    {"recessivedata", read_RecessiveData},
    {"recessiveallele", read_RecessiveAllele},
    {"usedhapllist", read_UsedHaplList},
    {"frequencythreshold", read_freq_threshold},
    {"epsilonvalue", read_eps_val},
};

}  // namespace

// Passes the reader's result on unchanged. Structure calls it too, for identifiers that are not
// its own, with its profile copy, so a change to a reader also affects structure sections.
int read_profile_id_content(std::ifstream& ifs, ProfileSettings& profile, my_string const& id)
{
    for (KeyReader const& key : key_readers)
        if (same(id, key.id)) return key.read(ifs, profile);
    E.error(ERROR, content_origin, invalid_profile_keyword);
    return 0;
}

// Entries are applied as they are read: when one fails, the settings stored before it stay in
// profile. When no "Profile" section is found, 0 is returned with no message from this function
// and profile is untouched.
int get_profile_settings(std::ifstream& ifs, ProfileSettings& profile)
{
    skip_comments(ifs);
    if (!position_after(ifs, "Profile", "", "")) return 0;
    skip_comments(ifs);
    my_string id;
    while (get_next_ident(ifs, id)) {
        // The identifier is tested first, so text that is not one is never looked up. The message
        // below also follows a known key whose reader returned 0, in addition to the reader's own,
        // so its code alone does not mean that the key is unknown.
        if (!is_identifier(id) || !read_profile_id_content(ifs, profile, id)) {
            E.error(ERROR, "ProfileSettings::get_profile_settings(ifstream& ifs", invalid_profile_keyword);
            return 0;
        }
    }
    return 1;
}

}  // namespace project
