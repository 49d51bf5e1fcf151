#include "report/result_names.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

namespace {

bool is_among(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The number that text writes as a run writes its counts (std::to_string
// of an int that is not negative: decimal digits, no leading zero); -1 for
// any other text, so that a user's "p_000" or "AllFreqLocus_007.txt" is
// never taken for a run's.
long long number_written(std::string_view text)
{
    constexpr std::size_t longest = 10;   // the digits of INT_MAX
    if (text.empty() || text.size() > longest || (text.size() > 1 && text[0] == '0') ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    long long n = 0;
    for (char const c : text) n = 10 * n + (c - '0');
    return n <= INT_MAX ? n : -1;
}

// What name holds between head and tail; false when it does not begin with
// head and end with tail.
bool between(std::string_view name, std::string_view head, std::string_view tail, std::string_view& middle)
{
    if (name.size() < head.size() + tail.size() || !name.starts_with(head) || !name.ends_with(tail)) return false;
    middle = name.substr(head.size(), name.size() - head.size() - tail.size());
    return true;
}

// head, then a number from first on, then tail.
bool is_numbered(std::string_view name, std::string_view head, std::string_view tail, long long first = 0)
{
    std::string_view number;
    return between(name, head, tail, number) && number_written(number) >= first;
}

// head, then the numbers of a pair of samples joined by '_', the first
// above the second (the run writes each pair once so), then tail.
bool is_pair_numbered(std::string_view name, std::string_view head, std::string_view tail)
{
    std::string_view pair;
    if (!between(name, head, tail, pair)) return false;
    std::size_t const joint = pair.find('_');
    if (joint == std::string_view::npos) return false;
    long long const second = number_written(pair.substr(joint + 1));
    return second >= 0 && number_written(pair.substr(0, joint)) > second;
}

// A spectrum of the run whose files are named from stem, in the result
// directory or in a bootstrap replicate's directory: minor-allele and
// derived-allele spectra of a sample, of a pair of samples, of all samples.
bool is_spectrum_name(std::string_view name, std::string_view stem)
{
    if (!name.starts_with(stem)) return false;
    std::string_view const rest = name.substr(stem.size());
    return is_among(rest, {"_MSFS.obs", "_DSFS.obs"}) || is_numbered(rest, "_MAFpop", ".obs") ||
           is_numbered(rest, "_DAFpop", ".obs") || is_pair_numbered(rest, "_jointMAFpop", ".obs") ||
           is_pair_numbered(rest, "_jointDAFpop", ".obs");
}

bool is_top_result_name(std::string_view name, std::string_view stem, bool is_directory)
{
    if (is_directory) return is_among(name, {"bootSFS", "PhaseDistribution"});
    if (is_among(name, {"PopNames.txt", "AllAlleleFreqs.txt", "MissDataPerLocus.txt", "ld_dis.xl",
                        "fdist2_ObsOut.txt", "fdist2_simOut.txt", "sims.tvb"}) ||
        is_numbered(name, "AllFreqLocus_", ".txt", 1) || is_spectrum_name(name, stem))
        return true;
    if (!name.starts_with(stem)) return false;
    std::string_view const rest = name.substr(stem.size());
    return is_among(rest, {".htm", ".xml", "_main.htm", "_tree.htm", ".js", ".va", ".vb", ".vc", ".vd",
                           "_numPolymSites.obs"}) ||
           is_numbered(rest, "_sim", ".tvp", 1);
}

}  // namespace

bool is_result_file_name(std::string_view folder, std::string_view name, std::string_view stem, bool is_directory)
{
    if (folder.empty()) return is_top_result_name(name, stem, is_directory);
    if (folder == "PhaseDistribution/")
        return !is_directory && (is_among(name, {"QMS_Best_Phases.tvp", "QMS_PhaseDistribution.tvb"}) ||
                                 is_numbered(name, "QMS_EstimatedPhase#", ".tvp"));
    std::string_view const replicates = "bootSFS/";
    if (folder == replicates)
        return is_directory && name.starts_with(stem) && is_numbered(name.substr(stem.size()), "_", "");
    // A replicate's directory, bootSFS/stem_K/.
    std::string_view const replicate = folder.substr(0, folder.size() - 1);
    return !is_directory && folder.starts_with(replicates) && folder.ends_with('/') &&
           is_result_file_name(replicates, replicate.substr(replicates.size()), stem, true) &&
           is_spectrum_name(name, stem);
}

std::string longest_result_name(std::string const& project_name, bool joint_spectra)
{
    my_string stem_text(project_name.c_str());
    stem_text.remove_extension();
    std::string const stem = stem_text.text();
    std::vector<std::string> names{project_name,
                                   stem + ".htm.tmp.kept" + std::to_string(last_kept_aside_number)};
    if (joint_spectra) names.insert(names.end(), {stem + "_jointMAFpop1_0.obs", stem + "_numPolymSites.obs"});
    return *std::max_element(names.begin(), names.end(),
                             [](std::string const& a, std::string const& b) { return a.size() < b.size(); });
}

my_string result_doc_stem(my_string const& result_doc_path)
{
    my_string stem = result_doc_path;
    if (stem.length() >= 4) stem.set_length(stem.length() - 4);
    return stem;
}

ResultDocNames make_result_doc_names(my_string const& result_doc_path, my_string const& working_dir,
                                     my_string const& run_time)
{
    ResultDocNames names;
    my_string const stem = result_doc_stem(result_doc_path);
    names.result_doc_path = result_doc_path;
    names.result_doc_copy = result_doc_path;
    names.frame_page_path = stem + "_main.htm";
    names.tree_page_path = stem + "_tree.htm";
    names.tree_data_path = stem + ".js";
    names.script_dir = working_dir;
    names.tree_style_path = names.script_dir + "ftie4style.css";
    names.tree_script_path = names.script_dir + "ftiens4.js";
    names.run_stamp = run_time;
    names.run_stamp.remove_blanks();
    return names;
}

my_string make_result_doc_path(my_string const& clean_project_path, bool xml)
{
    my_string path = clean_project_path;
    path.remove_extension();
    path += xml ? ".xml" : ".htm";
    return path;
}

my_string format_run_time(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[80];
    if (std::strftime(text, sizeof text, "%d/%m/%y at %H:%M:%S", &local) == 0) text[0] = '\0';
    return my_string(text);
}

ResBacNames build_res_bac_names(my_string const& input_file)
{
    ResBacNames names;
    my_string stem = input_file;
    stem.remove_extension();
    names.result_doc_path = stem + ".htm";
    names.backup_path = stem + ".bac";
    names.project_dir = names.result_doc_path;
    names.project_dir.extract_path();
    return names;
}
