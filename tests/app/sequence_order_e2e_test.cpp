// The results of a project do not depend on the order in which a sample
// lists its haplotype entries (sequences, haplotypes or individuals).
//
// The worked case: five sequences, one with a gap (then an N) at a site
// where the others hold A and G, give one number of segregating sites, one
// Tajima's D and one number of polymorphic sites whichever comes first.
//
// The same property over every example project and every analysis, with
// the other ways of writing the same data, is the metamorphic test
// (same_data_e2e_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/result_numbers.h"
#include "app/tavicore_fixture.h"

namespace {

using result_numbers::document_numbers;

// ------------------------------------------------------------ fixture

class SequenceOrder : public TavicoreTest {
protected:
    // Runs name.tvp (written from project) with settings; the result
    // document.
    std::string run_project(std::string const& name, std::string const& project, std::string const& settings)
    {
        write_file(name + ".tvp", project);
        write_file(name + ".tvs", settings);
        TavicoreRun const r = tavicore({name + ".tvp", name + ".tvs", "run_silent"});
        EXPECT_EQ(r.status, 0) << name << "\n" << r.out << r.err;
        return read_file(name + ".res/" + name + ".htm");
    }
};

// ------------------------------------------------------------ fixtures

// Five sequences of ten sites; site 4 holds A and G in four of them and a
// gap or an N (given as first) in the fifth; site 10 holds A and T.
std::string five_sequences(std::string const& name, std::vector<std::string> const& sequences)
{
    std::string text = "[Profile]\n  Title=\"" + name +
                       "\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n"
                       "  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"" + name +
                       "\"\n  SampleSize=5\n  SampleData={\n";
    for (std::size_t i = 0; i < sequences.size(); ++i)
        text += "    h" + std::to_string(i + 1) + " 1 " + sequences[i] + "\n";
    return text + "}\n";
}

char const* const tajima_settings = "TaskNumber=66\nXMLOutput=0\nComputeTheta=2\nNumSimulFuTest=0\n";

}  // namespace

// Script case: S = 2 (site 4, A/G among the four sequences without the gap
// or N, and site 10, A/T) and 2 polymorphic sites in every order. Tajima's D
// for n = 5, S = 2, pi = 1 (site 4: 2 x 2 A/G pairs, site 10: 3 x 2 A/T
// pairs, over 10 pairs): a1 = 25/12, a2 = 205/144, e1 = 0.0096,
// e2 = 0.0039328; D = (1 - 2/a1) / sqrt(2 e1 + 2 e2) = 0.24314.
TEST_F(SequenceOrder, SegregatingSitesWhicheverSequenceComesFirst)
{
    std::vector<std::string> const rest = {"ACGATACGTA", "ACGGTACGTA", "ACGATACGTT", "ACGGTACGTT"};
    for (std::string const odd : {"ACG-TACGTA", "ACGNTACGTA"}) {
        for (int position : {0, 1}) {
            std::vector<std::string> sequences = rest;
            sequences.insert(sequences.begin() + position, odd);
            std::string const name = std::string(odd[3] == '-' ? "gap" : "n") + std::to_string(position);
            std::string const doc = run_project(name, five_sequences(name, sequences), tajima_settings);
            auto const values = document_numbers(doc);
            auto value = [&](std::string const& section, std::string const& label) {
                for (auto const& [key, numbers] : values)
                    if (key.starts_with(section) && key.find("| " + label + " #0") != std::string::npos)
                        return numbers.at(0).text;
                return std::string("none");
            };
            SCOPED_TRACE(name);
            std::string const tajima = "== Tajima's test of selective neutrality : (" + name + ")";
            EXPECT_EQ(value(tajima, "No. of sites with substitutions (S)"), "2");
            EXPECT_EQ(value(tajima, "Tajima's D"), "0.24314");
            EXPECT_EQ(value("== Molecular diversity indices : (" + name + ")", "Number of polymorphic sites"), "2");
        }
    }
}
