#include "project/input/cleaner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/source_lines.h"
#include "foundation/text_lines.h"

namespace {

constexpr long max_project_lines = 5000000;   // lines of a project file copied
constexpr int max_external_line = 1000;        // longer lines name no external file
constexpr char no_separator = '\0';
char const* const whitespace_declaration = "LocusSeparator=WHITESPACE";

// The project reader tests these keywords before "LOCUSSEPARATOR": a line
// holding one of them is read as that keyword's line, not as a declaration.
char const* const keywords_before_separator[] = {"TITLE", "NBSAMPLES", "DATATYPE", "GENOTYPICDATA"};

template <class... Parts>
void log_line(Parts const&... parts)
{
    if (_AOS_) (*_AOS_ << ... << parts) << std::endl;
}

bool same_text(my_string const& a, my_string const& b)
{
    return std::strcmp(a.text(), b.text()) == 0;
}

// A regular file (or a link to one) that opens for reading.
bool readable_file(char const* path)
{
    return input_kind(path) == InputKind::regular;
}

// Why the file at path, which the run was about to copy, is not a regular
// file that opens (its kind as an open found it; errno tells why one did
// not open): "<what> <path> <why>".
std::string unreadable_input(char const* what, char const* path, InputKind kind)
{
    std::string const why = kind == InputKind::regular ? "cannot be read" : why_unreadable(kind);
    return std::string(what) + " " + path + " " + why;
}

// Reads the lines of a project file into text, one at a time, and hands
// each to use: at most max_project_lines, and none after the input ends.
template <class Use>
void read_project_lines(std::istream& in, my_string& text, Use use)
{
    for (long n = 0; n < max_project_lines && in.good(); ++n) {
        text.read_line(in);
        use();
    }
}

bool counts_as_blank(char c, char separator)
{
    return c == ' ' || c == '\t' || c == '\r' || (separator != no_separator && c == separator);
}

// Normalises text in place, whatever its length: a '#' ends it, tabs,
// carriage returns and the separator count as blanks, a blank after a blank
// is dropped, and a trailing blank goes. A line is read alike whichever line
// end it had: the carriage return that a CR LF leaves in the text goes with
// the trailing blanks, on a 16,500-base sequence line as on a short one.
void normalise(my_string& text, char separator)
{
    // The characters that end a run of characters kept as they are: '#',
    // the blanks and the separator. A run is found with one lookup per
    // character and moved at once (a sequence of a project is one run).
    std::array<bool, 256> stops{};
    for (char c : {'#', ' ', '\t', '\r'}) stops[static_cast<unsigned char>(c)] = true;
    if (separator != no_separator) stops[static_cast<unsigned char>(separator)] = true;
    char* t = text.text();
    int const n = text.length();
    int w = 0;
    for (int r = 0; r < n && t[r] != '#';) {
        if (!counts_as_blank(t[r], separator)) {
            int const start = r;
            while (r < n && !stops[static_cast<unsigned char>(t[r])]) ++r;
            if (w != start) std::memmove(t + w, t + start, static_cast<std::size_t>(r - start));
            w += r - start;
            continue;
        }
        if (w == 0 || t[w - 1] != ' ') t[w++] = ' ';
        ++r;
    }
    if (w > 0 && t[w - 1] == ' ') --w;
    text.set_length(w);
}

// True when the project reader takes the line (upper-cased) as a
// LocusSeparator declaration with a value to read.
bool declares_separator(my_string const& upper)
{
    if (!upper.contains("LOCUSSEPARATOR")) return false;
    for (char const* keyword : keywords_before_separator)
        if (upper.contains(keyword)) return false;
    return upper.find_first_of('=') > 0;
}

// The value of a quoted keyword as the reader takes it: between the line's
// first two quotes (double, else single) when the value holds one, the text
// after the opening quote when it is not closed, else the text after '='.
my_string quoted_value(my_string const& text)
{
    my_string value = text.extract_after('=');
    char quote = value.contains('"') ? '"' : value.contains('\'') ? '\'' : '\0';
    if (quote == '\0') return value;
    value = text.extract_after(quote);
    int close = value.find_first_of(quote);
    if (close >= 0) value.set_length(close);
    return value;
}

// The separator that a declaration sets, read as the project reader reads
// it. NONE gives none; so does a value that is not one character, which the
// reader reports and replaces by the blank, a separator needing no change.
char declared_value(my_string const& text, my_string const& upper)
{
    if (upper.contains("TAB")) return '\t';
    if (upper.contains("WHITESPACE")) return ' ';
    if (upper.contains("NONE") || upper.contains("\\0")) return no_separator;
    my_string value = quoted_value(text);
    value.remove_blanks();
    return value.length() == 1 ? value.text()[0] : no_separator;
}

// The project's own locus separator: that of its last declaration, as the
// reader meets it in the copy (normalised, the separator itself aside);
// none when the project declares none.
char project_separator(char const* path)
{
    LineFile in(path);
    char found = no_separator;
    my_string text;
    read_project_lines(in, text, [&] {
        // Only a line naming the key matters. Normalising joins no letters,
        // so a line without the key as read has none after.
        if (text.is_null() || !containsAnyCase(text, {"LOCUSSEPARATOR"})) return;
        normalise(text, no_separator);
        if (text.is_null() || !containsAnyCase(text, {"LOCUSSEPARATOR"})) return;
        my_string upper = text;
        upper.Upper();
        if (declares_separator(upper)) found = declared_value(text, upper);
    });
    return found;
}

// Where the extension of a name begins (its last '.', unless that is its
// first character); the name's length when it has none.
std::string::size_type extension_start(std::string const& name)
{
    std::string::size_type const dot = name.rfind('.');
    return dot == 0 || dot == std::string::npos ? name.size() : dot;
}

}  // namespace

