// The identifier-based reader of the profile keys.
//
// The older reader of a project file (translate mode and explore mode) reads
// the "[Profile]" section as identifier = value entries, each identifier a
// whole lower-case word of the Identifiers table (foundation/text_input.h).
// The same per-key readers serve the older readers of the haplotype list,
// the samples and the genetic structure: a profile key met inside one of
// those subsections changes the profile copy that the list, sample or
// structure holds. Keys that a file omits keep the values the profile has:
// nothing is reset before reading. Every bad value is reported once here;
// the result tells the caller whether it must give up (0) or may read on.
#pragma once

#include <fstream>

#include "foundation/my_string.h"
#include "project/profile_settings.h"

namespace project {

// Reads the "[Profile]" section into profile: positions the stream after
// its header and reads entries up to the next '[' or the end of the file.
// 1 when the section was read to its end; 0 when it is missing or an entry
// is refused (ERROR 98 from "ProfileSettings::get_profile_settings(ifstream& ifs").
[[nodiscard]] int get_profile_settings(std::ifstream& ifs, ProfileSettings& profile);

// Reads the value of the profile key id (lower case), standing after its
// '=', into profile. 0 when the caller must give up, else 1 (a bad value
// that has a fallback is stored as the fallback after a WARNING).
[[nodiscard]] int read_profile_id_content(std::ifstream& ifs, ProfileSettings& profile, my_string const& id);

}  // namespace project
