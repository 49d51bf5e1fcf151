// The names of the DNA distance methods as the result document writes them
// ("Pairwise difference", "Kimura 2P", ...) and their short tags in the
// batch summary lines ("#Diff\t", "K2P\t", ...); an unknown method is the
// number of differences.
#pragma once

#include "datatypes/dna_distances.h"

namespace datatypes {

// The name of a method for the result document.
inline char const* method_name(int method)
{
    switch (method) {
    case pairwise_difference_method: return "Pairwise difference";
    case jukes_cantor_method: return "Jukes and Cantor";
    case kimura_2p_method: return "Kimura 2P";
    case proportion_method: return "Proportion of difference";
    case tajima_nei_method: return "Tajima and Nei";
    case tamura_method: return "Tamura";
    case tamura_nei_method: return "Tamura and Nei";
    default: return "DIFF";
    }
}

// The tag of a method, with its tab, for the batch summary lines.
inline char const* method_tag(int method)
{
    switch (method) {
    case jukes_cantor_method: return "JC\t";
    case kimura_2p_method: return "K2P\t";
    case proportion_method: return "%Diff\t";
    case tajima_nei_method: return "TajNei\t";
    case tamura_method: return "Tam\t";
    case tamura_nei_method: return "TamNei\t";
    default: return "#Diff\t";
    }
}

}  // namespace datatypes
