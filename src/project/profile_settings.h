// ProfileSettings: the profile of a project.
//
// The profile holds the values of the "[Profile]" section of a project file:
// title, number of samples, kind of data, gametic phase, missing-data
// character, recessive allele and numeric thresholds, each reset by
// initialize to the value that holds when the file does not give it. The
// project keeps one profile; every sample, the sample collection, the
// haplotype list, the distance matrix, the Mantel object and the genetic
// structure keep a copy of their own, made by assignment. The data type and
// the locus separator are class-wide: one value for the whole process, set
// only by the readers and kept from one project of a batch to the next.
//
// The profile writer (operator<<) writes the head of a project file: the
// comment line, the "[Profile]" section and the "[Data]" header.
#pragma once

#include <memory>
#include <ostream>

#include "foundation/my_string.h"

class settings;

enum TDataType { DNA = 0, RFLP = 1, MICROSAT = 2, STANDARD = 3, FREQUENCY = 4 };

// The data type as the project file names it; nothing for another value.
inline char const* data_type_name(TDataType type)
{
    switch (type) {
    case DNA: return "DNA";
    case RFLP: return "RFLP";
    case MICROSAT: return "MICROSAT";
    case STANDARD: return "STANDARD";
    case FREQUENCY: return "FREQUENCY";
    }
    return "";
}

// Reset values of the profile and the readers' fallbacks.
inline constexpr int GenotypicDataDefault = 0;
inline constexpr int GameticPhaseDefault = 1;
inline constexpr int LocusListingDefault = 0;
inline constexpr int InterleaveDefault = 0;
inline constexpr int IndividualLevelDefault = 0;
inline constexpr int FrequencyDefault = 0;   // ABS
inline constexpr int NbLociDefault = 0;
inline constexpr char MissingDataDefault = '?';
inline constexpr char LocusSeparatorDefault = ' ';
inline constexpr TDataType DataTypeDefault = STANDARD;
extern my_string const UsedHaplListDefault;      // "NONE"
extern my_string const RecessiveAlleleDefault;   // "null"

class ProfileSettings {
public:
    static TDataType DataType;     // STANDARD at process start
    static char LocusSeparator;    // NUL (no separator) at process start

    my_string Title;
    int NbSamples;
    int NbGroups;        // groups declared by the older format
    int GenotypicData;   // 0 haplotypic, 1 genotypic
    int GameticPhase;    // 1 known, 0 unknown
    int LocusListing;    // older format: 0 TABLE, 1 ONE_BY_ONE
    int NbLoci;          // number of LociLabels
    std::unique_ptr<my_string[]> LociLabels;   // NbLoci labels, or none
    char MissingData;
    my_string DistMatLabel;   // distance matrix named by an older structure
    my_string UsedHaplList;   // "NONE", "EXTERN" or a list name
    my_string ExtHaplFile;    // list file when UsedHaplList is "EXTERN"
    int Interleave;
    int IndividualLevel;
    int Frequency;            // 0 ABS counts, 1 REL relative frequencies
    int RecessiveData;
    my_string RecessiveAllele;
    int GivenDistMat;
    double EpsilonValue;
    double FrequencyThreshold;
    settings* RunSettings;    // borrowed: the settings of the current run

    ProfileSettings();
    // A copy is made by default construction followed by assignment.
    ProfileSettings(ProfileSettings const&) = delete;

    // Copies every member, RunSettings as a pointer, and makes its own copy
    // of the labels; the class-wide values are untouched.
    ProfileSettings& operator=(ProfileSettings const& other);

    // Stores the reset values in every member but ExtHaplFile and the
    // class-wide values; releases the labels.
    void initialize();
};

// Writes the head of a project file from the profile.
std::ostream& operator<<(std::ostream& os, ProfileSettings const& profile);
