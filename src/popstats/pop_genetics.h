// PopGenetics: the statistics layer of a population sample.
//
// For now it holds only the program-wide allele database shared by the
// statistics of all samples: the batch driver empties it at the start of a
// batch. The layer's statistics, which fill the database, are built on this
// class when they arrive.
#pragma once

#include "model/allele_db.h"

class PopGenetics {
public:
    static TAlleleDB globalAllelicDB;   // alleles entered by the statistics of every sample
};
