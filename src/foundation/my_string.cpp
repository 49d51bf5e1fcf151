#include "foundation/my_string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/text_lines.h"

char* my_string::_buf = nullptr;

namespace {

constexpr int empty_capacity = 10;
constexpr int too_long_string = 209;   // "Attempting to read a too long string "

// Length of a NUL-terminated text, measured no further than max_length + 1
// characters: anything longer is refused by the limit anyway.
int limited_length(char const* s)
{
    return s ? static_cast<int>(strnlen(s, my_string::max_length + 1)) : 0;
}

}  // namespace

void my_string::create_buffer()
{
    if (!_buf) _buf = new char[max_length + 1];
}

void my_string::release_buffer()
{
    delete[] _buf;
    _buf = nullptr;
}

my_string::my_string()
    : text_(new char[empty_capacity]), length_(0), capacity_(empty_capacity)
{
    text_[0] = '\0';
}

my_string::my_string(char const* s)
{
    int n = limited_length(s);
    bool fits = n < max_length;   // construction refuses the limit itself
    capacity_ = fits ? n + 2 : empty_capacity;
    length_ = fits ? n : 0;
    text_ = new char[capacity_];
    if (fits && n > 0) std::memcpy(text_, s, n);
    text_[length_] = '\0';
}

my_string::my_string(my_string const& other) : my_string()
{
    hold(other.text_, other.length_);
}

my_string::~my_string()
{
    delete[] text_;
}

void my_string::replace_storage(int bytes)
{
    char* fresh = new char[bytes];
    delete[] text_;
    text_ = fresh;
    capacity_ = bytes;
    length_ = 0;
    text_[0] = '\0';
}

void my_string::assign(char const* s, int n)
{
    if (n > max_length) return;
    hold(s, n);
}

void my_string::hold(char const* s, int n)
{
    if (n + 1 >= capacity_) {
        // The source may lie in the old storage: copy before releasing it.
        char* fresh = new char[n + 2];
        if (n > 0) std::memcpy(fresh, s, n);
        delete[] text_;
        text_ = fresh;
        capacity_ = n + 2;
    } else if (n > 0) {
        std::memmove(text_, s, n);
    }
    length_ = n;
    text_[n] = '\0';
}

void my_string::append(char const* s, int n)
{
    if (n <= 0 || length_ + n > max_length) return;
    int new_length = length_ + n;
    if (new_length + 1 >= capacity_) {
        // Copy the appended text before the old storage goes, so that a
        // string may be appended to itself. The storage grows by the step
        // or by half its size, whichever is more, so that a text built a
        // character at a time is copied a bounded number of times over.
        int const geometric = std::min(capacity_ + capacity_ / 2, max_length + 2);
        int bytes = std::max(new_length + grow_step_ + 2, geometric);
        char* fresh = new char[bytes];
        std::memcpy(fresh, text_, length_);
        std::memcpy(fresh + length_, s, n);
        delete[] text_;
        text_ = fresh;
        capacity_ = bytes;
    } else {
        std::memmove(text_ + length_, s, n);
    }
    length_ = new_length;
    text_[length_] = '\0';
}

void my_string::reserve(int n)
{
    if (n + 1 < capacity_) return;
    char* fresh = new char[n + 2];
    std::memcpy(fresh, text_, length_ + 1);
    delete[] text_;
    text_ = fresh;
    capacity_ = n + 2;
}

void my_string::swap(my_string& other) noexcept
{
    std::swap(text_, other.text_);
    std::swap(length_, other.length_);
    std::swap(capacity_, other.capacity_);
}

void my_string::set_length(int n)
{
    if (n < 0 || n >= capacity_) return;
    length_ = n;
    text_[n] = '\0';
}

my_string& my_string::operator=(my_string const& other)
{
    if (this != &other) hold(other.text_, other.length_);
    return *this;
}

my_string& my_string::operator=(char const* s)
{
    assign(s, limited_length(s));
    return *this;
}

my_string& my_string::operator=(char const& c)
{
    if (capacity_ <= 3) replace_storage(2);
    text_[0] = c;
    text_[1] = '\0';
    length_ = c ? 1 : 0;
    return *this;
}

my_string& my_string::operator=(int value)
{
    if (capacity_ <= 19) replace_storage(22);
    length_ = std::snprintf(text_, capacity_, "%d", value);
    return *this;
}

my_string& my_string::operator+=(my_string const& other)
{
    append(other.text_, other.length_);
    return *this;
}

my_string& my_string::operator+=(char const* s)
{
    append(s, limited_length(s));
    return *this;
}

my_string& my_string::operator+=(char c)
{
    if (c) append(&c, 1);
    return *this;
}

namespace {

// Both texts one after the other, or the empty string past the limit.
my_string joined(std::string_view a, std::string_view b)
{
    my_string result;
    if (a.size() + b.size() > static_cast<size_t>(my_string::max_length)) return result;
    std::string both(a);
    both += b;
    result = both.c_str();
    return result;
}

}  // namespace

