// read_text_line: the three line ends, a last line without one, the stream
// states a reader tests, and the length limit. Every expected split is
// written by hand from the rule: LF, CR LF and a lone CR each end a line.
#include "foundation/text_lines.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ios>
#include <system_error>
#include <utility>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ReadLine {
    std::string text;
    LineEnd end;
    bool eof;
    bool fail;
};

// The two ways the line reader takes a stream: a character at a time from
// any stream buffer, and a block at a time from a read-ahead buffer. The
// read-ahead buffer reads here from a source that gives at most two
// characters a read, so that lines, CR LF pairs and the length limit all
// meet the ends of its blocks.
enum class Reader { by_character, by_block };

class TwoAtATime : public std::stringbuf {
public:
    using std::stringbuf::stringbuf;

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override { return std::stringbuf::xsgetn(s, std::min<std::streamsize>(n, 2)); }
};

// A stream over text, read as reader says.
class TextStream {
public:
    TextStream(std::string const& text, Reader reader)
        : source_(text), blocks_(&source_), stream_(reader == Reader::by_block ? static_cast<std::streambuf*>(&blocks_) : &source_)
    {
    }
    std::istream& in() { return stream_; }

private:
    TwoAtATime source_;
    ReadAheadBuffer blocks_;
    std::istream stream_;
};

// Every read of the input until the stream fails, the failing one included.
std::vector<ReadLine> read_all(std::string const& input, Reader reader, std::size_t max_length = std::string::npos)
{
    TextStream text(input, reader);
    std::istream& in = text.in();
    std::vector<ReadLine> reads;
    do {
        std::string line = "stale";
        LineEnd const end = read_text_line(in, line, max_length);
        reads.push_back({line, end, in.eof(), in.fail()});
    } while (!in.fail());
    return reads;
}

char const* name_of(Reader reader)
{
    return reader == Reader::by_block ? "by block" : "by character";
}

std::vector<Reader> const readers = {Reader::by_character, Reader::by_block};

struct SplitCase {
    char const* what;
    std::string input;
    std::vector<ReadLine> reads;
};

TEST(TextLines, EachLineEndEndsALine)
{
    ReadLine const none{"", LineEnd::none, true, true};   // the read after the last line
    std::vector<SplitCase> const cases = {
        {"line feeds", "a\nbc\n", {{"a", LineEnd::lf, false, false}, {"bc", LineEnd::lf, false, false}, none}},
        {"CR LF", "a\r\nbc\r\n", {{"a", LineEnd::crlf, false, false}, {"bc", LineEnd::crlf, false, false}, none}},
        {"carriage returns alone", "a\rbc\r", {{"a", LineEnd::cr, false, false}, {"bc", LineEnd::cr, false, false}, none}},
        {"the three mixed", "a\rb\r\nc\nd",
         {{"a", LineEnd::cr, false, false},
          {"b", LineEnd::crlf, false, false},
          {"c", LineEnd::lf, false, false},
          {"d", LineEnd::none, true, false},
          none}},
        {"empty lines of each kind", "\r\r\n\n\n\r",
         {{"", LineEnd::cr, false, false},
          {"", LineEnd::crlf, false, false},
          {"", LineEnd::lf, false, false},
          {"", LineEnd::lf, false, false},
          {"", LineEnd::cr, false, false},
          none}},
        {"LF CR is two line ends, not one", "a\n\rb",
         {{"a", LineEnd::lf, false, false}, {"", LineEnd::cr, false, false}, {"b", LineEnd::none, true, false}, none}},
        {"CR CR LF: an empty line between", "a\r\r\nb\n",
         {{"a", LineEnd::cr, false, false}, {"", LineEnd::crlf, false, false}, {"b", LineEnd::lf, false, false}, none}},
        {"blanks, tabs and a NUL byte belong to the text", std::string(" a\t\0b \n", 7),
         {{std::string(" a\t\0b ", 6), LineEnd::lf, false, false}, none}},
        {"an empty input", "", {none}},
    };
    for (Reader const reader : readers)
    for (SplitCase const& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + name_of(reader));
        std::vector<ReadLine> const got = read_all(c.input, reader);
        ASSERT_EQ(got.size(), c.reads.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].text, c.reads[i].text);
            EXPECT_EQ(got[i].end, c.reads[i].end);
            EXPECT_EQ(got[i].eof, c.reads[i].eof);
            EXPECT_EQ(got[i].fail, c.reads[i].fail);
        }
    }
}

