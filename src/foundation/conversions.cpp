#include "foundation/conversions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/source_lines.h"

namespace {

constexpr double ln10 = 2.302585092994046;
constexpr size_t longest_reversed = 3000;
constexpr int missing_equal_sign = 188;   // "missing '=' sign in keyword definition ..."
constexpr int bad_keyword_value = 190;    // "bad value assigned to keyword in project file"
constexpr char const* value_origin = "readStringContent(...)";

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The digit-string rule over [first, last), read from right to left: a
// digit adds its value at the current place and moves the place on, '-'
// negates what has been read so far, anything else is skipped. Integers
// accumulate in unsigned 64 bits, so that a long text wraps instead of
// overflowing.
template <class T>
T digit_string_value(char const* first, char const* last)
{
    T value = 0;
    T place = 1;
    for (char const* p = last; p != first;) {
        char c = *--p;
        if (is_digit(c)) {
            if (c != '0') value += static_cast<T>(c - '0') * place;
            place *= 10;
        } else if (c == '-') {
            value = T(0) - value;
        }
    }
    return value;
}

std::int64_t integer_value(char const* text)
{
    if (!text) return 0;
    return static_cast<std::int64_t>(
        digit_string_value<std::uint64_t>(text, text + std::strlen(text)));
}

}  // namespace

bool is_standard_number(char const* p)
{
    if (!p) return false;
    while (is_blank(*p)) ++p;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0;
    for (; is_digit(*p); ++p) ++digits;
    if (*p == '.')
        for (++p; is_digit(*p); ++p) ++digits;
    if (digits == 0) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!is_digit(*p)) return false;
        while (is_digit(*p)) ++p;
    }
    while (is_blank(*p)) ++p;
    return *p == '\0';
}

namespace {

// The older number form: integer part, then after a '.' a fraction ended by
// a lower-case 'd' or 'e', then the exponent; each part by the digit rule.
// Powers of ten go through exp.
double digit_form_value(char const* text)
{
    bool negative = text[0] == '-';
    char const* first = negative ? text + 1 : text;
    char const* end = first + std::strlen(first);
    char const* dot = std::find(first, end, '.');
    double magnitude = digit_string_value<double>(first, dot);
    if (dot == end) return negative ? -magnitude : magnitude;

    char const* fraction = dot + 1;
    char const* marker = std::find_if(fraction, end, [](char c) { return c == 'd' || c == 'e'; });
    auto places = std::count_if(fraction, marker, [](char c) { return c != ' '; });
    double exponent = digit_string_value<double>(marker, end);
    if (places > 0)
        magnitude += digit_string_value<double>(fraction, marker) * std::exp(-places * ln10);
    if (exponent != 0) magnitude *= std::exp(exponent * ln10);
    return negative ? -magnitude : magnitude;
}

// The plain log line that follows a report on a keyword line.
void log_keyword_problem(int lineNumber, char const* problem, char const* key, char const* tail)
{
    if (!_AOS_) return;
    *_AOS_ << "\tProject file, Line #" << source_lines::user_line(lineNumber) << " : " << problem << " after keyword '"
           << (key ? key : "") << tail << source_lines::place(lineNumber) << '\n'
           << std::flush;
}

void report_bad_value(int lineNumber, char const* problem, char const* key, char const* tail)
{
    E.error(WARNING, value_origin, bad_keyword_value);
    log_keyword_problem(lineNumber, problem, key, tail);
}

}  // namespace

char* my_itoa(int value, char* buffer, int radix)
{
    if (radix != 10) {
        buffer[0] = '\0';
        return nullptr;
    }
    std::snprintf(buffer, 12, "%d", value);
    return buffer;
}

int my_atoi(char const* text)
{
    return static_cast<int>(integer_value(text));
}

std::int64_t my_atol(char const* text)
{
    return integer_value(text);
}

