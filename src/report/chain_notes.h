// Notes on a P value of a Markov chain that the chain did not resolve.
//
// An exact test run as a Markov chain estimates P as the share of visited
// tables at most as probable as the observed one. When the chain visited
// none, P reads 0 and the s.d. from its batches 0; when every table it
// visited was one, P reads 1 with the same s.d. of 0. Neither 0 is a
// precision. Nor is 1 / steps a bound on a P read as 0: successive tables
// of the chain are far from independent, and a chain that mixes slowly
// misses tables holding a P many times that. The notes say what the chain
// saw; the exact tests print them beside such a value, naming the setting
// that lengthens the chain.
#pragma once

#include <cstdint>
#include <string>

namespace chain_notes {

// The note for a chain of steps steps that visited no table at most as
// probable as the observed one.
std::string no_table_visited(std::int64_t steps, char const* steps_key);

// The note for a chain of steps steps whose every visited table was at most
// as probable as the observed one.
std::string every_table_visited(std::int64_t steps, char const* steps_key);

}  // namespace chain_notes
