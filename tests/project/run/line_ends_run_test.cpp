// Every example project shipped in examples/, run with its settings file
// from one pinned seed, gives the same result directory byte for byte
// (time stamps and computing times masked) whether both files end their
// lines with LF, CR LF or a carriage return alone: the settings and the
// samples read are the same, and so is every value computed from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "config/settings.h"
#include "foundation/random.h"
#include "project/project.h"
#include "project/project_run_fixture.h"
#include "project/run/masked_result_dir.h"
#include "simulation/genealogy.h"

namespace fs = std::filesystem;

namespace {

constexpr long pinned_seed = -2718;

fs::path examples_dir()
{
    return fs::path(TAVICORE_TEST_DATA).parent_path().parent_path() / "examples";
}

std::string with_line_ends(std::string const& text, std::string const& end)
{
    std::string out;
    for (char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
}

class ExamplesWithAnyLineEnds : public ProjectRunFixture, public ::testing::WithParamInterface<char const*> {
protected:
    // Runs name.tvp with name.tvs, both written with the line end, in the
    // directory where; returns the result directory's files.
    std::map<std::string, std::string> run_in(std::string const& where, std::string const& end)
    {
        std::string const name = GetParam();
        fs::create_directory(where);
        for (char const* extension : {".tvp", ".tvs"})
            write_file(where + "/" + name + extension,
                       with_line_ends(read_file((examples_dir() / (name + extension)).string()), end));
        fs::path const back = fs::current_path();
        fs::current_path(where);
        auto p = std::make_unique<Project>();
        settings::input_file = (name + ".tvp").c_str();
        p->ValidProject = 1;
        p->Settings.read_settings((name + ".tvs").c_str());
        p->Settings.append_flag = 0;
        initialize_ran3(pinned_seed);
        EXPECT_EQ(p->run(), 1) << log();
        p.reset();
        fs::current_path(back);
        return masked_result_dir(fs::path(where) / (name + ".res"));
    }

};

TEST_P(ExamplesWithAnyLineEnds, SameResultDirectory)
{
    // The first run starts with mutation hits of another number of sites,
    // as an earlier project of a batch may leave them: a project starts
    // without them, so all three runs agree.
    for (int i = 0; i < 3; ++i) TNode::hits.Add(0);
    std::map<std::string, std::string> const lf = run_in("lf", "\n");
    ASSERT_GT(lf.size(), 2u);
    for (char const* end : {"\r", "\r\n"}) {
        SCOPED_TRACE(end[1] ? "CR LF" : "CR");
        std::map<std::string, std::string> const other = run_in(end[1] ? "crlf" : "cr", end);
        ASSERT_EQ(other.size(), lf.size());
        for (auto const& [name, text] : lf) {
            SCOPED_TRACE(name);
            ASSERT_EQ(other.count(name), 1u);
            EXPECT_TRUE(text == other.at(name)) << "the runs differ in " << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ExamplesWithAnyLineEnds,
                         ::testing::Values("example", "frequency", "microsat", "rflp", "standard"));

}  // namespace
