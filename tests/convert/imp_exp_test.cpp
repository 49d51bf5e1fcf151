// The translator's own pieces: the blank-line test of the readers, the two
// header lines of an intermediate file, and the own-format passthrough in
// both directions (a cleaned copy without header lines; the copy of the
// intermediate file with one empty line added at its end).
#include "convert/imp_exp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "app/format_translation.h"
#include "report/scratch_dir.h"

namespace {

TEST(ImpExp, BlankLinesAndTrailingBlanks)
{
    struct Case {
        std::string line;
        int blank;
        std::string after;
    };
    for (Case const& c : {Case{"", 1, ""}, Case{" \t ", 1, " \t "}, Case{"ab \t", 0, "ab"}, Case{" a b", 0, " a b"},
                          Case{"x\t \t", 0, "x"}}) {
        std::string line = c.line;
        EXPECT_EQ(imp_exp::is_line_blank_rm(line), c.blank) << '"' << c.line << '"';
        EXPECT_EQ(line, c.after);
    }
}

TEST(ImpExp, HeaderOfAnIntermediateFile)
{
    struct Case {
        int code;
        char const* label;
    };
    for (Case c : {Case{GenepopFormat, "\"GenePop\" "}, Case{PhylipFormat, "\"Phylip\" "}, Case{MegaFormat, "\"Mega\" "},
                   Case{BiosysFormat, "\"Biosys\" "}, Case{VeltranoFormat, "\"Veltrano\" "}, Case{6, ""}}) {
        std::ostringstream out;
        imp_exp t;
        t.input_name = "in/data.txt";
        t.out_stream = &out;
        t.format = c.code;
        t.create_header();
        std::regex const first("#File created by Tavimoro translator on [0-3][0-9]/[01][0-9]/[0-9]{4} at "
                               "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\)\n");
        std::string const text = out.str();
        std::size_t const end = text.find('\n') + 1;
        EXPECT_TRUE(std::regex_match(text.substr(0, end), first)) << text;
        EXPECT_EQ(text.substr(end), std::string("#The input file was \"in/data.txt\"  with format ") + c.label + "\n\n");
    }
}

class ImpExpFiles : public ScratchDirTest {};

TEST_F(ImpExpFiles, OwnFormatOutputCopiesTheIntermediateFile)
{
    write_file("dum_tav.tvp", "[Profile]\n  Title=\"x\"\n");
    std::ostringstream out;
    imp_exp t;
    t.input_name = "dum_tav.tvp";
    t.out_stream = &out;
    t.write_tavimoro();
    EXPECT_EQ(out.str(), "[Profile]\n  Title=\"x\"\n\n");

    // A line far longer than any fixed buffer is copied whole.
    std::string const long_line(30000, 'A');
    write_file("dum_tav.tvp", long_line + "\nend");
    std::ostringstream out2;
    t.out_stream = &out2;
    t.write_tavimoro();
    EXPECT_EQ(out2.str(), long_line + "\nend\n\n");
}

TEST_F(ImpExpFiles, OwnFormatInputIsTheCleanedCopyWithoutHeader)
{
    write_file("p.tvp", "# comment\n[Profile]\n\tTitle=\"x\"   # note\n");
    std::ostringstream out;
    imp_exp t;
    t.out_stream = &out;
    t.import_data(TavimoroFormat, "p.tvp", "dum_tav.tvp", &out);
    // The cleaned lines, copied as a file copy is made (one empty line
    // more at the end); no header lines.
    EXPECT_EQ(out.str().substr(0, 21), "[Profile]\n Title=\"x\"\n");
    EXPECT_EQ(out.str().find('#'), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("p.res/p.tvp"));
}

}  // namespace
