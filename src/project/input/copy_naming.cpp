#include "project/input/copy_naming.h"

namespace project {

namespace {

// True when name (a last component) is a name that the run writes into the
// result directory of the project whose name without extension is stem:
// no copy may take it.
bool is_a_run_file_name(std::string const& name, std::string const& stem)
{
    // The log, the linkage side file, and every file named after the
    // project: its copy, the result document, the browser pages, the tree
    // data, the back-up and the null distributions.
    if (name == "Tavimoro_log.txt" || name == "ld_dis.xl") return true;
    return name.size() > stem.size() && name.compare(0, stem.size(), stem) == 0 &&
           (name[stem.size()] == '.' || name[stem.size()] == '_');
}

// Where the extension of a name begins (its last '.', unless that is its
// first character); the name's length when it has none.
std::string::size_type extension_start(std::string const& name)
{
    std::string::size_type const dot = name.rfind('.');
    return dot == 0 || dot == std::string::npos ? name.size() : dot;
}

// The name numbered n made from base.
std::string candidate(std::string const& base, int n, std::string const& stem)
{
    if (n == 1) return base;
    std::string::size_type const dot = extension_start(base);
    std::string numbered = base.substr(0, dot) + "_" + std::to_string(n) + base.substr(dot);
    // A name of the run's own files stays one with a number inserted
    // ("p.htm" gives "p_2.htm"): such a copy gets a leading number.
    if (is_a_run_file_name(numbered, stem))
        numbered = std::string("x").append(std::to_string(n)).append("_").append(base);
    return numbered;
}

bool is_taken(std::string const& name, TakenNames const& taken)
{
    return is_a_run_file_name(name, taken.project_stem) || taken.copies.contains(name) ||
           taken.standing(name) != nullptr;
}

// Why the copy of the external file whose name's last component is base may
// not be named name (longer than a file name holds in the result directory;
// what took base, when name is numbered, and what to do), to follow the
// file's path; empty when it may.
std::string name_refusal(std::string const& base, std::string const& name, TakenNames const& taken)
{
    std::string const& dir = taken.result_dir;
    long const limit = taken.name_limit;
    long const length = static_cast<long>(name.size());
    if (length <= limit) return "";
    // A numbered name: why the file's own name was taken.
    std::string const took = dir + base;
    std::string why, move;
    if (base == name) {
        // The external file's own name does not fit here.
    } else if (char const* const kind = taken.standing(base)) {
        why = std::string(", as ") + kind + " stands at " + took;
        move = "move " + took + " elsewhere or ";
    } else {
        why = taken.copies.contains(base) ? ", as another external file's copy is named " + took
                                          : ", as " + took + " is a name of the run's own files";
    }
    std::string const shorter = std::to_string(length - limit) + (length - limit == 1 ? " byte" : " bytes");
    return " would be named " + dir + name + ", of " + std::to_string(length) +
           " bytes, where a file name holds at most " + std::to_string(limit) + why + ": " + move +
           "shorten the external file's name by " + shorter + " or more, then run the project again";
}

}  // namespace

CopyName name_copy(std::string const& base, std::string const& source, int last, TakenNames const& taken)
{
    CopyName named;
    named.number = last;
    do {
        ++named.number;
    } while (is_taken(candidate(base, named.number, taken.project_stem), taken));
    named.name = candidate(base, named.number, taken.project_stem);
    if (std::string const refusal = name_refusal(base, named.name, taken); !refusal.empty())
        named.refusal = std::string("the cleaned copy of the external file ") + source + refusal;
    return named;
}

}  // namespace project
