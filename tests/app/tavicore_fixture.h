// Fixture of the end-to-end tests: a fresh temporary directory in which the
// built tavicore runs, with helpers for the files it reads and writes and
// for the fixed texts it prints.
#pragma once

#include "project/four_sample_project.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "report/scratch_dir.h"
#include "app/tavicore_process.h"

class TavicoreTest : public ScratchDirTest {
protected:
    // The scratch directory as the program sees it, '/' separated.
    std::string cwd() const { return std::filesystem::current_path().string(); }

    TavicoreRun tavicore(std::vector<std::string> args = {}) { return run_tavicore(dir, std::move(args)); }

    static bool exists(std::string const& name) { return std::filesystem::exists(name); }

    // A project that a run reads: four DNA samples of haplotypic data drawn
    // from a list of five haplotypes of six sites.
    static std::string four_sample_project()
    {
        return tavi_test::four_sample_project_text;
    }

    // Standard output of a run without what depends on its speed: the
    // progress lines between a project's start line ("Project <path> ...")
    // and its end line are dropped, and the time on the end line reads
    // "<time>".
    static std::string console_frame(std::string const& out)
    {
        std::string frame;
        bool inside = false;
        for (std::size_t at = 0, end; at < out.size(); at = end + 1) {
            end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            std::string line = out.substr(at, end - at);
            bool const project = line.rfind("Project ", 0) == 0;
            std::size_t const time = line.rfind(" in ");
            if (project && !inside && line.size() > 4 && line.compare(line.size() - 4, 4, " ...") == 0) {
                inside = true;
            } else if (project && inside && time != std::string::npos && line.size() > 3 &&
                       line.compare(line.size() - 3, 3, " ms") == 0) {
                line = line.substr(0, time) + " in <time>";
                inside = false;
            } else if (inside) {
                continue;
            }
            frame += line + "\n";
        }
        return frame;
    }

    // True when the text holds the line exactly.
    static bool has_line(std::string const& text, std::string const& line)
    {
        return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
    }

    // The help text after its first line, which carries the version and the
    // build date.
    static std::string help_after_title()
    {
        static char const* const lines[] = {
            "                             ========",
            "",
            "  TAVICORE is the console version of Tavimoro",
            "",
            "  Usage:",
            "  ------",
            "  tavicore <project file name (*.tvp)> | <settings file (*.tvs)>",
            "            | run_silent\n",
            "",
            "  The three arguments are optional. If no argument is provided",
            "  tavicore will look for the file tav_run.txt where the name of a",
            "  project file should be indicated. If it does not find the project",
            "  file defined in tav_run.txt, the present message is shown.",
            "",
            "  The argument <project file name> needs to be put",
            "  within quotes if it contains whitepaces",
            "",
            "  The argument <settings file (*.tvs)> allows one to use",
            "  a specific setting file for the computations ",
            "  If no settings file is specified, it will use the default setting file",
            "  tav_run.tvs.",
            "",
            "  run_silent: if present on the command line, tavicore will not output",
            "              computation progress in the console",
            "",
            "  Examples:",
            "    tavicore test.tvp test.tvs",
            "       This will analyse the file 'test.tvp' using the settings defined in the",
            "       file 'test.tvs'.",
            "",
            "    tavicore",
            "       This will read the file 'tav_run.txt' to see which project(s) need(s) to",
            "       be analysed, and which setting file to use (tav_run.tvs) or <project name>.tvs.",
            "",
        };
        std::string text;
        for (char const* line : lines) text += std::string("\n") + line;
        return text + "\n";
    }

    // Checks that text at pos holds the help text; returns the position
    // after it.
    static size_t expect_help_at(std::string const& text, size_t pos)
    {
        std::string const title = "\n                             TAVICORE v ";
        EXPECT_EQ(text.substr(pos, title.size()), title);
        size_t const title_end = text.find('\n', pos + 1);
        if (title_end == std::string::npos) {
            ADD_FAILURE() << "no help text in: " << text;
            return text.size();
        }
        std::string const title_line = text.substr(pos + 1, title_end - pos - 1);
        EXPECT_EQ(title_line.back(), ')') << title_line;
        EXPECT_NE(title_line.find(" ("), std::string::npos) << title_line;
        std::string const rest = help_after_title();
        EXPECT_EQ(text.substr(title_end, rest.size()), rest);
        return title_end + rest.size();
    }

    // Checks that out is the console stop after a failed check: the message,
    // the help text and the request for a key.
    static void expect_console_stop(std::string const& out, std::string const& message)
    {
        std::string const head = message + "\n\n";
        ASSERT_EQ(out.substr(0, head.size()), head) << out;
        size_t const after_help = expect_help_at(out, head.size());
        EXPECT_EQ(out.substr(after_help), "Press a key to terminate program \n");
    }
};
