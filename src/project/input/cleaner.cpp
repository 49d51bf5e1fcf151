/*
 * Runs the copying as a queue: execute puts the project file in as entry 0, and rewriting its
 * lines adds each external file they name, which the same loop then reaches. The parallel arrays
 * sourceFiles, copyFiles and kinds share one index per file, so every addition must extend all
 * three. Text goes from a LineFile through the line normaliser into a CopyWriter, and keep_copy
 * gives the finished copy its name. A failure sets copyFailed, which ends the loop, so a caller
 * has to ask copies_whole after execute before it reads the copies.
 */
#include "project/input/cleaner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/source_lines.h"
#include "foundation/text_lines.h"
#include "project/input/copy_naming.h"
#include "project/input/line_normalisation.h"

namespace {

// Writes its arguments in order as one line and flushes it. While _AOS_ is null the message is
// dropped, so what the user must see also goes to standard error, as refuse does.
template <class... Parts>
void log_line(Parts const&... parts)
{
    if (_AOS_) (*_AOS_ << ... << parts) << std::endl;
}

}  // namespace

cleaner::cleaner() : sourceFiles(5, 5), copyFiles(5, 5), kinds(5, 5) {}

// Multiplying the inode keeps swapped pairs apart: inode 2 on device 5 gives 2000006 ^ 5 =
// 2000003, while inode 5 on device 2 gives 5000015 ^ 2 = 5000013. Equality still decides when two
// keys collide.
std::size_t cleaner::FileKeyHash::operator()(FileKey const& key) const
{
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(key.inode) * 1000003u ^
                                           static_cast<unsigned long long>(key.device));
}

// Withdraws the line records of the entries that still have a copy path; give_up_copy has already
// withdrawn the record of an entry it emptied.
cleaner::~cleaner()
{
    for (long k = 0; k < copyFiles.count(); ++k)
        if (!copyFiles[k].is_null()) source_lines::forget_copy(copyFiles[k].text());
}

// Entry 0 has to be the project: get_clean_proj reads index 0, and clean_proj_file sets the
// directories that every external entry is resolved against. The project is noted as a source
// before any copying, so is_a_source can recognise it.
int cleaner::execute(char, char const* path)
{
    projectPath = path;
    separator = project::project_separator(path);
    sourceFiles.Add(projectPath);
    kinds.Add(0);
    note_source(path);
    // Files registered while the project is copied join the list and are
    // copied after it.
    for (int k = 0; k < sourceFiles.count() && !copyFailed; ++k) {
        // The count is read again on each pass, because clean_proj_file lengthens the arrays while
        // the loop runs.
        if (kinds[k] == 0)
            clean_proj_file(k);
        else
            clean_haplo_file(k);
    }
    return 1;
}

// Sets up the directories and the record of copies, then writes the project copy. For "d/p.x" the
// result directory is "d/p.res/", projectDir is "d/" and the copy is "d/p.res/p.x". Each early
// return follows a report that has also set copyFailed.
bool cleaner::clean_proj_file(int const& k)
{
    my_string const path = sourceFiles[k];
    LineFile in(path.text());
    if (!in) {
        refuse_unopened("project file", path.text(), in.kind());
        return false;
    }
    resultDir = path;
    resultDir.remove_extension();
    resultDir += ".res/";
    projectDir = path;
    projectDir.remove_extension();
    projectDir.extract_path();
    MY_CreateDirectory(resultDir.text());

    my_string name = path;
    name.rm_path();
    my_string const copy = resultDir + name;
    copyFiles.Add("");   // no copy until it is written: nothing to delete
    std::string refusal = open_result_dir();
    if (!refusal.empty()) {
        log_line("\tThe result directory ", resultDir, refusal, "; nothing was run");
        return false;
    }
    my_string stem = name;
    stem.remove_extension();
    // Needs the descriptor from open_result_dir, and has to come before copy_place_refusal, which
    // asks copies_ what it holds.
    if (std::string const failure = copies_.open(resultDirFd, resultDir.text(), stem.text()); !failure.empty()) {
        refuse(failure);
        return false;
    }
    if (refusal = copy_place_refusal(copy); !refusal.empty()) {
        refuse(refusal);
        return false;
    }
    // The path is entered only once nothing refuses it, so get_clean_proj stays null after a
    // refusal. It must be in place before begin, since give_up_copy takes the name for its report
    // from here.
    copyFiles[k] = copy;
    FileDescriptor made_copy = copies_.begin();
    if (!made_copy.is_open()) {
        give_up_copy(k, errno);
        return false;
    }
    copyNames.insert(name_in_result_dir(copy));
    // The reader's messages name the user's lines: the copy lacks the empty
    // ones.
    LineOrigins origins(path.text());
    CopyWriter writer(*this, made_copy.get(), copy, &origins);
    project_copy_lines(in, writer);
    if (!keep_copy(k, in, writer, made_copy)) return false;
    // The writer adds to origins through a pointer, so they are moved out only after the last line
    // is written and the copy has been kept.
    source_lines::register_copy(copy.text(), std::move(origins));
    return true;
}

