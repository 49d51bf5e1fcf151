#include "app/project_result_dir.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/batch_messages.h"
#include "foundation/file_helpers.h"

namespace {

// Why a path cannot serve as a project file; empty when it is a regular
// file that can be read.
std::string unreadable_project_reason(char const* path)
{
    switch (InputKind const kind = input_kind(path)) {
    case InputKind::regular: return "";
    case InputKind::missing: return "project file not found: ";
    case InputKind::directory: return "project path is a directory, not a file: ";
    case InputKind::not_regular:
    case InputKind::unreadable: return "project file " + why_unreadable(kind) + ": ";
    }
    return "";
}

}  // namespace

void write_error_signal(char const* working_dir)
{
    open_for_writing(my_string(my_string(working_dir) + "tav_pro.txt").text(), std::ios::trunc) << "error\n";
}

int create_log_dir(char const* working_dir, char const* project_path, my_string& result_dir, MadeResultDir& made)
{
    std::string const unreadable = unreadable_project_reason(project_path);
    if (!unreadable.empty()) {
        write_error_signal(working_dir);
        batch::tell(unreadable, project_path);
        return 0;
    }
    result_dir = project_path;
    result_dir.remove_extension();
    result_dir += ".res/";
    errno = 0;
    static_cast<void>(made.make(result_dir.text()));
    int const mkdir_error = errno;
    std::error_code ec;
    // The log, the cleaned copies and the results go into the result
    // directory: through a link they would overwrite and then delete files
    // of another directory of the user.
    std::string const own_name(result_dir.text(), static_cast<std::size_t>(result_dir.length() - 1));
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(own_name, ec))) {
        write_error_signal(working_dir);
        batch::tell("result directory ", result_dir,
                    " is a symbolic link: the run writes only into a result directory of its own; nothing was run");
        return 0;
    }
    if (!std::filesystem::is_directory(result_dir.text(), ec)) {
        write_error_signal(working_dir);
        batch::tell("result directory ", result_dir, " cannot be made: ",
                    std::filesystem::exists(std::filesystem::path(result_dir.text()).parent_path(), ec)
                        ? "a file of that name exists"
                        : std::strerror(mkdir_error));
        return 0;
    }
    return 1;
}
