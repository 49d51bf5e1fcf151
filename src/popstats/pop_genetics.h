// PopGenetics: the statistics layer of a population sample.
//
// It derives from Population, the sample as read from the project, and is
// the base of the four data-type classes that the sample collection holds.
// For now it holds only the program-wide allele database shared by the
// statistics of all samples: the batch driver empties it at the start of a
// batch. The layer's statistics, which fill the database, are built on this
// class when they arrive.
#pragma once

#include "model/allele_db.h"
#include "project/population.h"

class PopGenetics : public Population {
public:
    static TAlleleDB globalAllelicDB;   // alleles entered by the statistics of every sample

    // An empty sample.
    PopGenetics() = default;
    // The statistics object of a read sample: a copy of its data, name,
    // number, profile and group mark.
    explicit PopGenetics(Population const& sample) : Population(sample) {}
};