// A line longer than the limit: its first characters are read and the
// stream fails; a line of exactly the limit is read whole with its line end,
// whichever it is.
TEST(TextLines, LengthLimit)
{
    for (Reader const reader : readers)
    for (std::string const end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(std::string(end == "\n" ? "LF" : end == "\r\n" ? "CR LF" : "CR") + ", " + name_of(reader));
        std::vector<ReadLine> const exact = read_all("abc" + end + "d", reader, 3);
        ASSERT_EQ(exact.size(), 3u);
        EXPECT_EQ(exact[0].text, "abc");
        EXPECT_FALSE(exact[0].fail);
        EXPECT_EQ(exact[1].text, "d");

        TextStream text("abcd" + end + "e", reader);
        std::istream& over = text.in();
        std::string line;
        EXPECT_EQ(read_text_line(over, line, 3), LineEnd::none);
        EXPECT_EQ(line, "abc");
        EXPECT_TRUE(over.fail());
        EXPECT_FALSE(over.eof());
        over.clear();
        EXPECT_EQ(over.get(), 'd');   // the rest of the line stays unread

        std::vector<ReadLine> const at_end = read_all("abc", reader, 3);   // the limit met by the input's end
        ASSERT_EQ(at_end.size(), 2u);
        EXPECT_EQ(at_end[0].text, "abc");
        EXPECT_TRUE(at_end[0].eof);
        EXPECT_FALSE(at_end[0].fail);
    }
}

TEST(TextLines, BufferFormAndLineEndTexts)
{
    std::istringstream in("abcdef\rxy");
    char buffer[5];
    std::size_t count = 99;
    EXPECT_EQ(read_text_line(in, buffer, sizeof buffer, count), LineEnd::none);
    EXPECT_EQ(count, 4u);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_TRUE(in.fail());

    std::istringstream short_lines("ab\rxy");
    EXPECT_EQ(read_text_line(short_lines, buffer, sizeof buffer, count), LineEnd::cr);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(read_text_line(short_lines, buffer, sizeof buffer, count), LineEnd::none);
    EXPECT_STREQ(buffer, "xy");
    EXPECT_TRUE(short_lines.eof());
    EXPECT_FALSE(short_lines.fail());

    EXPECT_EQ(line_end_text(LineEnd::lf), "\n");
    EXPECT_EQ(line_end_text(LineEnd::crlf), "\r\n");
    EXPECT_EQ(line_end_text(LineEnd::cr), "\r");
    EXPECT_EQ(line_end_text(LineEnd::none), "");
}

// A stream that has failed gives nothing more.
TEST(TextLines, FailedStreamReadsNothing)
{
    std::istringstream in("a\nb\n");
    in.setstate(std::ios::failbit);
    std::string line = "stale";
    EXPECT_EQ(read_text_line(in, line), LineEnd::none);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(in.fail());
}

