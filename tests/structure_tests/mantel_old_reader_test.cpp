// The Mantel subsection in the identifier-based syntax: a complete
// subsection, a matrix in two column blocks, the number of matrices taken
// from those defined, and the refusals (a negative value, an indented
// closing brace, a wrong number of matrices) with their messages.
#include "structure_tests/mantel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "foundation/errors.h"
#include "report/scratch_dir.h"

namespace {

class MantelOldReaderTest : public ScratchDirTest {
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        E.init_log_file("log.txt", false);
    }
    void TearDown() override
    {
        E.CloseLog_file();
        E.is_open = 0;
        _AOS_ = nullptr;
        ScratchDirTest::TearDown();
    }
    int read(std::string const& section)
    {
        write_file("m.txt", section);
        std::ifstream in("m.txt");
        return mantel.get_settings(in);
    }
    std::string log()
    {
        if (_AOS_) _AOS_->flush();
        return read_file("log.txt");
    }
    Mantel mantel;
};

TEST_F(MantelOldReaderTest, CompleteSubsection)
{
    ASSERT_EQ(read("ymatrix = \"FST\"\n"
                   "matrixsize = 3\n"
                   "ymatrixlabels = \"A\" \"B\" \"C\"  \n"
                   "distmatmantel = {\n0\n1 0\n2 3 0\n}\n"
                   "usedymatrixlabels = { \"A\" \"C\" }\n"),
              1)
        << log();
    EXPECT_STREQ(mantel.yType.text(), "fst");
    EXPECT_EQ(mantel.matrixSize, 3);
    EXPECT_EQ(mantel.matricesDefined, 2);   // Y computed from the data, X1 given
    EXPECT_EQ(mantel.matrixNumber, 2);      // taken from the matrices defined
    EXPECT_EQ(mantel.x1(2, 1), 3.0);
    EXPECT_EQ(mantel.x1(1, 0), 1.0);
    ASSERT_EQ(mantel.yLabels.size(), 3u);
    EXPECT_STREQ(mantel.yLabels[2].text(), "C");
    ASSERT_EQ(mantel.usedLabels.count(), 2);
    EXPECT_STREQ(mantel.usedLabels[1].text(), "C");
}

TEST_F(MantelOldReaderTest, MatrixInTwoColumnBlocks)
{
    // Row 2 ends where its diagonal would stand after two values: the first
    // block is two columns wide; the second block holds columns 2 and 3.
    ASSERT_EQ(read("ymatrix = custom\nmatrixsize = 4\nmatrixnumber = 2\n"
                   "distmatmantel = {\n0\n1 0\n2 3\n4 5\n0\n6 0\n}\n"
                   "distmatmantel = {\n0\n1 0\n1 1 0\n1 1 1 0\n}\n"),
              1)
        << log();
    EXPECT_EQ(mantel.y(2, 1), 3.0);
    EXPECT_EQ(mantel.y(3, 0), 4.0);
    EXPECT_EQ(mantel.y(3, 2), 6.0);
    EXPECT_EQ(mantel.x1(3, 2), 1.0);
}

TEST_F(MantelOldReaderTest, RefusedSubsections)
{
    struct Case {
        char const* what;
        std::string section;
        char const* message;
    };
    Case const cases[] = {
        {"negative value", "matrixsize = 3\ndistmatmantel = {\n0\n-1 0\n2 3 0\n}\n",
         "\"Mantel::read_MatrixData()->line 2, column 1\" : error while reading distance matrix"},
        {"indented closing brace", "matrixsize = 3\ndistmatmantel = {\n0\n1 0\n2 3 0\n }\n",
         "\"Mantel::read_id_content()\" : error while reading haplotype labels"},
        {"wrong number of matrices", "matrixsize = 3\nmatrixnumber = 3\ndistmatmantel = {\n0\n1 0\n2 3 0\n}\n",
         "\"Mantel::get_settings( ifstream& ifs)\" : Unable to read specified number of Mantel Matrices"},
        {"size of two", "matrixsize = 2\n", "\"Mantel::read_id_content()\" : invalid value assigned to \"MatrixSize\""},
        {"unknown type", "ymatrix = \"other\"\n", "\"Mantel::read_id_content()\" : invalid data or output"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        mantel.reset();
        EXPECT_EQ(read(c.section), 0);
        EXPECT_NE(log().find(c.message), std::string::npos) << log();
    }
}

// The matrices are sized when their rows are read, once the lines left
// can hold them: a size that the data cannot confirm allocates nothing.
TEST_F(MantelOldReaderTest, SizeMustFitTheLinesOfTheMatrix)
{
    write_file("x1.txt", "0\n1 0\n2 3 0\n");
    struct Case {
        char const* what;
        std::string section;
        bool taken;
    };
    std::string const labels = "ymatrixlabels = \"A\" \"B\" \"C\"\n";
    std::string const fst = "ymatrix = \"fst\"\n";   // X1 is then the first matrix given
    Case const cases[] = {
        {"inline rows", fst + "matrixsize = 3\n" + labels + "distmatmantel = {\n0\n1 0\n2 3 0\n}\n", true},
        {"external rows", fst + "matrixsize = 3\n" + labels + "distmatmantel = EXTERN \"x1.txt\"\n", true},
        {"labels after the matrix", fst + "matrixsize = 3\ndistmatmantel = {\n0\n1 0\n2 3 0\n}\n" + labels, true},
        {"size beyond the inline lines", fst + "matrixsize = 12000\ndistmatmantel = {\n0\n1 0\n2 3 0\n}\n", false},
        {"size beyond the external lines", fst + "matrixsize = 4\ndistmatmantel = EXTERN \"x1.txt\"\n", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        mantel.reset();
        mantel.x1.create(0);
        EXPECT_EQ(read(c.section), c.taken ? 1 : 0) << log();
        if (c.taken) {
            EXPECT_EQ(mantel.x1(2, 0), 2.0);
            EXPECT_EQ(mantel.x1(2, 1), 3.0);
        } else {
            EXPECT_EQ(mantel.x1.dim, 0);
        }
    }
    EXPECT_NE(log().find("\"Mantel::read_id_content()\" : invalid value assigned to \"MatrixSize\""),
              std::string::npos);
}

TEST_F(MantelOldReaderTest, FourthMatrixIsAcceptedUnread)
{
    ASSERT_EQ(read("matrixsize = 3\n"
                   "distmatmantel = {\n0\n1 0\n2 3 0\n}\n"
                   "distmatmantel = {\n0\n1 0\n2 3 0\n}\n"
                   "distmatmantel = {\n0\n1 0\n2 5 0\n}\n"
                   "distmatmantel = \n"),
              1)
        << log();
    EXPECT_EQ(mantel.matricesDefined, 4);
    EXPECT_EQ(mantel.matrixNumber, 4);
    EXPECT_EQ(mantel.x2(2, 1), 5.0);
}

}  // namespace
