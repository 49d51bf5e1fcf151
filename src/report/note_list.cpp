/*
 * Builds the one-line lists of a note: pairs_of_samples() picks the lead-in by the number of pairs
 * and leaves joining and capping to capped_list().
 */
#include "report/note_list.h"

std::string capped_list(std::vector<std::string> const& items, std::size_t most_named, char const* what)
{
    // With most_named 10, 10 items are all named; 11 give 9 names and "and 2 more".
    std::size_t const named = items.size() <= most_named ? items.size() : most_named - 1;
    std::string text;
    for (std::size_t k = 0; k < named; ++k) text += (k > 0 ? ", " : "") + items[k];
    if (named < items.size()) text += ", and " + std::to_string(items.size() - named) + " more " + what;
    return text;
}

std::string pairs_of_samples(std::vector<std::string> const& pairs)
{
    if (pairs.empty()) return {};
    return (pairs.size() > 1 ? "the pairs of samples " : "samples ") + capped_list(pairs, most_pairs_named, "pairs");
}
