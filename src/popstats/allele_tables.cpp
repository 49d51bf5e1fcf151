#include "popstats/allele_tables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace popstats {

int allele_size(std::string_view text)
{
    std::string const copy(text);
    double const value = std::strtod(copy.c_str(), nullptr) + 0.5;
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

std::string_view size_spelling(std::string_view text, char missing)
{
    bool const whole = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    if (!whole || text[0] != '0' || text.size() == 1) return text;
    // The first digit of the size; the last zero of zeros alone (the size 0).
    std::size_t const first = std::min(text.find_first_not_of('0'), text.size() - 1);
    std::string_view const size = text.substr(first);
    return size.size() == 1 && size[0] == missing ? text.substr(first - 1) : size;
}

bool size_taken(std::string_view text)
{
    std::string const copy(text);
    return !(std::strtod(copy.c_str(), nullptr) > largest_allele_size);
}

std::string refused_size_text(std::string_view size, std::string_view holder, int locusNumber)
{
    constexpr std::size_t longest_shown = 20;
    std::string text("Allele size \"");
    if (size.size() <= longest_shown)
        text.append(size);
    else
        text.append(size.substr(0, 12)).append("... (").append(std::to_string(size.size())).append(" digits)");
    return text.append("\" of ")
        .append(holder)
        .append(" at locus ")
        .append(std::to_string(locusNumber))
        .append(" is larger than ")
        .append(std::to_string(static_cast<long>(largest_allele_size)))
        .append(", the largest size the analyses take");
}

double expected_heterozygosity(std::span<double const> counts, double n)
{
    if (n <= 1.0) return 0.0;
    double squares = 0.0;
    for (double c : counts) squares += c * c;
    return n / (n - 1.0) * (1.0 - squares / (n * n));
}

MeanSd mean_and_sd(std::span<double const> values)
{
    MeanSd r;
    if (values.empty()) return r;
    double const m = static_cast<double>(values.size());
    double sum = 0.0;
    for (double v : values) sum += v;
    double const mean = sum / m;
    r.mean = mean;
    if (values.size() < 2) return r;
    // Second pass: deviations from the mean, so that large values close to
    // each other keep the digits of their spread; their sum, 0 but for the
    // rounding of the mean, corrects the squares for it (equal values then
    // have a variance of exactly 0).
    double deviations = 0.0, squares = 0.0;
    for (double v : values) {
        deviations += v - mean;
        squares += (v - mean) * (v - mean);
    }
    double const variance = (squares - deviations * deviations / m) / (m - 1.0);
    r.sd = variance > 0.0 ? std::sqrt(variance) : 0.0;
    return r;
}

double frequency_sd(double p, double n)
{
    double const v = p * (1.0 - p);
    double const root = v > 0.0 ? std::sqrt(v) : 0.0;
    return n >= 2.0 ? root / std::sqrt(n - 1.0) : root;
}

}  // namespace popstats
