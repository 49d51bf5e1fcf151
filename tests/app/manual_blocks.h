// The fenced blocks of the user's manual (docs/*.md, TAVICORE_DOCS), read
// by the test that runs them and by the benchmark of its recipes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace manual_blocks {

struct Fence {
    std::size_t line;
    std::string info;
    std::string text;
};

// The fenced blocks of a Markdown file, in order.
inline std::vector<Fence> fences_of(std::filesystem::path const& file)
{
    std::ifstream in(file);
    std::vector<Fence> fences;
    std::string line;
    std::size_t number = 0;
    Fence* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            if (open) {
                open = nullptr;
            } else {
                fences.push_back({number, line.substr(3), ""});
                open = &fences.back();
            }
            continue;
        }
        if (open) open->text += line + "\n";
    }
    return fences;
}

inline std::vector<std::string> words_of(std::string const& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The text of the block of docs/ whose info string names `name` ("```sh
// fasta2tvp.sh"); empty when there is none.
inline std::string named_block(std::string const& name)
{
    for (auto const& entry : std::filesystem::directory_iterator(TAVICORE_DOCS)) {
        if (entry.path().extension() != ".md") continue;
        for (Fence const& fence : fences_of(entry.path())) {
            std::vector<std::string> const info = words_of(fence.info);
            if (info.size() > 1 && info[1] == name) return fence.text;
        }
    }
    return "";
}

}  // namespace manual_blocks