// A stream buffer that gives its text and then fails to read, as a file
// buffer does when read() fails: it throws the failure that libstdc++'s
// filebuf throws, carrying the system's error.
class FailingBuffer : public std::streambuf {
public:
    FailingBuffer(std::string text, int error) : text_(std::move(text)), error_(error)
    {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    int_type underflow() override
    {
        throw std::ios_base::failure("underflow error reading the file", std::error_code(error_, std::system_category()));
    }

private:
    std::string text_;
    int error_;
};

// A read error is a bad stream, never an exception: a line cut by it keeps
// what was read (bad, not failed), a read that got nothing fails as well,
// and errno tells why. Every later read gives nothing.
TEST(TextLines, AReadErrorLeavesTheStreamBad)
{
    struct Case {
        char const* what;
        std::string before;   // what the buffer gives before it fails
        std::vector<std::string> whole;   // the lines read whole first
        std::string cut;      // the text of the line the error ends
    };
    std::vector<Case> const cases = {
        {"at the first read", "", {}, ""},
        {"after a line", "ab\n", {"ab"}, ""},
        {"inside a line", "ab\ncd", {"ab"}, "cd"},
        {"after a carriage return, looking for its line feed", "ab\r", {}, "ab"},
    };
    for (Reader const reader : readers)
    for (int const error : {EIO, EISDIR}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + std::strerror(error) + ", " + name_of(reader));
            FailingBuffer buffer(c.before, error);
            ReadAheadBuffer blocks(&buffer);
            std::istream in(reader == Reader::by_block ? static_cast<std::streambuf*>(&blocks) : &buffer);
            std::string line;
            for (std::string const& whole : c.whole) {
                (void)read_text_line(in, line);
                EXPECT_EQ(line, whole);
                ASSERT_TRUE(in.good());
            }
            errno = 0;
            LineEnd end = LineEnd::lf;
            EXPECT_NO_THROW(end = read_text_line(in, line));
            EXPECT_EQ(line, c.cut);
            EXPECT_TRUE(in.bad());
            EXPECT_EQ(in.fail() && !in.bad(), false);
            EXPECT_EQ((in.rdstate() & std::ios::failbit) != 0, c.cut.empty());
            EXPECT_EQ(errno, error);
            EXPECT_EQ(end, LineEnd::none);
            (void)read_text_line(in, line);
            EXPECT_EQ(line, "");
            EXPECT_TRUE(in.fail());
        }
    }
}

// The buffer form, which my_string's line reader uses, and a real file that
// cannot be read: a directory opened as a file.
TEST(TextLines, AReadErrorInTheBufferFormAndOnADirectory)
{
    FailingBuffer buffer("xyz", EIO);
    std::istream in(&buffer);
    char text[8];
    std::size_t count = 99;
    EXPECT_NO_THROW((void)read_text_line(in, text, sizeof text, count));
    EXPECT_STREQ(text, "xyz");
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(in.bad());

    std::ifstream directory(std::filesystem::temp_directory_path());
    ASSERT_TRUE(directory.is_open());   // opening a directory succeeds; reading it fails
    std::string line;
    errno = 0;
    EXPECT_NO_THROW((void)read_text_line(directory, line));
    EXPECT_TRUE(directory.bad());
    EXPECT_EQ(errno, EISDIR);

    // A text file is read only as a regular file: a directory does not
    // open, and nothing is read from it.
    TextFile lone_cr(std::filesystem::temp_directory_path().c_str());
    EXPECT_FALSE(lone_cr.is_open());
    EXPECT_EQ(lone_cr.kind(), InputKind::directory);
    EXPECT_NO_THROW((void)read_text_line(lone_cr, line));
    EXPECT_TRUE(lone_cr.fail());
}

// A TextFile over a file: what a reader that takes it character by
// character sees, and its positions.
class TextFileTest : public ::testing::Test {
protected:
    std::filesystem::path path;

