// Fixture of the sample-collection tests: a fresh directory with the log
// open (it is also the run's result directory, where external sample-data
// files lie), a collection read from a "[[Samples]]" subsection written to
// a file there, and the class-wide data type and locus separator put back
// after each test.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "model/haplo_db.h"
#include "model/report_lines.h"
#include "project/profile_settings.h"
#include "project/samples.h"
#include "config/settings.h"

namespace tavi_test {

class SamplesTest : public LogDirTest {
protected:
    Samples samples;
    Haplo_DB list;
    ::settings run;
    ProfileSettings profile;
    int lineNumber = 0;
    my_string line;
    bool nameSeen = false;
    bool sizeSeen = false;
    bool dataSeen = false;

    void SetUp() override
    {
        LogDirTest::SetUp();
        saved_type_ = ProfileSettings::DataType;
        saved_separator_ = ProfileSettings::LocusSeparator;
        use(DNA, '\0');
        run.result_dir = (dir.string() + "/").c_str();
        profile.RunSettings = &run;
        profile.NbSamples = 2;
    }

    void TearDown() override
    {
        ProfileSettings::DataType = saved_type_;
        ProfileSettings::LocusSeparator = saved_separator_;
        LogDirTest::TearDown();
    }

    static void use(TDataType type, char separator)
    {
        ProfileSettings::DataType = type;
        ProfileSettings::LocusSeparator = separator;
    }

    // Reads text, the lines after a "[[Samples]]" header, into the
    // collection with the fixture's profile and list.
    int read(std::string const& text)
    {
        write_file("project.tvp", text);
        std::ifstream in(dir / "project.tvp");
        return samples.NewReadSamples(in, profile, list, lineNumber, line, nameSeen, sizeSeen, dataSeen);
    }

    // Number of reports of kind from origin with the message text.
    int reports(std::string const& kind, std::string const& origin, std::string const& text)
    {
        return count_reports(log_lines(), kind, origin, text);
    }

    // Number of log lines that hold text.
    int logged(std::string const& text)
    {
        int n = 0;
        for (std::string const& l : log_lines()) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    // "id:count" of every entry of sample i, in order.
    std::vector<std::string> entries(long i) const
    {
        std::vector<std::string> out;
        Population const& p = *samples.Populations[i];
        for (long k = 0; k < p.haplotypeEntries.count(); ++k)
            out.push_back(std::string(p.haplotypeEntries[k]->def->id.text()) + ":" +
                          std::to_string(p.haplotypeEntries[k]->count));
        return out;
    }

    // The names of the samples, in order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (long i = 0; i < samples.count(); ++i) out.push_back(samples.Populations[i]->name.text());
        return out;
    }

private:
    TDataType saved_type_ = STANDARD;
    char saved_separator_ = '\0';
};

// A haplotypic sample block with one entry line per element of lines.
inline std::string block(std::string const& name, std::string const& size, std::vector<std::string> const& lines)
{
    std::string text = "SampleName=\"" + name + "\"\n";
    if (!size.empty()) text += "SampleSize=" + size + "\n";
    text += "SampleData={\n";
    for (std::string const& l : lines) text += "  " + l + "\n";
    return text + "}\n";
}

}  // namespace tavi_test
