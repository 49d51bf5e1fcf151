// libFuzzer target of the line reader that the readers of settings, run
// files, projects, external files, glbstreams.txt and foreign files share.
// The first byte sets a length limit (0 for none) and where a read error
// strikes (a stream buffer that throws as a file buffer does when read()
// fails); the rest is the text. Checked for every input: the lines and
// their ends give the text back byte for byte, however the limit cuts
// them; no line is longer than the limit, and only a line cut by it fails
// the stream without ending it; a read error leaves the stream bad, never
// an exception, with everything before it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ios>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/text_lines.h"

namespace {

// Gives text up to fail_at, then throws as a file buffer does on EIO.
class FailingBuffer : public std::streambuf {
public:
    FailingBuffer(std::string_view text, std::size_t fail_at) : text_(text.substr(0, fail_at))
    {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    int_type underflow() override
    {
        throw std::ios_base::failure("read error", std::error_code(EIO, std::system_category()));
    }

private:
    std::string text_;
};

void check(bool condition)
{
    if (!condition) std::abort();
}

// Reads in to its end, line by line with the limit, going on after a line
// that the limit cuts; returns what the lines and their ends give back.
std::string read_back(std::istream& in, std::size_t limit)
{
    std::string back;
    std::string line;
    for (;;) {
        LineEnd const end = read_text_line(in, line, limit);
        check(line.size() <= limit);
        back += line;
        back += line_end_text(end);
        if (in.bad() || in.eof()) return back;
        if (in.fail()) {
            check(line.size() == limit && end == LineEnd::none);   // cut by the limit
            in.clear();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0) return 0;
    std::size_t const limit = data[0] % 16 == 0 ? std::string::npos : data[0] % 16;
    std::string_view const text(reinterpret_cast<char const*>(data) + 1, size - 1);

    std::istringstream whole{std::string(text)};
    check(read_back(whole, limit) == text);

    // A read error strikes part-way: what came before it is given back (but
    // a carriage return whose line feed the reader was looking for), the
    // stream is bad and tells why.
    std::size_t const fail_at = text.size() * (data[0] / 16) / 16;
    FailingBuffer buffer(text, fail_at);
    std::istream failing(&buffer);
    std::string const before = read_back(failing, limit);
    check(failing.bad() && read_error(failing) == EIO);
    check(std::string_view(before) == text.substr(0, before.size()) && before.size() + 1 >= fail_at);

    // The buffer form keeps its limit too.
    std::istringstream in{std::string(text)};
    char line[17];
    std::size_t count = 0;
    (void)read_text_line(in, line, limit == std::string::npos ? sizeof line : limit + 1, count);
    check(count <= (limit == std::string::npos ? sizeof line - 1 : limit) && line[count] == '\0');
    return 0;
}