// Prefers the descriptor already held for the run and opens its own only when there is none. The
// text returned continues a sentence that begins with the directory's path, hence the leading
// space.
std::string cleaner::open_result_dir()
{
    resultDirFd = held_directory_fd(resultDir.text());
    if (resultDirFd >= 0) return "";
    switch (ownResultDir.open(resultDir.text())) {
    case LockedResultDir::Outcome::locked:
    case LockedResultDir::Outcome::unlocked: resultDirFd = ownResultDir.fd(); return "";
    case LockedResultDir::Outcome::in_use: return " is in use by another tavicore";
    case LockedResultDir::Outcome::not_opened: break;
    }
    // Opening a link without following it fails with ELOOP or ENOTDIR: the
    // entry itself tells.
    std::string directory = resultDir.text();
    // Drops the final '/', because with it lstat would follow a link and describe the directory
    // behind it.
    directory.pop_back();
    struct stat st;
    if (lstat(directory.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return " is a symbolic link: the run writes its copies only into a result directory of its own";
    return std::string(" cannot be opened (") + std::strerror(ownResultDir.error()) + ")";
}

// Looks without following links, so a link whose target is gone still counts as something standing
// there. A name that copies_ holds is let through.
std::string cleaner::copy_place_refusal(my_string const& copy) const
{
    struct stat st;
    if (copies_.holds(name_in_result_dir(copy)) ||
        fstatat(resultDirFd, name_in_result_dir(copy), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return "";
    std::string const what = std::string(copy.text()) + " is " + kind_named(st);
    if (is_read_only(st))
        return what + ": the cleaned copy of the project would take its place, and a read-only file is kept (delete "
                      "it if it is no longer needed)";
    // The copies the project's runs recorded are gone by now, all but
    // those changed since: whatever stands here, no record vouches for it.
    std::string const unvouched =
        S_ISREG(st.st_mode) ? " that no record of the project's runs shows to be one of their copies" : "";
    return what + unvouched +
           ": the cleaned copy of the project would take its name, and it is left as it is (move it elsewhere or "
           "delete it, then run the project again)";
}

// The order matters: buffered bytes are flushed, the descriptor is closed, and only then is the
// copy placed under its name, so a write error that shows late still keeps the name from being
// given. Only bad() counts as a read error, since the end of the input sets the fail bit too.
bool cleaner::keep_copy(long k, std::istream& in, CopyWriter& writer, FileDescriptor& fd)
{
    if (in.bad()) report_unread_file(source_path(k).text(), read_error(in));
    if (in.bad() || !writer.finish() || !writer.close(fd)) {
        give_up_copy(k, 0);
        return false;
    }
    if (!copies_.place(name_in_result_dir(copyFiles[k]))) {
        give_up_copy(k, errno);
        return false;
    }
    return true;
}

// Returns a pointer into path's own buffer, valid no longer than path is. The path must begin with
// resultDir, as its length is skipped unchecked: "d/p.res/a.txt" gives "a.txt".
char const* cleaner::name_in_result_dir(my_string const& path) const
{
    return path.text() + resultDir.length();
}

int cleaner::clean_haplo_file(int const& k)
{
    if (k < 0 || k >= sourceFiles.count()) return 0;
    if (k >= copyFiles.count() || copyFiles[k].is_null()) return 0;
    LineFile in(source_path(k).text());
    if (!in) {
        // It opened for the check: the data it holds are not known.
        refuse_unopened("external file", source_path(k).text(), in.kind());
        copyFiles[k] = "";   // never written, so never deleted
        return 0;
    }
    // The copy path may lead to a file that is being read. Such an entry loses its copy path
    // without failing the run, whereas a copy that cannot be begun fails it.
    bool const to_copy = !is_a_source(copyFiles[k].text());
    FileDescriptor made_copy = to_copy ? copies_.begin() : FileDescriptor();
    if (!made_copy.is_open()) {
        if (to_copy)
            give_up_copy(k, errno);
        else
            copyFiles[k] = "";   // never written, so never deleted
        return 0;
    }
    // Every line is copied, so the copy's lines are the file's.
    source_lines::register_copy(copyFiles[k].text(), LineOrigins(source_path(k).text()));
    CopyWriter writer(*this, made_copy.get(), copyFiles[k], nullptr);
    external_copy_lines(in, writer);
    return keep_copy(k, in, writer, made_copy) ? 1 : 0;
}

void cleaner::project_copy_lines(std::istream& in, CopyWriter& sink)
{
    long userLine = 0;
    project::read_project_lines(in, line, [&] {
        ++userLine;
        std::string_view const raw = line.is_null() ? std::string_view()
                                                    : std::string_view(line.text(), static_cast<std::size_t>(line.length()));
        // The comment test looks at the raw line, because normalising strips comments and would
        // leave nothing to tell a comment line from an empty one.
        std::size_t const first = raw.find_first_not_of(" \t\r");
        if (first != std::string_view::npos && raw[first] == '#') sink.left_comment(userLine);
        project::normalise(line, separator);
        project::ExternalName ref;
        // When the external file gets no copy, the line falls through and is written like any
        // other, with the name as the user gave it.
        if (!project::external_name_on(line, ref) || !sink.external(ref, userLine)) {
            project::declare_blank_separator(line, separator);
            // The line's text up to a NUL byte, if any, as my_string writes it.
            if (line.length() > 0) sink.put_line(line.text(), userLine);
        }
        // The fail bit, not the bad bit, ends the loop, so keep_copy does not blame the user's
        // file for a failed write.
        if (!sink.good()) in.setstate(std::ios::failbit);   // no need to read further
    });
    // Line number 0 records no origin, as this last line end matches no line of the user's.
    sink.put_line("", 0);
}

void cleaner::external_copy_lines(std::istream& in, CopyWriter& sink)
{
    while (in.good() && sink.good()) {
        line.read_line(in);
        project::normalise(line, separator);
        sink.put_line(line.text(), 0);
    }
}

cleaner::CopyWriter::CopyWriter(cleaner& owner, int fd, my_string const& copy, LineOrigins* origins)
    : owner_(owner), buffer_(fd, copy.text()), out_(&buffer_), origins_(origins)
{
}

// The nth call with a positive userLine gives the origin of the nth line written, so text must
// hold no line end of its own.
void cleaner::CopyWriter::put_line(std::string_view text, long userLine)
{
    out_ << text << '\n';
    if (origins_ && userLine > 0) origins_->add(userLine);
}

void cleaner::CopyWriter::left_comment(long userLine)
{
    if (origins_) origins_->add_comment(userLine);
}

bool cleaner::CopyWriter::external(project::ExternalName const& ref, long userLine)
{
    my_string const copy = owner_.copy_for_external(ref.name, userLine);
    if (copy.is_null()) return false;
    // The line names the copy, which the reader finds in the result directory.
    put_line(owner_.line_naming(ref, owner_.name_in_result_dir(copy)), userLine);
    return true;
}

// Flushing brings out errors still hidden in the buffer; before it, good() speaks only for bytes
// already handed to the descriptor.
bool cleaner::CopyWriter::finish()
{
    out_.flush();
    return good();
}

// release hands the descriptor over so that fd does not close it a second time. EINTR is not taken
// as a lost write.
bool cleaner::CopyWriter::close(FileDescriptor& fd)
{
    // Some file systems (NFS, a quota) tell a failed write only at the close.
    if (::close(fd.release()) != 0 && errno != EINTR) buffer_.fail(errno);
    return good();
}

// The path is cleared last, because the reports and forget_copy still need it.
void cleaner::give_up_copy(long k, int error)
{
    if (error != 0) report_unwritten_file(copyFiles[k].text(), std::strerror(error));   // else the writer did
    copies_.discard();
    log_line("\tThe cleaned copy ", copyFiles[k], " could not be written whole: nothing was run");
    source_lines::forget_copy(copyFiles[k].text());
    copyFiles[k] = "";   // not this run's file any more: never deleted by it
    copyFailed = true;
}

// Looks the name up as written, so two spellings of one file become two entries with two copies.
// Returns null both for a file left to the reader and for a refusal; only the refusal sets
// copyFailed.
my_string cleaner::copy_for_external(std::string const& name_as_written, long userLine)
{
    if (auto const known = sourceIndex.find(name_as_written); known != sourceIndex.end())
        return copyFiles[known->second];
    if (!project::copyable(name_as_written, projectDir)) {
        // A missing file is left to the reader; one that is there but
        // cannot be copied, or a name of a folder, is refused.
        std::string const refusal =
            project::unreadable_external(name_as_written, projectDir, projectPath.text(), userLine);
        if (!refusal.empty()) refuse(refusal);
        return my_string();
    }
    my_string const written(name_as_written.c_str());
    std::string const base = project::base_of(name_as_written).text();
    project::CopyName const named = copy_name_for(base, external_source(written).text());
    if (!named.refusal.empty()) {
        refuse(named.refusal);
        return my_string();
    }
    my_string const copy = resultDir + my_string(named.name.c_str());
    add_external(written, copy);
    return copy;
}

// Reads errno, so it must be called straight after the failed open, before another system call can
// change it.
void cleaner::refuse_unopened(char const* what, char const* path, InputKind kind)
{
    if (kind == InputKind::missing || kind == InputKind::unreadable) {
        report_unread_file(path, errno);
        copyFailed = true;
        return;
    }
    refuse(project::unreadable_input(what, path, kind));
}

void cleaner::refuse(std::string const& what)
{
    std::string const text = what + ": nothing was run";
    log_line("\tERROR: ", text);
    std::cerr << "tavicore: " << text << std::endl;
    copyFailed = true;
}

// Reuses the shared member line, overwriting what project_copy_lines had in it; that is harmless
// only because a line replaced this way is not written again.
std::string cleaner::line_naming(project::ExternalName const& ref, std::string const& copy)
{
    line = (ref.before + copy + ref.after).c_str();
    project::declare_blank_separator(line, separator);
    return std::string(line.text(), line.length());
}

char const* cleaner::get_clean_proj() const
{
    return copyFiles.count() > 0 && !copyFiles[0].is_null() ? copyFiles[0].text() : nullptr;
}

bool cleaner::copies_whole() const
{
    return !copyFailed;
}

char const* cleaner::get_proj_dir() const
{
    return resultDir.text();
}

// The index is taken from the count before the name is added, which makes it the new entry's own
// position.
void cleaner::add_external(my_string const& name, my_string const& copy)
{
    sourceIndex.emplace(name.text(), sourceFiles.count());
    copyNames.insert(name_in_result_dir(copy));
    sourceFiles.Add(name);
    copyFiles.Add(copy);
    kinds.Add(1);
    note_source(external_source(name).text());
}

// Follows links, as is_a_source does, so a link and its target count as one file. A path that stat
// cannot reach is not noted.
void cleaner::note_source(char const* path)
{
    struct stat st;
    if (stat(path, &st) == 0) sourceKeys.insert({st.st_dev, st.st_ino});
}

void cleaner::rm_clean_files()
{
    static_cast<void>(copies_.remove());   // a copy that stays is named
}

my_string cleaner::source_path(long k) const
{
    return kinds[k] == 0 ? sourceFiles[k] : external_source(sourceFiles[k]);
}

my_string cleaner::external_source(my_string const& name) const
{
    return project::external_source(projectDir, name);
}

// The number last used for a base is kept, so the search does not restart at 1. The first "a.txt"
// starts from 0 and takes number 1, its plain name; a second one from another folder goes on to 2,
// "a_2.txt", or higher if that is taken.
project::CopyName cleaner::copy_name_for(std::string const& base, std::string const& source)
{
    my_string stem = projectPath;
    stem.rm_path();
    stem.remove_extension();
    long const limit = file_name_limit(resultDir.text());
    // A file already there is not the run's: a copy would overwrite it and
    // then delete it. A stopped run's copy held there is the run's to take.
    auto const standing = [this](std::string const& name) -> char const* {
        struct stat st;
        return !copies_.holds(name) && fstatat(resultDirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                   ? kind_named(st)
                   : nullptr;
    };
    project::TakenNames const taken{resultDir.text(), stem.text(), copyNames, standing, limit};
    int& last = lastCopyNumber[base];
    project::CopyName named = project::name_copy(base, source, last, taken);
    last = named.number;
    return named;
}

bool cleaner::is_a_source(char const* path) const
{
    struct stat st;
    return stat(path, &st) == 0 && sourceKeys.contains({st.st_dev, st.st_ino});
}
