// Where the spatial-expansion fits of a sample land in the batch summary
// files, by MismatchSpatialExpNumParams: the line of mismatch_sp3.sum holds
// the fit that ran last (the three-parameter fit with 2 and 3, the
// four-parameter fit with 4), the line of mismatch_sp4.sum the
// four-parameter fit whenever it ran (2 and 4), NA otherwise. The values on
// a line are checked against the fit's own section of the result document.
// Shared by the sequence data types (DNA, RFLP).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "report/batch_streams.h"

namespace tavi_test {

// Eight haplotypes of 22 sites, all different, of mismatch mean 4.25 and
// variance 2.86111: both spatial fits run, and they part (the
// four-parameter theta1 runs to 99999, the three-parameter theta stays
// near 0). One and two stand for the two states of a site.
inline std::vector<std::string> spatial_fit_haplotypes(char one, char two)
{
    std::vector<std::string> texts = {
        "AAAAAAAAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAAAAAACC", "AAAAAAAAAAAAAAAACCCAAA", "AAAAAAAAAAAACCCAAAAAAA",
        "AAAAAAACCCCAAAAAAAAAAA", "AACCCAAAAAAAAAAAAAAAAA", "CAAAAAAAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAAAAACAA"};
    for (std::string& t : texts)
        for (char& c : t) c = c == 'A' ? one : two;
    return texts;
}

enum class SpatialFit { none, three, four };

// The number a text starts with (blanks first skipped), NaN when it starts
// with none (NA).
inline double number(std::string const& text)
{
    char* end = nullptr;
    double const v = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? NAN : v;
}

// The tab-separated fields of a line.
inline std::vector<std::string> fields_of(std::string const& line)
{
    std::vector<std::string> r;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, '\t');) r.push_back(f);
    return r;
}

// The columns theta0, tau, theta, M and converged of a fit line (fields 6
// to 10 after file_name, pop_name, Distance, gamma_a, mean, variance) as
// the fit's section of the document gives them: NA for none; Theta0, Tau,
// Theta1, M of the four-parameter fit; Theta, Tau, Theta, M of the
// three-parameter fit (its theta0 is its theta). The document prints 3
// decimals (0.0005) and the file 6 significant digits: the tolerance is
// their sum. A section saying "did not converge" is "no".
inline void expect_fit_columns(std::string const& line, std::string const& doc, SpatialFit fit)
{
    std::vector<std::string> const f = fields_of(line);
    ASSERT_GE(f.size(), 11u) << line;
    if (fit == SpatialFit::none) {
        for (std::size_t i = 6; i <= 10; ++i) EXPECT_EQ(f[i], "NA") << i;
        return;
    }
    char const* const heading =
        fit == SpatialFit::four ? "assuming different deme size before (theta0)" : "assuming constant deme size";
    std::size_t const at = doc.find(heading);
    ASSERT_NE(at, std::string::npos) << heading << "\n" << doc;
    std::size_t const m = doc.find("\nM ", at);
    ASSERT_NE(m, std::string::npos) << doc;
    std::string const section = doc.substr(at, doc.find('\n', m + 1) - at);
    auto value = [&](std::string const& label) {
        std::size_t const p = section.find("\n" + label + " ");
        EXPECT_NE(p, std::string::npos) << label << "\n" << section;
        return p == std::string::npos ? NAN : number(section.substr(section.find(": ", p) + 2));
    };
    bool const four = fit == SpatialFit::four;
    double const expected[] = {value(four ? "Theta0" : "Theta"), value("Tau"), value(four ? "Theta1" : "Theta"),
                               value("M")};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(number(f[6 + i]), expected[i], 0.0005 + 5e-6 * std::fabs(expected[i])) << line;
    bool const converged = section.find("did not converge") == std::string::npos;
    EXPECT_EQ(f[10], converged ? "yes" : "no") << line;
}

// For each case, the sequence of analyses (sequence, returning the result
// document) run with the spatial fit settings and the mismatch summary
// streams open; then the lines of mismatch_sp3.sum and mismatch_sp4.sum.
inline void expect_spatial_fit_lines(::settings& run, std::function<std::string()> const& sequence)
{
    struct Case {
        bool spatial;
        int params;
        SpatialFit sp3;
        SpatialFit sp4;
    };
    Case const cases[] = {
        {true, 3, SpatialFit::three, SpatialFit::none}, {true, 4, SpatialFit::four, SpatialFit::four},
        {true, 2, SpatialFit::three, SpatialFit::four}, {true, 5, SpatialFit::none, SpatialFit::none},
        {false, 2, SpatialFit::none, SpatialFit::none},
    };
    run.NumBootExpDem = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE("MismatchSpatialExp " + std::to_string(c.spatial) + ", MismatchSpatialExpNumParams " +
                     std::to_string(c.params));
        run.MismatchSpatialExp = c.spatial;
        run.MismatchSpatialExpNumParams = c.params;
        _MISMATCH_ = 1;
        for (BatchStream* os : {&ofs_mismatch, &ofs_mismatch_sp3, &ofs_mismatch_sp4, &ofs_only_mismatch})
            *os = std::make_unique<std::ostringstream>();
        std::string const doc = sequence();
        auto line = [](BatchStream const& os) { return static_cast<std::ostringstream&>(*os).str(); };
        expect_fit_columns(line(ofs_mismatch_sp3), doc, c.sp3);
        expect_fit_columns(line(ofs_mismatch_sp4), doc, c.sp4);
        EXPECT_TRUE(line(ofs_mismatch_sp4).ends_with('\n'));
        _MISMATCH_ = 0;
        for (BatchStream* os : {&ofs_mismatch, &ofs_mismatch_sp3, &ofs_mismatch_sp4, &ofs_only_mismatch})
            os->reset();
    }
}

}  // namespace tavi_test
