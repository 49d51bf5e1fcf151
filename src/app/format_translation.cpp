#include "app/format_translation.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "convert/imp_exp.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "project/project.h"
#include "app/batch_driver.h"
#include "app/result_dir_lock.h"

namespace {

// The intermediate file, under a fresh name (create_fresh_file) with the
// project extension.
constexpr char intermediate_pattern[] = "dum_tav_XXXXXX.tvp";

// True when both paths name one existing file (through links or other
// spellings too).
bool same_file(my_string const& a, my_string const& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a.text(), b.text(), error);
}

// Why the input cannot be translated: it is missing, a directory, not a
// regular file, or does not open. Empty when it is a regular file that
// opens.
std::string unreadable_input(my_string const& input)
{
    InputKind const kind = input_kind(input.text());
    if (kind == InputKind::regular) return "";
    std::string const why = kind == InputKind::missing ? "is not found" : why_unreadable(kind);
    return std::string("the input file ") + input.text() + " " + why + " (see " + E.log_file_name.text() +
           "): nothing was written";
}

// Makes the intermediate file in the working directory under a fresh name,
// so that no file of the user is ever written or deleted in its place, as
// one of the project's temporary files (removed by its clean-up, or by a
// stop before then). Returns its path; empty, with the reason in failure,
// when it cannot be made.
std::string make_intermediate(my_string const& working_dir, std::string& failure)
{
    std::string path = std::string(working_dir.text()) + intermediate_pattern;
    if (!PPP->TranslatorFiles.make(path).is_open()) {
        failure = std::string("the translator's intermediate file cannot be made in the working directory ") +
                  (working_dir.is_null() ? "." : working_dir.text()) + " (" + std::strerror(errno) +
                  "): nothing was written";
        return "";
    }
    return path;
}

// A project's cleaned copies go into its result directory, where a run of
// the project may be working: the translation of a project holds that
// directory as a run does, locked, and is refused (with the reason in
// refusal) while another tavicore holds it. A directory that cannot be
// opened is left to the cleaner, which makes no copy there and says why.
bool hold_result_dir(my_string const& project, LockedResultDir& locked, std::string& refusal)
{
    my_string result_dir = project;
    result_dir.remove_extension();
    result_dir += ".res/";
    MY_CreateDirectory(result_dir.text());
    std::string message;
    switch (lock_result_dir(project.text(), result_dir.text(), LockHolder::translation, locked, message)) {
    case LockedResultDir::Outcome::in_use: refusal = message; return false;
    case LockedResultDir::Outcome::unlocked: E.report(WARNING, message); break;
    case LockedResultDir::Outcome::locked:
    case LockedResultDir::Outcome::not_opened: break;
    }
    return true;
}

}  // namespace

std::string translate_data_file(TranslationRequest const& request)
{
    std::string const unreadable = unreadable_input(request.input_file);
    if (!unreadable.empty()) return unreadable;
    if (same_file(request.output_file, request.input_file))
        return std::string("translation refused, the output file is the input file: ") + request.input_file.text() +
               " -> " + request.output_file.text() + "; nothing was written";
    std::string failure;
    LockedResultDir locked;
    if (request.input_code == TavimoroFormat && !hold_result_dir(request.input_file, locked, failure)) return failure;
    std::string const intermediate = make_intermediate(request.working_dir, failure);
    if (intermediate.empty()) return failure;

    imp_exp translator;
    translator.project = PPP.get();
    translator.genepop_genotypic = request.genotypic;
    translator.matrix_file = request.dist_matrix_file;
    translator.pop_directory = request.pop_file_dir;
    translator.working_directory = request.working_dir;

    {
        std::ofstream out(intermediate, std::ios::trunc);
        translator.import_data(request.input_code, request.input_file.text(), intermediate.c_str(), &out);
        out.close();
        if (!translator.unread_file.empty())
            failure = "cannot read " + translator.unread_file + ": nothing was written";
        else if (out.fail())
            failure = "the translator's intermediate file " + intermediate + " could not be written (" +
                      std::strerror(errno) + "): nothing was written";
    }
    if (!failure.empty()) {
        PPP->clean();   // deletes the intermediate file
        return failure;
    }
    return translator.export_data(request.output_code, intermediate.c_str(), request.output_file.text());
}
