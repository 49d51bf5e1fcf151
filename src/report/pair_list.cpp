/*
 * Turns the pairs into one line of text for a note, its lead-in singular or plural by their
 * number.
 */
#include "report/pair_list.h"

std::string pairs_of_samples(std::vector<std::string> const& pairs)
{
    if (pairs.empty()) return {};
    // 11 pairs give 9 names and "and 2 more pairs".
    std::size_t const named = pairs.size() <= most_pairs_named ? pairs.size() : most_pairs_named - 1;
    std::string text = pairs.size() > 1 ? "the pairs of samples " : "samples ";
    for (std::size_t k = 0; k < named; ++k) text += (k > 0 ? ", " : "") + pairs[k];
    if (named < pairs.size()) text += ", and " + std::to_string(pairs.size() - named) + " more pairs";
    return text;
}
