// The run file read into its plan: a table of run files and the plan each
// gives, written out as one line (the working directory, the mode, the
// settings line, each project block with its flag lines, the line that ends
// the list and the count of reads; a refused line is followed by '!' and
// its number). The expected plans follow from how a line is read: a flag
// line is read only while the file can be read, so that a project path at
// the end of a file without its line feed has none, and one followed by a
// line feed has one empty flag (the read that meets the end); no line after
// the one that ends the list is read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/format_translation.h"
#include "app/run_plan.h"

namespace {

std::string shown(RunFileLine const& line)
{
    std::string text = line.text.text();
    if (line.refused) text += "!" + std::to_string(line.number);
    return text;
}

char const* mode_name(Mode mode)
{
    switch (mode) {
    case Mode::translate: return "translate";
    case Mode::specific_settings: return "spe";
    case Mode::associated_settings: return "ass";
    case Mode::explore: return "explore";
    case Mode::default_settings: return "default";
    }
    return "?";
}

std::string shown(RunPlan const& plan)
{
    if (!plan.opened) return "unopened";
    std::string text = std::string("dir=") + plan.working_dir.text() + " mode=" + mode_name(plan.mode);
    if (plan.mode == Mode::specific_settings) text += " set=" + shown(plan.settings_line);
    if (plan.mode == Mode::translate) {
        TranslationBlock const& t = plan.translation;
        text += " " + shown(t.input_format) + ">" + shown(t.output_format) + " " + shown(t.input_file) + " " +
                shown(t.output_file) + " [";
        for (RunFileLine const& line : t.format_lines) text += shown(line) + ";";
        return text + "] codes=" + std::to_string(t.input_code) + "," + std::to_string(t.output_code);
    }
    for (ProjectBlock const& block : plan.projects) {
        text += " " + shown(block.path) + "[";
        for (RunFileLine const& flag : block.flags) text += shown(flag) + ";";
        text += "]";
    }
    text += " end=" + shown(plan.list_end) + "@" + std::to_string(plan.list_end.number) +
            " read=" + std::to_string(plan.lines_read);
    return plan.unreadable ? text + " unreadable" : text;
}

TEST(RunPlanTest, RunFilesReadIntoPlans)
{
    std::string const cut = std::string(40, '#') + "...";   // what stands for a refused line
    std::string const long_line(my_string::max_line + 10, '#');
    std::string const codes = " codes=" + std::to_string(GenepopFormat) + ",";
    struct Case {
        char const* what;
        std::string text;
        std::string plan;
    };
    Case const cases[] = {
        {"two projects, lines after end unread", "w\nrun\na.tvp\n0\n0\nb.tvp\n1\n0\nend\nc.tvp\n0\n0\n",
         "dir=w/ mode=default a.tvp[0;0;] b.tvp[1;0;] end=end@9 read=9"},
        {"END with carriage returns, explore", "w/\r\nexplore\r\na.tvp\r\n1\r\n0\r\nEND\r\n",
         "dir=w/ mode=explore a.tvp[1;0;] end=END@6 read=6"},
        {"no terminator, last line ended", "w\nrun\na.tvp\n0\n0\nb.tvp\n",
         "dir=w/ mode=default a.tvp[0;0;] b.tvp[;] end=@0 read=7"},
        {"no terminator, last line not ended", "w\nrun\na.tvp\n0\n0\nb.tvp",
         "dir=w/ mode=default a.tvp[0;0;] b.tvp[] end=@7 read=7"},
        {"one flag line before the end", "w\nrun\na.tvp\n1", "dir=w/ mode=default a.tvp[1;] end=@5 read=5"},
        {"empty line stands for a project", "w\nrun\n\n0\n0\nend\n", "dir=w/ mode=default [0;0;] end=end@6 read=6"},
        {"refused project line", "w\nrun\n" + long_line + "\n0\n0\nend\n",
         "dir=w/ mode=default " + cut + "!3[0;0;] end=end@6 read=6"},
        {"refused flag line", "w\nrun\na.tvp\n" + long_line + "\n0\nEND\n",
         "dir=w/ mode=default a.tvp[" + cut + "!4;0;] end=END@6 read=6"},
        {"refused line after end unread", "w\nrun\na.tvp\n0\n0\nend\n" + long_line + "\n",
         "dir=w/ mode=default a.tvp[0;0;] end=end@6 read=6"},
        {"refused mode line", "w\n" + long_line + "\na.tvp\n0\n0\nend\n",
         "dir=w/ mode=default a.tvp[0;0;] end=end@6 read=6"},
        {"settings of use_spe_settings", "w\nuse_spe_settings\ns.tvs\na.tvp\n0\n0\nend\n",
         "dir=w/ mode=spe set=s.tvs a.tvp[0;0;] end=end@7 read=7"},
        {"use_ass_settings", "w\nuse_ass_settings\na.tvp\n0\n0\nend\n",
         "dir=w/ mode=ass a.tvp[0;0;] end=end@6 read=6"},
        {"empty working directory, no list", "\nrun\n", "dir= mode=default end=@3 read=3"},
        {"empty file", "", "dir= mode=default end=@0 read=1"},
        {"translation from Genepop: one more line", "w\ntranslate\nGenepop\nMega\nin.gen\nout.meg\n1\nmore\n",
         "dir=w/ mode=translate Genepop>Mega in.gen out.meg [1;]" + codes + std::to_string(MegaFormat)},
        {"translation from Veltrano: two more lines", "w\ntranslate\nVeltrano\nPhylip\nin\nout\nm.txt\npop/\nmore\n",
         "dir=w/ mode=translate Veltrano>Phylip in out [m.txt;pop/;] codes=" + std::to_string(VeltranoFormat) +
             "," + std::to_string(PhylipFormat)},
        {"translation from an unknown format", "w\ntranslate\nNone\nOther\nin\nout\nmore\n",
         "dir=w/ mode=translate None>Other in out [] codes=0,0"},
        {"translation block cut short", "w\ntranslate\nGenepop\nTavimoro",
         "dir=w/ mode=translate Genepop>Tavimoro   [;]" + codes + std::to_string(TavimoroFormat)},
    };
    for (Case const& c : cases) {
        std::istringstream run(c.text);
        EXPECT_EQ(shown(read_run_plan(run)), c.plan) << c.what;
    }
}

TEST(RunPlanTest, FailedStreamGivesNoPlan)
{
    std::istringstream run("w\nrun\na.tvp\n0\n0\nend\n");
    run.setstate(std::ios::failbit);
    EXPECT_EQ(shown(read_run_plan(run)), "unopened");
}

TEST(RunPlanTest, ProjectLineIsTheBlockOrTheEndOfTheList)
{
    std::istringstream run("w\nrun\na.tvp\n0\n0\nb.tvp\n0\n0\nend\n");
    RunPlan const plan = read_run_plan(run);
    EXPECT_STREQ(project_line(plan, 0).text.text(), "a.tvp");
    EXPECT_STREQ(project_line(plan, 1).text.text(), "b.tvp");
    EXPECT_STREQ(project_line(plan, 2).text.text(), "end");
}

}  // namespace
