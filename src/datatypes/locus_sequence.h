// LocusSequence: the per-sample sequence of analyses of microsatellite and
// standard (or frequency) data.
//
// Both data types run the same blocks in the same order: standard
// diversity indices (task 1), molecular diversity (2), mismatch
// distribution (4), haplotype frequencies (8), linkage disequilibrium (16),
// Hardy-Weinberg test (32), the distance matrix alone (2048), the refusals
// of Tajima's (64) and Fu's (16384) tests, the Ewens-Watterson (128) and
// Chakraborty (256) tests, and the allele vectors of the permutations (4096
// alone). The object holds one call's state (the data-check and
// polymorphism flags) and runs the blocks; the data-type classes give what
// differs: their molecular diversity block, the way a distance matrix is
// computed (the microsatellite sample sets its distance method first) and a
// few texts. Standard data flush the result document after their lines.
#pragma once

#include <functional>
#include <ostream>

class PopGenetics;
class settings;

namespace datatypes {

class LocusSequence {
public:
    struct Variant {
        bool standard;              // standard or frequency data rather than microsatellites
        char const* dataTypeText;   // the end of the Tajima and Fu refusals
    };
    // Computes the sample's distance matrix with the given method (a method
    // of -1 keeps the sample's own); 1 when complete.
    using Distances = std::function<int(int method)>;
    // The molecular diversity block of the data type.
    using Block = std::function<void(LocusSequence&)>;

    LocusSequence(PopGenetics& sample, settings& s, Variant const& variant, Distances distances);

    // Runs the blocks that the task bits of s select, with molecularDiversity
    // as block 2.
    void run(Block const& molecularDiversity);

    // Runs check_data once per call.
    void ensure_check();
    // Runs the polymorphism scan once per call.
    void ensure_scan();
    // The end of a group of lines: "\n", and for standard data a flush.
    void line_break();

    PopGenetics& sample;
    settings& s;
    std::ostream* result;
    Variant const variant;
    Distances distances;
    bool dataChecked = false;
    bool polymorphismDone = false;

private:
    // Blocks; those returning bool give false when the stop flag ends the
    // sequence.
    bool standard_diversity();
    bool mismatch();
    // Computes the mismatch distribution of the sample's distance matrix
    // into the sample's mismatch members; false when it was refused.
    bool mismatch_distribution();
    bool haplotype_frequencies();
    void distance_matrix_only();
    void neutrality_refusals();
};

}  // namespace datatypes