    void SetUp() override
    {
        path = std::filesystem::temp_directory_path() /
               ("text_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::filesystem::remove(path); }

    void write(std::string const& text) { std::ofstream(path, std::ios::binary) << text; }

    static std::string all_of(std::istream& in)
    {
        std::string text;
        for (char c; in.get(c);) text += c;
        return text;
    }
};

TEST_F(TextFileTest, ACarriageReturnAloneReadsAsALineFeed)
{
    struct Case {
        char const* what;
        std::string file;
        std::string read;
    };
    // A carriage return at the end of the first block of the stream's
    // buffer, with its line feed or another character in the next block.
    std::string const filled(ReadAheadBuffer::block_size - 1, 'x');
    std::vector<Case> const cases = {
        {"alone", "a\rb\r", "a\nb\n"},
        {"CR LF stands", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"mixed", "a\r\rb\n\r", "a\n\nb\n\n"},
        {"CR before a CR LF", "a\r\r\nb", "a\n\r\nb"},
        {"nothing else changes", std::string("a\0\tb \n", 6), std::string("a\0\tb \n", 6)},
        {"CR LF across the buffer's end", filled + "\r\nz", filled + "\r\nz"},
        {"CR alone at the buffer's end", filled + "\rz", filled + "\nz"},
        {"empty", "", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.file);
        TextFile in(path.c_str());
        ASSERT_TRUE(in.is_open());
        EXPECT_TRUE(all_of(in) == c.read);
        EXPECT_TRUE(in.eof());
    }
}

TEST_F(TextFileTest, PositionsAndPuttingBackAreTheFiles)
{
    std::streamsize const block = ReadAheadBuffer::block_size;
    std::string const filled(static_cast<std::size_t>(block - 2), 'x');
    write(filled + "ab\rcd");
    TextFile in(path.c_str());
    in.ignore(block - 2);
    EXPECT_EQ(in.tellg(), std::streampos(block - 2));
    EXPECT_EQ(in.get(), 'a');
    EXPECT_EQ(in.get(), 'b');
    EXPECT_EQ(in.tellg(), std::streampos(block));
    // The next part of the file: the read keeps a few characters back.
    EXPECT_EQ(in.get(), '\n');
    EXPECT_TRUE(in.unget());
    EXPECT_TRUE(in.unget());
    EXPECT_EQ(in.get(), 'b');
    EXPECT_EQ(in.tellg(), std::streampos(block));
    in.seekg(-1, std::ios::cur);
    EXPECT_EQ(in.get(), 'b');
    in.seekg(2, std::ios::cur);
    EXPECT_EQ(in.get(), 'd');
    in.seekg(0);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, filled + "ab");
    std::getline(in, line);
    EXPECT_EQ(line, "cd");
}

TEST_F(TextFileTest, AFileThatDoesNotOpenTells)
{
    TextFile in((path / "missing").c_str());
    EXPECT_FALSE(in.is_open());
    EXPECT_TRUE(in.fail());
    EXPECT_FALSE(static_cast<bool>(in));
}

// A file is opened once, without waiting, and read only when it is a
// regular file: a named pipe with no writer or a device fails the open at
// once (a blocking open of the pipe would wait for ever), and its kind is
// told.
TEST_F(TextFileTest, OnlyARegularFileOpens)
{
    write("a\nb\n");
    std::filesystem::path const pipe = path.string() + ".pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path at;
        InputKind kind;
        int error;   // errno after a failed open
    };
    std::vector<Case> const cases = {
        {path, InputKind::regular, 0},
        {pipe, InputKind::not_regular, EINVAL},
        {"/dev/zero", InputKind::not_regular, EINVAL},
        {std::filesystem::temp_directory_path(), InputKind::directory, EISDIR},
        {path.string() + ".missing", InputKind::missing, ENOENT},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.at);
        errno = 0;
        LineFile in(c.at.c_str());
        EXPECT_EQ(in.kind(), c.kind);
        EXPECT_EQ(in.is_open(), c.kind == InputKind::regular);
        EXPECT_EQ(static_cast<bool>(in), c.kind == InputKind::regular);
        if (c.kind != InputKind::regular) {
            EXPECT_EQ(errno, c.error);
        }
    }
    std::filesystem::remove(pipe);
}

// What is read is the file that was opened and checked, whatever is put at
// its name afterwards: a named pipe renamed onto it (a race with a watcher)
// neither holds the reading up nor changes what is read.
TEST_F(TextFileTest, TheFileOpenedIsTheFileRead)
{
    write("first\nsecond\n");
    LineFile in(path.c_str());
    ASSERT_TRUE(in.is_open());
    std::filesystem::path const pipe = path.string() + ".pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::rename(pipe, path);
    std::string line;
    (void)read_text_line(in, line);
    EXPECT_EQ(line, "first");
    (void)read_text_line(in, line);
    EXPECT_EQ(line, "second");
    in.seekg(0);
    (void)read_text_line(in, line);
    EXPECT_EQ(line, "first");
    in.close();
    EXPECT_FALSE(in.is_open());
}

}  // namespace
