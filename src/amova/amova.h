// Amova: the analysis of molecular variance of a genetic structure.
//
// The AMOVA driver of a project (Project::AMOVA) constructs one object per
// analysis; the construction carries out the whole analysis (the design
// chosen by the structure and the settings, the pairwise comparisons of
// samples and their permutation tests) and writes its results into the
// result document, and the driver destroys the object afterwards. When the
// analysis cannot go on, the construction throws AmovaFatalError after its
// own report, which only the driver catches.
//
// The analysis itself is not available yet: the construction says so in
// the log and gives up, so that no caller takes the missing results for a
// completed analysis.
#pragma once

#include "amova/amova_results.h"

class DistMat;
class Haplo_DB;
class Mantel;
class Samples;
class Structure;
class TAlleleDB;
class settings;

class Amova {
public:
    // Thrown by the construction when the analysis cannot go on.
    struct AmovaFatalError {};

    // Runs the analysis of structure over samples with the distances of
    // matrix between the definitions of list. printFlag 1 writes the results
    // into the result document; labelFlag marks a locus-by-locus analysis;
    // results, when given, receives the outcome.
    Amova(settings& run, Structure& structure, Samples& samples, DistMat& matrix, Haplo_DB& list,
          TAlleleDB& alleles, Mantel& mantel, int printFlag, int labelFlag, amova_results* results);
    ~Amova() = default;
    Amova(Amova const&) = delete;
    Amova& operator=(Amova const&) = delete;
};
