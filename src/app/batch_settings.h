// The settings of one batch: the text of the settings file, read once, from
// which every project reads its settings, so that a file another run
// rewrites meanwhile changes nothing; and the copy of the command line's
// settings to the default settings file. Owns that text and why it could
// not be read; touches the settings file it reads, "tav_run.tvs" it
// writes, the log (a complaint) and standard error.
#pragma once

#include <optional>

#include "app/batch_driver.h"
#include "config/settings.h"
#include "foundation/file_helpers.h"
#include "foundation/my_string.h"

// The default settings file of the working directory.
inline constexpr char default_settings_name[] = "tav_run.tvs";

class BatchSettings {
public:
    // Reads the settings file set_file, opened once by the name path
    // (set_file itself unless said).
    void take_file(my_string const& path = set_file);
    // Takes the text the entry point read from the command line's file.
    void take_text(SettingsText const& text) { text_ = text; }
    // True when the settings file set_file could be read; otherwise logs
    // the complaint with the path and says on standard error why it was not
    // read: not found, what else stood at its name, or the error of its
    // open or read (a file that is there is never said not to be found).
    bool found(char const* complaint) const;
    // The text read; empty when none was.
    SettingsText text() const { return text_ ? *text_ : SettingsText{}; }

private:
    // None when set_file could not be read.
    std::optional<SettingsText> text_;
    // Why the settings file could not be read: what stood at its name when
    // it was opened, and the system's error of the failed open or read.
    InputKind kind_ = InputKind::regular;
    int error_ = 0;
};

// Copies the settings file of the command line to the default settings
// file, once (given then names it no more). False, said on standard error,
// when the copy cannot be written.
bool record_settings(CommandLineInput& given);
