/*
 * Turns the fate that decide gives into an act on the result directory, and names in a message
 * whatever is kept or could not be settled. The name is read first, then judged, and only then
 * touched. Failures are reported here before failed is returned.
 */
#include "report/copies_settling.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "report/copy_standing.h"
#include "report/names_beneath.h"
#include "report/result_dir_notice.h"

namespace copies {

Settled settle(int dir, std::string const& result_dir, Entry const& entry, Makes const& makes, Whose const& whose)
{
    std::string const path = result_dir + entry.name;
    std::string const failed = std::string("; ") + whose.if_left;
    switch (decide(entry, standing_at(dir, entry), makes)) {
    case Fate::nothing: return Settled::done;
    // Comes only while makes.known is not_yet; once the makes are known, the same file is removed
    // or set aside.
    case Fate::held: return Settled::held;
    case Fate::remove:
        // ENOENT counts as done: the file may vanish between standing_at and this call.
        if (unlinkat(dir, entry.name.c_str(), 0) == 0 || errno == ENOENT) return Settled::done;
        report_not_written("cannot remove", path.c_str(), (std::strerror(errno) + failed).c_str());
        return Settled::failed;
    case Fate::set_aside: {
        std::string const aside = staging::keep_aside(dir, entry.name);
        if (aside.empty()) {
            report_not_written("cannot keep aside", path.c_str(), (std::strerror(errno) + failed).c_str());
            return Settled::failed;
        }
        report_and_say(WARNING, path + " holds the bytes of the cleaned copy that " + whose.made_by +
                                    " made there, but not its time (a copy put there, or the copy touched): it is "
                                    "kept as " + result_dir + aside);
        return Settled::done;
    }
    // Leaves the switch for the warning below; the file stays, yet the copy counts as settled.
    case Fate::users: break;
    }
    report_and_say(WARNING, path + " is not the cleaned copy that " + whose.made_by + " made there: it is left as it is");
    return Settled::done;
}

}  // namespace copies