std::optional<std::int64_t> exact_integer_value(char const* text)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    if (!text) return 0;
    std::int64_t value = 0;
    std::int64_t place = 1;
    bool place_beyond = false;   // the place has passed 10^18, the last that fits
    for (char const* p = text + std::strlen(text); p != text;) {
        char const c = *--p;
        if (c == '-') {
            value = -value;   // |value| <= largest, so the negation fits
            continue;
        }
        if (!is_digit(c)) continue;
        if (c != '0') {
            std::int64_t const digit = c - '0';
            if (place_beyond || digit > largest / place) return std::nullopt;
            std::int64_t const term = digit * place;
            if (value > 0 && term > largest - value) return std::nullopt;
            value += term;
        }
        if (place > largest / 10)
            place_beyond = true;
        else
            place *= 10;
    }
    return value;
}

double my_atof(char const* text)
{
    if (!text || !*text) return 0;
    if (is_standard_number(text)) return std::strtod(text, nullptr);
    return digit_form_value(text);
}

void my_strrev(char* text)
{
    if (!text) return;
    size_t n = strnlen(text, longest_reversed + 1);
    if (n > longest_reversed) return;
    std::reverse(text, text + n);
}

int checkForPresenceOfEqualSign(my_string const& line, char const* key, int lineNumber)
{
    int pos = line.find_first_of('=');
    if (pos >= 0) return pos;
    E.error(WARNING, "checkForPresenceOfEqualSign(...)", missing_equal_sign);
    log_keyword_problem(lineNumber, "Missing equal sign", key, "'");
    return 0;
}

void clearLineAfterPoundSign(my_string& line)
{
    int pos = line.find_first_of('#');
    if (pos >= 0) line.set_length(pos);
}

namespace {

char upper_case(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when text holds key (in capitals) in any case from a position where
// its first character stands in the case given. The candidates are found
// with memchr, which is far quicker than a test of every character.
bool contains_from(std::string_view text, std::string_view key, char first)
{
    auto const same = [](char k, char c) { return upper_case(c) == k; };
    char const* const begin = text.data();
    char const* const end = begin + text.size();
    for (char const* p = begin; end - p >= static_cast<std::ptrdiff_t>(key.size()); ++p) {
        p = static_cast<char const*>(std::memchr(p, first, static_cast<std::size_t>(end - p)));
        if (p == nullptr || end - p < static_cast<std::ptrdiff_t>(key.size())) return false;
        if (std::equal(key.begin(), key.end(), p, same)) return true;
    }
    return false;
}

}  // namespace

bool containsAnyCase(my_string const& line, std::initializer_list<std::string_view> keys)
{
    std::string_view const text(line.text(), static_cast<std::size_t>(line.length()));
    for (std::string_view const key : keys) {
        if (key.empty()) continue;
        char const first = key[0];
        char const lower = first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
        if (contains_from(text, key, first) || (lower != first && contains_from(text, key, lower))) return true;
    }
    return false;
}

int getQuotedString(my_string const& line, my_string& value, char const* key, int lineNumber)
{
    value = line.extract_after('=');
    char quote = value.contains('"') ? '"' : value.contains('\'') ? '\'' : '\0';
    if (!quote) {
        report_bad_value(lineNumber, "No open quote", key, "'");
        return 0;
    }
    value = line.extract_after(quote);
    int close = value.find_first_of(quote);
    if (close < 0) {
        report_bad_value(lineNumber, "Opened quote not closed", key,
                         "'. Unable to assign value to key...");
        return 0;
    }
    value.set_length(close);
    return 1;
}

int getUnQuotedString(my_string const& line, my_string& value, char const*, int)
{
    value = line.extract_after('=');
    return 1;
}

bool getValue(my_string const& line, double& value, char const* key, int lineNumber)
{
    my_string text = line.extract_after('=');
    char* end = nullptr;
    value = std::strtod(text.text(), &end);
    if (*end == '\0' && std::isfinite(value)) return true;
    report_bad_value(lineNumber, "Bad value", key, "'");
    return false;
}
