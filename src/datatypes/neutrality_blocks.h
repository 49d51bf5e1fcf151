// The neutrality tests of the per-sample sequences of DNA and RFLP samples:
// Tajima's test with its coalescent P value (task 64), the Ewens-Watterson
// tests (128), Chakraborty's test (256) and Fu's Fs test with its
// coalescent P value (16384), and the mismatch distribution with its
// expansion fits (task 4). The microsatellite and standard sequences run
// the Ewens-Watterson and Chakraborty blocks alone.
//
// The data types run the same steps and print the same values; they
// differ in their distances, their simulated samples and a few texts. A
// data type hands the blocks a NeutralitySample (its distances, its scan
// and its simulated samples) and a NeutralityTexts (what it prints
// differently); the blocks do the rest.
#pragma once

#include <ostream>

#include "popstats/pop_genetics.h"

class settings;

namespace datatypes {

// What one simulated sample gives the tests of blocks 64 and 16384.
struct SimulatedStatistics {
    double statistic = 0.0;   // D or Fs
    bool defined = true;      // false: a D without segregating site (or of n < 4), no statistic
    double thetaS = 0.0;
    double thetaPi = 0.0;
    int haplotypes = 0;
};

// The texts and variants by which the data types differ.
struct NeutralityTexts {
    char const* memoryOrigin;         // origin of a failure to fill the frequency list
    char const* tajimaSpreadOrigin;   // origin of the warning on a negative variance; null: no warning
    char const* fuSpreadOrigin;
    char const* tajimaProgress;
    char const* tajimaLog;
    char const* segregatingLabel;     // the label of S in Tajima's section
    char const* tajimaDistance;       // the distance text of Tajima's section up to its D line
    int tajimaPrecision;              // decimals of pi and D in Tajima's section
    char const* ewRefusal;
    char const* ewNoTable;            // log line when the Stirling table cannot be had
    char const* ewProgress;
    char const* chakrabortyProgress;
    char const* chakrabortyNoTable;   // log line when the Stirling table cannot be had
    char const* fuProgress;
    bool singleHaplotypeLogsNoTable;  // a single haplotype also logs the missing-table line
    bool chakrabortySingleWarning;    // Chakraborty's test on merged classes warns for one haplotype
    char const* mismatchProgress;
    char const* suddenHeading;        // the heading of the sudden-expansion fit
    char const* spatialHeading;
};

// A data-type sample seen by the neutrality blocks.
class NeutralitySample {
public:
    virtual ~NeutralitySample() = default;
    virtual PopGenetics& sample() = 0;
    // Haplotypic data or genotypic data of known gametic phase.
    virtual bool phased() const = 0;
    // The segregating sites S of the last scan, counted by the rule of the
    // distances that tajima_distances leaves behind (pi and S count the
    // same differences).
    virtual int segregating_sites() const = 0;
    virtual void check() = 0;
    virtual void scan(settings& s) = 0;
    // The distances of Tajima's test (scan first when scanned is false),
    // then the molecular diversity.
    virtual void tajima_distances(settings& s, bool scanned) = 0;
    // The distances and molecular diversity of Fu's test.
    virtual void fu_distances(settings& s) = 0;
    // The distances of the classes of haplotypes at distance 0 (number of
    // differences, unit weights), without the scan.
    virtual void class_distances(settings& s) = 0;
    // The distances of the mismatch distribution: false when the matrix
    // could not be computed (a distance refused a pair, which was reported,
    // or the stop flag ended it).
    [[nodiscard]] virtual bool mismatch_distances(settings& s) = 0;
    // The distance method of the mismatch section, with what follows it
    // before the fits when the distribution was computed.
    virtual void write_mismatch_method(std::ostream& out, bool distribution) = 0;
    // The method and gamma fields that follow the names on a mismatch
    // batch line.
    virtual void write_mismatch_tag(std::ostream& os) = 0;
    // Simulates one sample under theta and computes its statistics: D when
    // tajima, Fs otherwise.
    virtual SimulatedStatistics simulate(settings& s, double theta, bool tajima) = 0;
};

// The statistics of a simulated sample whose distances and molecular
// diversity are computed, with S its segregating sites: D when tajima, Fs
// otherwise.
SimulatedStatistics simulated_statistics(PopGenetics& simulated, int S, bool tajima);

// Blocks 128 and 256 in their order, as the task bits of s select them,
// sharing one frequency list; the data-check and scan flags are updated.
// False when the stop flag or a failure to fill the frequency list ends
// the sequence. The data types without Tajima's and Fu's tests run these
// alone.
bool ewens_watterson_and_chakraborty(NeutralitySample& sample, NeutralityTexts const& texts, settings& s,
                                     bool& dataChecked, bool& polymorphismDone);

// Blocks 64, 128, 256 and 16384 in their order, as the task bits of s
// select them; the data-check and scan flags are updated. False when the
// stop flag or a failure to fill the frequency list ends the sequence.
bool neutrality_blocks(NeutralitySample& sample, NeutralityTexts const& texts, settings& s, bool& dataChecked,
                       bool& polymorphismDone);

// The mismatch block (task 4): the refusal for unphased data, or the
// section with the distribution of the sample's distances, the observed
// moments and the sudden-expansion fit (the spatial fit gives its moments
// only), and the batch lines of the mismatch files. A distance matrix that
// could not be computed gives no distribution: the moments are N.A. (NA in
// the batch lines, the counts too) and no fit runs. The scan runs first
// when scan is set (scanned then becomes true). False when the stop flag
// ends the sequence.
bool mismatch_block(NeutralitySample& sample, NeutralityTexts const& texts, settings& s, bool scan, bool& scanned);

}  // namespace datatypes
