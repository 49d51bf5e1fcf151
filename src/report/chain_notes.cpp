/*
 * Words the two warnings about an unresolved P value. Neither function checks that its case
 * applies: the caller chooses by its own counts. Each returns a single line without a final stop
 * or line break.
 */
#include "report/chain_notes.h"

#include <sstream>

namespace chain_notes {

std::string no_table_visited(std::int64_t steps, char const* steps_key)
{
    std::ostringstream note;
    note << "no table at most as probable as the observed one was visited in the " << steps
         << " steps: P reads 0 with an s.d. of 0, which is no precision and no bound (a chain that mixes slowly"
            " misses such tables even where P is many times 1/"
         << steps << "); a longer chain (" << steps_key << ") resolves it";
    return note.str();
}

std::string every_table_visited(std::int64_t steps, char const* steps_key)
{
    // The closing exception is needed because, when the observed table is itself the most
    // probable, every table counts at any chain length.
    std::ostringstream note;
    note << "every table visited in the " << steps
         << " steps was at most as probable as the observed one, so P is 1 as far as this chain resolves"
            " and its s.d. of 0 is no precision; a longer chain ("
         << steps_key << ") resolves it, unless no table is more probable than the observed one, where P is exactly 1";
    return note.str();
}

}  // namespace chain_notes