cleaner::cleaner() : sourceFiles(5, 5), copyFiles(5, 5), kinds(5, 5) {}

std::size_t cleaner::FileKeyHash::operator()(FileKey const& key) const
{
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(key.inode) * 1000003u ^
                                           static_cast<unsigned long long>(key.device));
}

cleaner::~cleaner()
{
    for (long k = 0; k < copyFiles.count(); ++k)
        if (!copyFiles[k].is_null()) source_lines::forget_copy(copyFiles[k].text());
}

int cleaner::execute(char, char const* path)
{
    projectPath = path;
    separator = project_separator(path);
    sourceFiles.Add(projectPath);
    kinds.Add(0);
    note_source(path);
    // Files registered while the project is copied join the list and are
    // copied after it.
    for (int k = 0; k < sourceFiles.count() && !copyFailed; ++k) {
        if (kinds[k] == 0)
            clean_proj_file(k);
        else
            clean_haplo_file(k);
    }
    return 1;
}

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
    if (std::string const failure = copies_.open(resultDirFd, resultDir.text(), stem.text()); !failure.empty()) {
        refuse(failure);
        return false;
    }
    if (refusal = copy_place_refusal(copy); !refusal.empty()) {
        refuse(refusal);
        return false;
    }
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
    source_lines::register_copy(copy.text(), std::move(origins));
    return true;
}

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
    directory.pop_back();
    struct stat st;
    if (lstat(directory.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return " is a symbolic link: the run writes its copies only into a result directory of its own";
    return std::string(" cannot be opened (") + std::strerror(ownResultDir.error()) + ")";
}

std::string cleaner::copy_place_refusal(my_string const& copy) const
{
    struct stat st;
    if (fstatat(resultDirFd, name_in_result_dir(copy), &st, AT_SYMLINK_NOFOLLOW) != 0) return "";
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
    read_project_lines(in, line, [&] {
        ++userLine;
        std::string_view const raw = line.is_null() ? std::string_view()
                                                    : std::string_view(line.text(), static_cast<std::size_t>(line.length()));
        std::size_t const first = raw.find_first_not_of(" \t\r");
        if (first != std::string_view::npos && raw[first] == '#') sink.left_comment(userLine);
        clean_curr_line();
        ExternalName ref;
        if (!external_name_on(ref) || !sink.external(ref, userLine)) {
            line_locus_sep();
            // The line's text up to a NUL byte, if any, as my_string writes it.
            if (line.length() > 0) sink.put_line(line.text(), userLine);
        }
        if (!sink.good()) in.setstate(std::ios::failbit);   // no need to read further
    });
    sink.put_line("", 0);
}

void cleaner::external_copy_lines(std::istream& in, CopyWriter& sink)
{
    while (in.good() && sink.good()) {
        line.read_line(in);
        clean_curr_line();
        sink.put_line(line.text(), 0);
    }
}

cleaner::CopyWriter::CopyWriter(cleaner& owner, int fd, my_string const& copy, LineOrigins* origins)
    : owner_(owner), buffer_(fd, copy.text()), out_(&buffer_), origins_(origins)
{
}

void cleaner::CopyWriter::put_line(std::string_view text, long userLine)
{
    out_ << text << '\n';
    if (origins_ && userLine > 0) origins_->add(userLine);
}

void cleaner::CopyWriter::left_comment(long userLine)
{
    if (origins_) origins_->add_comment(userLine);
}

bool cleaner::CopyWriter::external(ExternalName const& ref, long userLine)
{
    my_string const copy = owner_.copy_for_external(ref.name, userLine);
    if (copy.is_null()) return false;
    // The line names the copy, which the reader finds in the result directory.
    put_line(owner_.line_naming(ref, owner_.name_in_result_dir(copy)), userLine);
    return true;
}

bool cleaner::CopyWriter::finish()
{
    out_.flush();
    return good();
}

bool cleaner::CopyWriter::close(FileDescriptor& fd)
{
    // Some file systems (NFS, a quota) tell a failed write only at the close.
    if (::close(fd.release()) != 0 && errno != EINTR) buffer_.fail(errno);
    return good();
}

void cleaner::give_up_copy(long k, int error)
{
    if (error != 0) report_unwritten_file(copyFiles[k].text(), std::strerror(error));   // else the writer did
    copies_.discard();
    log_line("\tThe cleaned copy ", copyFiles[k], " could not be written whole: nothing was run");
    source_lines::forget_copy(copyFiles[k].text());
    copyFiles[k] = "";   // not this run's file any more: never deleted by it
    copyFailed = true;
}

void cleaner::clean_curr_line()
{
    normalise(line, separator);
}

my_string cleaner::copy_for_external(std::string const& name_as_written, long userLine)
{
    if (auto const known = sourceIndex.find(name_as_written); known != sourceIndex.end())
        return copyFiles[known->second];
    if (!copyable(name_as_written)) {
        refuse_if_unreadable(name_as_written, userLine);
        return my_string();
    }
    my_string const written(name_as_written.c_str());
    my_string const base = base_of(name_as_written);
    my_string const name = copy_name_for(base);
    if (std::string const refusal = copy_name_refusal(base, name); !refusal.empty()) {
        refuse(std::string("the cleaned copy of the external file ") + external_source(written).text() + refusal);
        return my_string();
    }
    my_string const copy = resultDir + name;
    add_external(written, copy);
    return copy;
}

bool cleaner::external_name_on(ExternalName& found) const
{
    if (line.length() > max_external_line || !line.contains("EXTERN")) return false;
    int const open = line.find_first_of('"');
    if (open < 0) return false;
    char const* const start = line.text() + open + 1;
    char const* const close = std::strchr(start, '"');
    found.before.assign(line.text(), static_cast<std::size_t>(open) + 1);
    found.name.assign(start, close ? static_cast<std::size_t>(close - start) : std::strlen(start));
    found.after = close ? close : "";
    return true;
}

my_string cleaner::base_of(std::string const& name)
{
    my_string base(name.c_str());
    base.rm_path();
    return base;
}

bool cleaner::copyable(std::string const& name) const
{
    my_string const base = base_of(name);
    if (base.is_null() || same_text(base, ".") || same_text(base, "..")) return false;
    return readable_file(external_source(my_string(name.c_str())).text());
}

void cleaner::refuse_if_unreadable(std::string const& name, long userLine)
{
    my_string const base = base_of(name);
    if (base.is_null() || same_text(base, ".") || same_text(base, "..")) {
        // No file to read: the reader would read the folder it names.
        std::string const where = " on line " + std::to_string(userLine) + " of " + projectPath.text();
        refuse(name.empty() ? "external file name" + where + " is empty"
                            : "external file \"" + name + "\"" + where + " is a directory, not a file");
        return;
    }
    my_string const path = external_source(my_string(name.c_str()));
    InputKind const kind = input_kind(path.text());
    // A missing file is the reader's to report, in its own words.
    if (kind == InputKind::missing) return;
    refuse(unreadable_input("external file", path.text(), kind));
}

void cleaner::refuse_unopened(char const* what, char const* path, InputKind kind)
{
    if (kind == InputKind::missing || kind == InputKind::unreadable) {
        report_unread_file(path, errno);
        copyFailed = true;
        return;
    }
    refuse(unreadable_input(what, path, kind));
}

void cleaner::refuse(std::string const& what)
{
    std::string const text = what + ": nothing was run";
    log_line("\tERROR: ", text);
    std::cerr << "tavicore: " << text << std::endl;
    copyFailed = true;
}

std::string cleaner::line_naming(ExternalName const& ref, std::string const& copy)
{
    line = (ref.before + copy + ref.after).c_str();
    line_locus_sep();
    return std::string(line.text(), line.length());
}

int cleaner::line_locus_sep()
{
    if (separator == no_separator || !containsAnyCase(line, {"LOCUSSEPARATOR"})) return 1;
    my_string upper = line;
    upper.Upper();
    if (declares_separator(upper) && !upper.contains("NONE")) line = whitespace_declaration;
    return 1;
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

void cleaner::add_external(my_string const& name, my_string const& copy)
{
    sourceIndex.emplace(name.text(), sourceFiles.count());
    copyNames.insert(name_in_result_dir(copy));
    sourceFiles.Add(name);
    copyFiles.Add(copy);
    kinds.Add(1);
    note_source(external_source(name).text());
}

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
    return name.text()[0] == '/' ? name : projectDir + name;
}

my_string cleaner::copy_name_for(my_string const& base)
{
    std::string const text = base.text();
    std::string::size_type const dot = extension_start(text);
    auto candidate = [&](int n) {
        if (n == 1) return text;
        std::string numbered = text.substr(0, dot) + "_" + std::to_string(n) + text.substr(dot);
        // A name of the run's own files stays one with a number inserted
        // ("p.htm" gives "p_2.htm"): such a copy gets a leading number.
        if (is_a_run_file_name(numbered))
            numbered = std::string("x").append(std::to_string(n)).append("_").append(text);
        return numbered;
    };
    auto taken = [&](std::string const& name) {
        if (is_a_run_file_name(name) || copyNames.contains(name)) return true;
        // A file already there is not the run's: a copy would overwrite it
        // and then delete it.
        struct stat st;
        return fstatat(resultDirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    // A name once taken stays taken while the copies are named, so the
    // search for this base goes on after the number its last copy got.
    int& number = lastCopyNumber[text];
    do {
        ++number;
    } while (taken(candidate(number)));
    return my_string(candidate(number).c_str());
}

std::string cleaner::copy_name_refusal(my_string const& base, my_string const& name) const
{
    std::string const dir = resultDir.text();
    long const limit = file_name_limit(dir.c_str());
    long const length = name.length();
    if (length <= limit) return "";
    // A numbered name: why the file's own name was taken.
    std::string const taken = dir + base.text();
    std::string why, move;
    struct stat st;
    if (same_text(base, name)) {
        // The external file's own name does not fit here.
    } else if (fstatat(resultDirFd, base.text(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        why = std::string(", as ") + kind_named(st) + " stands at " + taken;
        move = "move " + taken + " elsewhere or ";
    } else {
        why = copyNames.contains(base.text()) ? ", as another external file's copy is named " + taken
                                              : ", as " + taken + " is a name of the run's own files";
    }
    std::string const shorter = std::to_string(length - limit) + (length - limit == 1 ? " byte" : " bytes");
    return " would be named " + dir + name.text() + ", of " + std::to_string(length) +
           " bytes, where a file name holds at most " + std::to_string(limit) + why + ": " + move +
           "shorten the external file's name by " + shorter + " or more, then run the project again";
}

bool cleaner::is_a_run_file_name(std::string const& name) const
{
    // The log, the linkage side file, and every file named after the
    // project: its copy, the result document, the browser pages, the tree
    // data, the back-up and the null distributions.
    if (name == "Tavimoro_log.txt" || name == "ld_dis.xl") return true;
    my_string stem = projectPath;
    stem.rm_path();
    stem.remove_extension();
    std::string const prefix = stem.text();
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           (name[prefix.size()] == '.' || name[prefix.size()] == '_');
}

bool cleaner::is_a_source(char const* path) const
{
    struct stat st;
    return stat(path, &st) == 0 && sourceKeys.contains({st.st_dev, st.st_ino});
}
