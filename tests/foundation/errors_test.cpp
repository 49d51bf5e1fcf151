// The error and log reporter: line layout, numbering, echo and the message table.
#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> read_lines(fs::path const& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each test opens its own log in a fresh directory and resets the
// process-wide counters, so the running numbers start at 1.
class ErrorsTest : public ::testing::Test {
protected:
    fs::path dir;
    fs::path log_path;

    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("tavi_errors_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        log_path = dir / "Tavimoro_log.txt";
        E.init_log_file(log_path.c_str(), false);
        E.error(WARNING, "", -1);
    }
    void TearDown() override
    {
        E.result_file = nullptr;
        E.CloseLog_file();
        E.is_open = 0;
        _AOS_ = nullptr;
        fs::remove_all(dir);
    }
    std::vector<std::string> log_lines()
    {
        E.CloseLog_file();
        return read_lines(log_path);
    }
};

TEST_F(ErrorsTest, LogLineLayoutAndNumbering)
{
    std::ostringstream doc;
    E.result_file = &doc;
    E.error(WARNING, "Project::newOpen()", 188);
    E.error(ERROR, "a", 105);
    E.error(ERROR, "b", 105);
    E.error(ERROR, "c", 105);
    E.error(WARNING, "d", 1);
    E.error(INFO, "e", 2);
    E.error(DEBUG, "TTree::check()", 3);
    E.error(static_cast<ErrorType>(7), "f", 9);
    auto lines = log_lines();
    std::vector<std::string> expected = {
        "   1 #[WARNING # 1] from function \"Project::newOpen()\" : missing '=' sign in keyword definition in project file",
        "   2 #[ERROR # 1] from function \"a\" : numerical error",
        "   3 #[ERROR # 2] from function \"b\" : numerical error",
        "   4 #[ERROR # 3] from function \"c\" : numerical error",
        "   5 #[WARNING # 2] from function \"d\" : array out of bounds",
        "   6 #[INFO # 1] from function \"e\" : ill-defined genetic structure",
        // DEBUG shares the ERROR count and carries only the origin.
        "   7 #[DEBUG # 4] TTree::check()",
        // An unknown kind is written as an ERROR.
        "   8 #[ERROR # 5] from function \"f\" : invalid stream",
    };
    EXPECT_EQ(lines, expected);
    // The echo leaves out the running number and the origin; DEBUG is not echoed.
    EXPECT_EQ(doc.str(),
              " #[WARNING # 1] : missing '=' sign in keyword definition in project file\n"
              " #[ERROR # 1] : numerical error\n"
              " #[ERROR # 2] : numerical error\n"
              " #[ERROR # 3] : numerical error\n"
              " #[WARNING # 2] : array out of bounds\n"
              " #[INFO # 1] : ill-defined genetic structure\n"
              " #[ERROR # 5] : invalid stream\n");
}

TEST_F(ErrorsTest, NumberWiderThanFourDigitsTakesItsWidth)
{
    for (int i = 0; i < 10000; ++i) E.error(INFO, "x", 105);
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 10000u);
    EXPECT_EQ(lines[8].substr(0, 5), "   9 ");
    EXPECT_EQ(lines[9999].substr(0, 6), "10000 ");
}

TEST_F(ErrorsTest, NothingWrittenOrCountedWithoutLog)
{
    E.is_open = 0;
    std::ostringstream doc;
    E.result_file = &doc;
    E.error(WARNING, "x", 1);
    EXPECT_EQ(doc.str(), "");
    E.init_log_file(log_path.c_str(), false);
    E.error(WARNING, "y", 1);
    EXPECT_EQ(log_lines(), std::vector<std::string>{
                               "   1 #[WARNING # 1] from function \"y\" : array out of bounds"});
}

TEST_F(ErrorsTest, MemoryRaisesWithAndWithoutLog)
{
    EXPECT_THROW(E.error(MEMORY, "x", 0), ExceptionType);
    E.is_open = 0;
    EXPECT_THROW(E.error(MEMORY, "x", 0), ExceptionType);
    E.is_open = 1;
    EXPECT_EQ(log_lines(), std::vector<std::string>{
                               "   1 #[MEMORY # 1] from function \"x\" : not enough memory"});
}

// A report of free text goes to the log file even while the current log
// stream swallows the output (as the outlier scan's simulations run), and
// is counted by its type; without a log nothing is written or counted.
TEST_F(ErrorsTest, FreeTextReportsReachTheLogFileAndAreCounted)
{
    std::ostringstream swallowed;
    _AOS_ = &swallowed;
    E.report(WARNING, "every genotype occurs once");
    E.report(ERROR, "allele \"x\" is not in the database");
    EXPECT_EQ(swallowed.str(), "");
    EXPECT_EQ(E.reports_in_log, 2);
    EXPECT_EQ(E.errors_in_log, 1);
    E.is_open = 0;
    E.report(ERROR, "not written");
    E.is_open = 1;
    EXPECT_EQ(E.reports_in_log, 2);
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"WARNING: every genotype occurs once",
                                                     "ERROR: allele \"x\" is not in the database"}));
}

TEST_F(ErrorsTest, NewLogContinuesNumbering)
{
    E.error(ERROR, "first", 105);
    fs::path second = dir / "second_log.txt";
    E.init_log_file(second.c_str(), false);
    E.error(ERROR, "second", 105);
    E.CloseLog_file();
    EXPECT_EQ(read_lines(second), std::vector<std::string>{
                                      "   2 #[ERROR # 2] from function \"second\" : numerical error"});
}

TEST_F(ErrorsTest, ClosedLogStillCountsAndEchoes)
{
    E.CloseLog_file();
    std::ostringstream doc;
    E.result_file = &doc;
    E.error(ERROR, "x", 105);
    E.error(ERROR, "x", 105);
    EXPECT_EQ(doc.str(), " #[ERROR # 1] : numerical error\n #[ERROR # 2] : numerical error\n");
}

TEST_F(ErrorsTest, UnopenableLogDisablesReports)
{
    E.init_log_file((dir / "no_such_dir" / "log.txt").c_str(), false);
    EXPECT_EQ(E.is_open, 0);
    std::ostringstream doc;
    E.result_file = &doc;
    E.error(ERROR, "x", 105);
    EXPECT_EQ(doc.str(), "");
}

// Every message text, trailing blanks included, against the table kept in
// tests/data (one text per line, code = line number - 1).
TEST(ErrorMessages, TableMatchesReference)
{
    auto expected = read_lines(fs::path(TAVICORE_TEST_DATA) / "messages.txt");
    ASSERT_EQ(expected.size(), static_cast<size_t>(Errors::message_count));
    for (int code = 0; code < Errors::message_count; ++code)
        EXPECT_EQ(E.message(code), expected[code]) << "code " << code;
    EXPECT_STREQ(E.message(211), "");
    EXPECT_STREQ(E.message(-2), "");
}

}  // namespace
