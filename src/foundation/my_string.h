// my_string: the one string type of the system.
//
// A small value class owning a NUL-terminated byte buffer. Appends grow the
// buffer to 100 bytes beyond the new length, or by half its size when that
// is more (so building a long text a character at a time stays linear),
// and the text may never exceed 1001100 characters: an assignment or append that would pass
// the limit leaves the string unchanged, a concatenation that would pass it
// gives the empty string. It carries the text operations of the file readers
// and writers: line, word and token reading, quoted text, search, case,
// path and extension surgery, and conversions for file names and links.
#pragma once

#include <climits>
#include <cstddef>
#include <fstream>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

enum class LineEnd;

class my_string {
public:
    // Longest text that an assignment, an append or a construction from a
    // text makes; a line read, a sequence held and a copy of a string are
    // not bound by it.
    static constexpr int max_length = 1001100;
    static constexpr int max_line = 1001099;     // longest line the shared buffer takes
    // Longest line read_line takes: what the string's length can count.
    static constexpr std::size_t longest_line = INT_MAX - 2;
    static constexpr int default_grow_step = 100;

    // Shared scratch buffer of max_length + 1 bytes used by read_line for
    // the lines that fit it.
    static char* _buf;
    static void create_buffer();   // allocates _buf when it does not exist
    static void release_buffer();  // frees _buf

    my_string();
    my_string(char const* s);
    my_string(my_string const& other);
    ~my_string();

    my_string& operator=(my_string const& other);
    my_string& operator=(char const* s);
    my_string& operator=(char const& c);
    my_string& operator=(int value);

    my_string& operator+=(my_string const& other);
    my_string& operator+=(char const* s);
    my_string& operator+=(char c);

    // Accessors. Callers that change characters in place through text()
    // keep the length right with set_length().
    char* text() { return text_; }
    char const* text() const { return text_; }
    int length() const { return length_; }
    int capacity() const { return capacity_; }
    int grow_step() const { return grow_step_; }
    void set_length(int n);   // n < capacity: puts the NUL at n
    // Room for n characters without a further allocation, the text kept
    // (nothing happens when there is room already); the room is not bound
    // by max_length: a reader fills it with a sequence as long as its line.
    void reserve(int n);
    // Exchanges text and storage with other, without copying either.
    void swap(my_string& other) noexcept;

    bool is_null() const { return length_ == 0; }
    int contains(char c) const;
    int contains(char const* s) const;
    int contains(my_string const& s) const;
    int find_first_of(char const& c) const;
    int find_last_of(char const& c) const;
    int rfind(my_string const& s) const;   // the FIRST occurrence, or -1

    my_string& remove(int pos, int n);
    int removes(my_string const& s);
    void remove_blanks();
    void remove_eol_and_lf();
    my_string extract_sub_str(char delim);
    void reverse_string();

    void Lower();
    void Upper();
    void to_lower() { Lower(); }
    void to_upper() { Upper(); }

    void rm_path();
    void extract_path();
    void remove_extension();
    my_string extract_after(char c) const;
    my_string extract_before(char c) const;
    void convert_to_underline();
    my_string convert_blank_to_html_blank() const;
    my_string convert_blank_to_underline() const;

    // Stream readers. Each empties the string first (GetNextQuota appends).
    // The character readers stop at the end of the stream: a word that ends
    // there is complete, and the stream is left at its end and failed. Every
    // byte but their delimiters belongs to the text, 0xFF (an ISO-8859-1
    // letter) included.
    // read_line reads one line (foundation/text_lines.h: a line feed, a
    // carriage return and a line feed, or a carriage return alone ends it;
    // the carriage return of a CR LF stays in the text) of any length up to
    // longest_line (past it the line is cut, reported as a WARNING, and the
    // stream left failed); the storage becomes the line's length + 1 bytes.
    int read_line(std::istream& is);
    void read_to_delim(std::istream& is, char delim);
    void read_to_delim(std::istream& is);
    void read_token(std::ifstream& is);
    bool GetNextQuota(std::ifstream& is);

    friend std::istream& operator>>(std::istream& is, my_string& s);

private:
    // The grow step is the same 100 in every string: it is kept once, so
    // that a string is 16 bytes (an allele database holds two of them for
    // every site of a sequence).
    static constexpr int grow_step_ = default_grow_step;

    char* text_;
    int length_;
    int capacity_;

    void assign(char const* s, int n);   // the replace rule
    void hold(char const* s, int n);     // the replace rule without the limit
    // The rest of a line that filled the shared buffer, of which `taken`
    // characters were read, into rest.
    static LineEnd read_rest_of_line(std::istream& is, std::size_t taken, std::string& rest);
    void append(char const* s, int n);   // the append rule
    void replace_storage(int bytes);      // fresh storage, text emptied
    void start_reading();                 // empties the string for a reader
    int index_of(char const* s, int n) const;   // first occurrence, or -1
    int last_separator() const;           // last '/', or -1
    template <class Stop> void read_until(std::istream& is, Stop stop);
};

// A string holding `text` whole, as long as a string's length can count
// (longest_line): max_length, which binds an assignment from a C string,
// does not bind it, as it does not bind a copy. A longer text is reported
// and gives the empty string.
my_string whole_text(std::string_view text);

my_string operator+(my_string const& a, my_string const& b);
my_string operator+(my_string const& a, char const* b);
std::ostream& operator<<(std::ostream& os, my_string const& s);

// Cuts a NUL-terminated text at the last occurrence of c.
void my_strtok_right(char* s, char c);
