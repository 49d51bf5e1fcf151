// The record that a run keeps while it puts its result in place, as the
// next run reads it after a kill: every line a run writes is read back as
// written, and a record that is cut short, holds a line of another form,
// or names something outside the result directory (the record lies in it,
// where anyone may have edited it) is not read at all, so that the next
// run keeps what it finds aside instead of acting on it.
#include <gtest/gtest.h>

#include <string>

#include "report/staging_record.h"

namespace {

using Record = staging::Record;

Record::Entry entry(char kind, std::string kept, std::string rel)
{
    return {kind, std::move(kept), {2049, 1311, 5, 1700000000, 1, 0100644}, {2049, 1320, 9, 1700000001, 2, 0100644},
            std::move(rel)};
}

TEST(StagingRecord, EveryLineARunWritesIsReadBackAsWritten)
{
    Record const written{{entry('f', "0", "p.xml"), entry('d', "1", "bootSFS"),
                          entry('a', "-2", "bootSFS/p_2/p_MAFpop0.obs"), entry('e', "-", "bootSFS/p_2"),
                          entry('a', "-4", "notes of a run.txt")},
                         false};
    std::string text;
    for (Record::Entry const& e : written.entries) text += e.line();
    EXPECT_EQ(written.entries[0].line(), "f 0 2049 1311 5 1700000000 1 33188 2049 1320 9 1700000001 2 33188 p.xml\n");
    Record read;
    ASSERT_TRUE(Record::parse(text + "undo\n", read));
    EXPECT_EQ(read.entries, written.entries);
    EXPECT_TRUE(read.undone);
    Record empty;
    EXPECT_TRUE(Record::parse("", empty));
    EXPECT_TRUE(empty.entries.empty());
}

TEST(StagingRecord, ARecordOfAnotherFormOrNamingWhatIsOutsideIsNotRead)
{
    std::string const identities = " 1 2 3 4 5 6 1 2 3 4 5 6 ";
    struct Row {
        char const* what;
        std::string text;
    };
    Row const rows[] = {
        {"cut short", "f 0" + identities + "p.xml"},
        {"another kind", "x 0" + identities + "p.xml\n"},
        {"a field missing", "f 0 1 2 3 4 5 1 2 3 4 5 6 p.xml\n"},
        {"no name", "f 0" + identities + "\n"},
        {"an absolute name", "f 0" + identities + "/etc/passwd\n"},
        {"a name that climbs out", "a -0" + identities + "../notes.txt\n"},
        {"a name that climbs out inside", "a -0" + identities + "bootSFS/../../notes.txt\n"},
        {"a kept name that climbs out", "a ../../x" + identities + "notes.txt\n"},
        {"an absolute kept name", "a /tmp/x" + identities + "notes.txt\n"},
    };
    for (Row const& row : rows) {
        Record record;
        EXPECT_FALSE(Record::parse(row.text, record)) << row.what;
    }
    // Dots that are a name's own are names inside.
    Record dotted;
    EXPECT_TRUE(Record::parse("a -0" + identities + "..notes/a..b\n", dotted));
}

}  // namespace
