#include "popstats/pop_genetics.h"

TAlleleDB PopGenetics::globalAllelicDB{10};
