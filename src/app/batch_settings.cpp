/*
 * Keeps either the text of a settings file or the reason it could not be read, which found() later
 * reports. Separately, copies the command line's settings to the default file.
 */
#include "app/batch_settings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/batch_messages.h"
#include "foundation/text_lines.h"

void BatchSettings::take_file(my_string const& path)
{
    LineFile in(path.text());
    kind_ = in.kind();
    // Saved now, since the read below may change errno.
    error_ = errno;
    SettingsText text;
    if (in && read_settings_text(in, text)) {
        text_ = std::move(text);
        return;
    }
    if (in.is_open()) error_ = read_error(in);
    // Drops the text of an earlier call, so found() cannot accept another project's settings.
    text_.reset();
}

bool BatchSettings::found(char const* complaint) const
{
    if (text_) return true;
    batch::log(complaint, "\n    ", set_file, '\n');
    if (kind_ == InputKind::missing)
        batch::tell("settings file not found: ", set_file);
    else if (kind_ == InputKind::directory || kind_ == InputKind::not_regular)
        batch::tell("settings file ", set_file, " ", why_unreadable(kind_));
    else
        batch::tell("settings file ", set_file, " cannot be read (", std::strerror(error_ != 0 ? error_ : EIO), ")");
    return false;
}

bool record_settings(CommandLineInput& given)
{
    // Cleared first, so a later call returns true without copying, even after a failure.
    char const* const path = std::exchange(given.settings_path, nullptr);
    if (path == nullptr || given.settings == nullptr) return true;
    std::error_code error;
    // With no default file yet, equivalent() yields false rather than throwing, so the copy goes
    // ahead.
    if (std::string_view(path) == default_settings_name ||
        std::filesystem::equivalent(path, default_settings_name, error))
        return true;
    errno = 0;
    if (write_settings_copy(*given.settings, default_settings_name)) return true;
    batch::tell("cannot copy ", path, " to ", default_settings_name, " (", std::strerror(errno), "); nothing was run");
    return false;
}
