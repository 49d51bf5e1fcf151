#include "foundation/file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "foundation/errors.h"
#include "foundation/file_descriptor.h"

namespace {

struct DataTypeLines {
    char const* keyword;
    char const* separator;
};

// Indexed by the data type code.
constexpr DataTypeLines data_type_lines[] = {
    {"DNA", "NONE"}, {"RFLP", "NONE"}, {"MICROSAT", "TAB"}, {"STANDARD", "TAB"}, {"FREQUENCY", "TAB"},
};
constexpr int data_type_count = sizeof data_type_lines / sizeof data_type_lines[0];

bool same_file(char const* a, char const* b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A file the user may write: the permission test of the process (which
// root passes for any file) and at least one write bit, so that a
// read-only file is kept whoever runs the program.
bool may_write(char const* path)
{
    struct stat st;
    return access(path, W_OK) == 0 && stat(path, &st) == 0 && !S_ISDIR(st.st_mode) &&
           (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The directory entry that path names: "dir/" names what a link "dir" leads
// to, the entry itself is the name without its final separators.
std::string entry_name(char const* path)
{
    std::string own = path;
    while (own.size() > 1 && own.back() == '/') own.pop_back();
    return own;
}

// The directory that a HeldDirectory holds: its name with the final '/',
// its identity, and whether its loss has been reported.
struct Held {
    std::string prefix;
    unsigned long long device = 0, inode = 0;
    HeldDirectory const* holder = nullptr;
    bool reported = false;
};
Held held;

// False, reported once, when path lies under the held directory and that
// name no longer leads to it.
bool still_in_place(char const* path)
{
    if (!held.holder || std::strncmp(path, held.prefix.c_str(), held.prefix.size()) != 0) return true;
    struct stat st;
    if (lstat(entry_name(held.prefix.c_str()).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_dev == held.device && st.st_ino == held.inode)
        return true;
    if (!held.reported)
        report_not_written("cannot write", path,
                           "the result directory was moved or replaced while the run went on: nothing more is "
                           "written there");
    held.reported = true;
    return false;
}

}  // namespace

int MY_CreateDirectory(char const* path)
{
    mkdir(path, 0755);
    return 1;
}

int MY_DeleteFile(char const* path)
{
    if (may_write(path)) unlink(path);
    return 1;
}

bool remove_link(char const* path)
{
    std::string const own = entry_name(path);
    struct stat st;
    if (lstat(own.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    return unlink(own.c_str()) == 0;
}

InputKind input_kind(char const* path)
{
    FileDescriptor const fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.is_open()) return errno == ENOENT ? InputKind::missing : InputKind::unreadable;
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0) return InputKind::unreadable;
    if (S_ISDIR(st.st_mode)) return InputKind::directory;
    return S_ISREG(st.st_mode) ? InputKind::regular : InputKind::not_regular;
}

std::string why_unreadable(InputKind kind)
{
    switch (kind) {
    case InputKind::regular: return "";
    case InputKind::directory: return "is a directory, not a file";
    case InputKind::not_regular: return "is not a regular file (a named pipe or a device)";
    case InputKind::missing:
    case InputKind::unreadable: break;
    }
    return std::string("cannot be read (") + std::strerror(errno) + ")";
}

void report_not_written(char const* what, char const* path, char const* reason)
{
    if (_AOS_) {
        *_AOS_ << "ERROR: " << what << ' ' << path << " (" << reason << ")" << std::endl;
        ++E.reports_in_log;   // so that the end of the run points at the log
    }
    std::cerr << "tavicore: " << what << ' ' << path << " (" << reason << ")" << std::endl;
}

bool prepare_for_writing(char const* path)
{
    if (!still_in_place(path)) return false;
    remove_link(path);
    return true;
}

bool make_own_directory(char const* path)
{
    if (!prepare_for_writing(path)) return false;
    errno = 0;
    if (mkdir(path, 0755) == 0) return true;
    int const error = errno;
    struct stat st;
    if (error == EEXIST && lstat(entry_name(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    report_not_written("cannot make the directory", path, std::strerror(error));
    return false;
}

void HeldDirectory::hold(char const* path, int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    held = {path, st.st_dev, st.st_ino, this, false};
}

HeldDirectory::~HeldDirectory()
{
    if (held.holder == this) held = {};
}

bool MY_CopyFile(char const* target, char const* source)
{
    std::ifstream in(source);
    if (!in) return false;
    // Opening the target truncates it: never when it is the source itself.
    if (same_file(target, source)) return false;
    std::ofstream out(target, std::ios::trunc);
    if (!out) return false;
    // The read that meets the end of the source still writes a newline, so
    // the copy ends with one empty line more than the source; stored files
    // have always been written this way.
    std::string line;
    while (in) {
        line.clear();   // a read that meets the end leaves the string as it was
        std::getline(in, line);
        out << line << '\n';
    }
    out.flush();
    return static_cast<bool>(out);
}

void convert_to_slash(char* text)
{
    if (!text) return;
    for (; *text; ++text)
        if (*text == '\\') *text = '/';
}

bool detectFullPathInFileName(my_string const& name) { return name.text()[0] == '/'; }

void write_Tavimoro_header_gibbs(my_string title, int const& numSamples, int const& data_type,
                                 std::ostream& os)
{
    os << "\n[Profile]\n"
       << "\tTitle=\"" << title << "\"\n"
       << "\tNbSamples=" << numSamples << "\n"
       << "\tGenotypicData=1\n"
       << "\tGameticPhase=1\n"
       << "\tRecessiveData=0\n";
    // An unknown code writes neither line: the reader then takes its default.
    if (data_type >= 0 && data_type < data_type_count) {
        DataTypeLines const& lines = data_type_lines[data_type];
        os << "\tDataType=" << lines.keyword << "\n"
           << "\tLocusSeparator=" << lines.separator << "\n";
    }
    os << "\tMissingData='?'\n"
       << "\n[Data]\n"
       << "\t[[Samples]]\n\n";
}

void write_Tavimoro_sample_header_gibbs(my_string const& name, int const& size, std::ostream& os)
{
    os << "\t\tSampleName=\"" << name << "\"\n"
       << "\t\tSampleSize=" << size << "\n"
       << "\t\tSampleData= {\n";
}

void write_Tavimoro_sample_footer_gibbs(std::ostream& os) { os << "\n\t\t}\n" << std::flush; }
