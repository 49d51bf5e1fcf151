// The record that a run keeps while it puts its result in place, as the
// next run reads it after a kill: every line a run writes is read back as
// written, and a record that is cut short, edited by hand (a line left
// out, a byte changed: its last line no longer shows it whole), holds a
// line of another form, names something outside the result directory (the
// record lies in it, where anyone may have edited it) or is not a regular
// file is not read at all, so that the next run keeps what it finds aside
// instead of acting on it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "foundation/file_descriptor.h"
#include "report/scratch_dir.h"
#include "report/staging_record.h"
#include "report/whole_record.h"

namespace {

using Record = staging::Record;
using tavi_test::with_whole_line;

Record::Entry entry(char kind, std::string kept, std::string rel)
{
    return {kind, std::move(kept), {{2049, 1311, 5, 1700000000, 1, 0100644}, 0x0123456789abcdef},
            {{2049, 1320, 9, 1700000001, 2, 0100644}, 0xfedcba9876543210}, std::move(rel)};
}

Record const written{{entry('f', "0", "p.xml"), entry('d', "1", "bootSFS"),
                      entry('a', "-2", "bootSFS/p_2/p_MAFpop0.obs"), entry('e', "-", "bootSFS/p_2"),
                      entry('a', "-4", "notes of a run.txt")},
                     false};

// text with its first occurrence of from replaced by to.
std::string replaced(std::string text, std::string const& from, std::string const& to)
{
    std::size_t const at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(StagingRecord, EveryLineARunWritesIsReadBackAsWritten)
{
    std::string const text = written.text();
    EXPECT_EQ(written.entries[0].line(), "f 0 2049 1311 5 1700000000 1 33188 0123456789abcdef 2049 1320 9 1700000001 2 "
                                         "33188 fedcba9876543210 p.xml\n");
    EXPECT_TRUE(std::regex_search(text, std::regex("\nwhole 5 [0-9a-f]{16}\n$"))) << text;
    Record read;
    ASSERT_TRUE(Record::parse(text, read));
    EXPECT_EQ(read.entries, written.entries);
    EXPECT_FALSE(read.undone);
    Record undone;
    ASSERT_TRUE(Record::parse(text + "undo\n", undone));
    EXPECT_EQ(undone.entries, written.entries);
    EXPECT_TRUE(undone.undone);
    // Made, and the run killed before it wrote it: nothing to do.
    Record empty;
    EXPECT_TRUE(Record::parse("", empty));
    EXPECT_TRUE(empty.entries.empty());
    Record none;
    EXPECT_TRUE(Record::parse(Record{}.text(), none));
    EXPECT_TRUE(none.entries.empty());
}

TEST(StagingRecord, ARecordNotWholeOrEditedIsNotRead)
{
    std::string const text = written.text();
    std::string const document_line = written.entries[0].line();
    std::string const lines = text.substr(0, text.rfind("whole "));
    struct Row {
        char const* what;
        std::string text;
    };
    Row const rows[] = {
        {"the document's line left out", replaced(text, document_line, "")},
        {"the document's line left out, its count mended", replaced(replaced(text, document_line, ""), "whole 5", "whole 4")},
        {"a size edited", replaced(text, " 5 1700000000", " 6 1700000000")},
        {"a hash edited", replaced(text, "0123456789abcdef", "0123456789abcdee")},
        {"a name edited", replaced(text, "notes of a run", "notes of a ran")},
        {"the count edited", replaced(text, "whole 5", "whole 6")},
        {"the checksum edited", text.substr(0, text.size() - 2) + (text[text.size() - 2] == '0' ? "1\n" : "0\n")},
        {"cut before the last line", lines},
        {"cut inside the last line", text.substr(0, text.size() - 5)},
        {"cut before its last newline", text.substr(0, text.size() - 1)},
        {"a line after the last", text + "f 0 1 2 3 4 5 6 0000000000000007 1 2 3 4 5 6 0000000000000008 q.xml\n"},
        {"a second last line", text + text.substr(lines.size())},
        {"a mark of an undoing among the entries", with_whole_line(document_line + "undo\n")},
        {"a mark of an undoing cut", text + "und"},
    };
    for (Row const& row : rows) {
        Record record;
        EXPECT_FALSE(Record::parse(row.text, record)) << row.what;
    }
}

TEST(StagingRecord, ARecordOfAnotherFormOrNamingWhatIsOutsideIsNotRead)
{
    std::string const identities = " 1 2 3 4 5 6 0000000000000007 1 2 3 4 5 6 0000000000000008 ";
    struct Row {
        char const* what;
        std::string text;
    };
    Row const rows[] = {
        {"another kind", with_whole_line("x 0" + identities + "p.xml\n")},
        {"a field missing", with_whole_line("f 0 1 2 3 4 5 0000000000000007 1 2 3 4 5 6 0000000000000008 p.xml\n")},
        {"a hash missing", with_whole_line("f 0 1 2 3 4 5 6 1 2 3 4 5 6 0000000000000008 p.xml\n")},
        {"a hash short", with_whole_line("f 0 1 2 3 4 5 6 7 1 2 3 4 5 6 0000000000000008 p.xml\n")},
        {"a hash in capitals", with_whole_line("f 0 1 2 3 4 5 6 000000000000000A 1 2 3 4 5 6 0000000000000008 p.xml\n")},
        {"a hash not hexadecimal", with_whole_line("f 0 1 2 3 4 5 6 000000000000000g 1 2 3 4 5 6 0000000000000008 p.xml\n")},
        {"no name", with_whole_line("f 0" + identities + "\n")},
        {"an absolute name", with_whole_line("f 0" + identities + "/etc/passwd\n")},
        {"a name that climbs out", with_whole_line("a -0" + identities + "../notes.txt\n")},
        {"a name that climbs out inside", with_whole_line("a -0" + identities + "bootSFS/../../notes.txt\n")},
        {"a kept name that climbs out", with_whole_line("a ../../x" + identities + "notes.txt\n")},
        {"an absolute kept name", with_whole_line("a /tmp/x" + identities + "notes.txt\n")},
        {"a summary table, which has a record of its own", with_whole_line("s lines-0" + identities + "gen_div.sum\n")},
    };
    for (Row const& row : rows) {
        Record record;
        EXPECT_FALSE(Record::parse(row.text, record)) << row.what;
    }
    // Dots that are a name's own are names inside.
    Record dotted;
    EXPECT_TRUE(Record::parse(with_whole_line("a -0" + identities + "..notes/a..b\n"), dotted));
    EXPECT_EQ(dotted.entries.at(0).rel, "..notes/a..b");
}

class StagingRecordFile : public ScratchDirTest {};

// A named pipe at the record's name, opened as the recovery opens the
// record, is no record: read at once as one that cannot be read, never
// waited on.
TEST_F(StagingRecordFile, WhatIsNotARegularFileIsNotRead)
{
    write_file("continued", written.text());
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    for (char const* name : {"continued", "pipe"}) {
        FileDescriptor const fd(open(name, O_RDWR | O_APPEND | O_NONBLOCK));
        ASSERT_TRUE(fd.is_open()) << name;
        Record record;
        EXPECT_EQ(Record::read(fd.get(), record), std::string(name) == "continued") << name;
    }
}

}  // namespace