my_string whole_text(std::string_view text)
{
    my_string whole;
    if (text.size() > my_string::longest_line) {
        E.error(ERROR, "whole_text()", too_long_string);
        return whole;
    }
    int const n = static_cast<int>(text.size());
    whole.reserve(n);
    if (n > 0) std::memcpy(whole.text(), text.data(), text.size());
    whole.set_length(n);
    return whole;
}

my_string operator+(my_string const& a, my_string const& b)
{
    return joined({a.text(), static_cast<size_t>(a.length())},
                  {b.text(), static_cast<size_t>(b.length())});
}

my_string operator+(my_string const& a, char const* b)
{
    return joined({a.text(), static_cast<size_t>(a.length())},
                  {b ? b : "", static_cast<size_t>(limited_length(b))});
}

// ---- queries -------------------------------------------------------------

int my_string::index_of(char const* s, int n) const
{
    if (n <= 0 || n > length_) return -1;
    auto pos = std::string_view(text_, length_).find(std::string_view(s, n));
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int my_string::contains(char c) const
{
    return c && std::memchr(text_, c, length_) ? 1 : 0;
}

int my_string::contains(char const* s) const
{
    if (!s) return 0;
    return index_of(s, static_cast<int>(strnlen(s, length_ + 1))) >= 0 ? 1 : 0;
}

int my_string::contains(my_string const& s) const
{
    return index_of(s.text_, s.length_) >= 0 ? 1 : 0;
}

int my_string::find_first_of(char const& c) const
{
    auto pos = std::string_view(text_, length_).find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int my_string::find_last_of(char const& c) const
{
    auto pos = std::string_view(text_, length_).rfind(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// Whatever its name suggests, the search runs from the start and gives the
// first occurrence.
int my_string::rfind(my_string const& s) const
{
    return index_of(s.text_, s.length_);
}

// ---- removal and cutting -------------------------------------------------

my_string& my_string::remove(int pos, int n)
{
    if (n <= 0 || pos < 0 || pos >= length_) return *this;
    if (n >= length_ - pos) {
        set_length(pos);
    } else {
        std::memmove(text_ + pos, text_ + pos + n, length_ - pos - n + 1);
        length_ -= n;
    }
    return *this;
}

int my_string::removes(my_string const& s)
{
    int pos = index_of(s.text_, s.length_);
    if (pos < 0) return 0;
    remove(pos, s.length_);
    return 1;
}

void my_string::remove_blanks()
{
    char* end = std::remove_if(text_, text_ + length_,
                               [](char c) { return c == ' ' || c == '\t'; });
    set_length(static_cast<int>(end - text_));
}

void my_string::remove_eol_and_lf()
{
    char* end = std::remove_if(text_, text_ + length_,
                               [](char c) { return c == '\r' || c == '\n'; });
    set_length(static_cast<int>(end - text_));
}

my_string my_string::extract_sub_str(char delim)
{
    int start = 0;
    while (start < length_ && text_[start] == delim) ++start;
    int end = start;
    while (end < length_ && text_[end] != delim) ++end;
    my_string field;
    field.assign(text_ + start, end - start);
    assign(text_ + end, length_ - end);   // the delimiter that ended the field stays
    return field;
}

void my_string::reverse_string()
{
    std::reverse(text_, text_ + length_);
}

void my_string::Lower()
{
    for (int i = 0; i < length_; ++i)
        if (text_[i] >= 'A' && text_[i] <= 'Z') text_[i] = static_cast<char>(text_[i] - 'A' + 'a');
}

void my_string::Upper()
{
    // Without a branch, and through locals that the stores cannot change,
    // so that long sequences are converted many bytes at a time.
    unsigned char* const t = reinterpret_cast<unsigned char*>(text_);
    int const n = length_;
    for (int i = 0; i < n; ++i) {
        unsigned char const c = t[i];
        t[i] = static_cast<unsigned char>(c - (static_cast<unsigned char>(c - 'a') < 26 ? 'a' - 'A' : 0));
    }
}

// ---- paths, file names, extensions ---------------------------------------

// A backslash is a character of a file name on this system, not a
// separator: "q\r/p.tvp" is the file p.tvp of the folder "q\r".
int my_string::last_separator() const
{
    for (int i = length_ - 1; i >= 0; --i)
        if (text_[i] == '/') return i;
    return -1;
}

void my_string::rm_path()
{
    int sep = last_separator();
    if (sep >= 0) assign(text_ + sep + 1, length_ - sep - 1);
}

void my_string::extract_path()
{
    set_length(last_separator() + 1);
}

// Only a dot in the last path component starts an extension, so that a
// project in "a.tvp.d/" keeps its directory in the result names.
void my_string::remove_extension()
{
    int dot = find_last_of('.');
    if (dot > last_separator()) set_length(dot);
}

my_string my_string::extract_after(char c) const
{
    int pos = find_first_of(c);
    my_string result;
    if (pos < 0)
        result.assign(text_, length_);
    else
        result.assign(text_ + pos + 1, length_ - pos - 1);
    return result;
}

my_string my_string::extract_before(char c) const
{
    int pos = find_first_of(c);
    my_string result;
    result.assign(text_, pos < 0 ? length_ : pos);
    return result;
}

void my_string::convert_to_underline()
{
    std::replace_if(text_, text_ + length_,
                    [](char c) { return c == ':' || c == '\\' || c == '/'; }, '_');
}

my_string my_string::convert_blank_to_html_blank() const
{
    my_string result;
    for (int i = 0; i < length_; ++i) {
        if (text_[i] == ' ')
            result += "%20";
        else
            result += text_[i];
    }
    return result;
}

my_string my_string::convert_blank_to_underline() const
{
    my_string result(*this);
    std::replace(result.text_, result.text_ + result.length_, ' ', '_');
    return result;
}

// ---- reading from streams ------------------------------------------------

void my_string::start_reading()
{
    if (capacity_ <= 1) replace_storage(2);
    set_length(0);
}

int my_string::read_line(std::istream& is)
{
    start_reading();
    create_buffer();
    std::size_t count = 0;
    LineEnd end = read_text_line(is, _buf, max_line + 1, count);
    // A line that fills the shared buffer goes on in a text of its own,
    // whatever its length (a genome on one line), which lives for this
    // call only: the string keeps the line and no more.
    std::string rest;
    if (is.fail() && !is.bad() && count == static_cast<std::size_t>(max_line))
        end = read_rest_of_line(is, count, rest);
    // A NUL byte ends the text, as it ends a C string.
    std::string_view head(_buf, count);
    std::string_view tail(rest);
    if (std::size_t const nul = head.find('\0'); nul != std::string_view::npos) {
        head = head.substr(0, nul);
        tail = {};
    }
    tail = tail.substr(0, tail.find('\0'));
    // The carriage return of a CR LF stays in the text, where it always
    // was (the readers take it for a blank).
    bool const cr = end == LineEnd::crlf && head.size() == count && tail.size() == rest.size();
    int const n = static_cast<int>(head.size() + tail.size()) + (cr ? 1 : 0);
    if (capacity_ != n + 1) replace_storage(n + 1);
    std::memcpy(text_, head.data(), head.size());
    if (!tail.empty()) std::memcpy(text_ + head.size(), tail.data(), tail.size());
    if (cr) text_[n - 1] = '\r';
    length_ = n;
    text_[n] = '\0';
    return 1;
}

LineEnd my_string::read_rest_of_line(std::istream& is, std::size_t taken, std::string& rest)
{
    is.clear(is.rdstate() & ~std::ios::failbit);
    LineEnd const end = read_text_line(is, rest, longest_line - taken);
    // Past what a string can count: cut there, reported, the stream failed.
    if (is.fail() && !is.bad() && taken + rest.size() == longest_line)
        E.error(WARNING, "my_string::read_line()", too_long_string);
    return end;
}

template <class Stop>
void my_string::read_until(std::istream& is, Stop stop)
{
    start_reading();
    if (is.fail()) return;
    char c;
    while (is.get(c) && !stop(c)) append(&c, 1);
}

void my_string::read_to_delim(std::istream& is, char delim)
{
    read_until(is, [delim](char c) {
        return c == delim || c == '\n' || c == '\0';
    });
}

void my_string::read_to_delim(std::istream& is)
{
    read_until(is, [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\0';
    });
}

std::istream& operator>>(std::istream& is, my_string& s)
{
    s.start_reading();
    char c;
    do {   // skip blanks, tabs and NUL bytes
        if (!is.get(c)) return is;
    } while (c == ' ' || c == '\t' || c == '\0');
    for (;;) {
        if (c == '\n') {
            is.unget();   // the line end belongs to the next read
            break;
        }
        if (c == ' ' || c == '\r') break;
        s += c;   // a NUL byte is dropped here
        if (!is.get(c)) break;
    }
    return is;
}

void my_string::read_token(std::ifstream& is)
{
    set_length(0);
    if (is.bad()) return;
    char c;
    do {
        if (!is.get(c)) return;
    } while (c == ' ' || c == '\t' || c == '\n');
    do {
        // Tokens are not bound by the limit: grow by the step, or by half
        // the storage when that is more, when full.
        if (length_ >= capacity_ - 1) {
            int const bytes = capacity_ + std::max(grow_step_, capacity_ / 2);
            char* fresh = new char[bytes];
            std::memcpy(fresh, text_, length_);
            delete[] text_;
            text_ = fresh;
            capacity_ = bytes;
        }
        text_[length_++] = c;
        text_[length_] = '\0';
    } while (is.get(c) && c != ' ' && c != '\t' && c != '\n');
}

bool my_string::GetNextQuota(std::ifstream& is)
{
    if (is.fail()) return false;
    char c;
    bool first = true;
    for (;;) {
        if (!is.get(c)) return false;
        if (c == '"') break;
        if (c == '\n' && !first) return false;   // no quote on this line
        first = false;
    }
    while (is.get(c)) {
        if (c == '"') return true;
        if (c == '\n') return false;   // quote not closed on its line
        *this += c;
    }
    return true;   // the stream ended inside the quote
}

std::ostream& operator<<(std::ostream& os, my_string const& s)
{
    return os << s.text();
}

void my_strtok_right(char* s, char c)
{
    if (!s) return;
    char* last = std::strrchr(s, c);
    if (last) *last = '\0';
}
