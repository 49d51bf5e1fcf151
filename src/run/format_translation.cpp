#include "run/format_translation.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "convert/imp_exp.h"
#include "foundation/errors.h"
#include "run/batch_driver.h"

namespace {

constexpr char intermediate_name[] = "dum_tav.tvp";

// True when both paths name one existing file (through links or other
// spellings too).
bool same_file(my_string const& a, my_string const& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a.text(), b.text(), error);
}

// The refusals that keep a translation from writing over a file it reads:
// the output or the intermediate file naming the input, or the output
// naming the intermediate file. Logs the reason and returns false.
bool paths_allowed(TranslationRequest const& request, my_string const& intermediate)
{
    char const* reason = nullptr;
    if (same_file(request.output_file, request.input_file))
        reason = "the output file is the input file";
    else if (same_file(intermediate, request.input_file))
        reason = "the input file is the translator's intermediate file";
    else if (same_file(request.output_file, intermediate))
        reason = "the output file is the translator's intermediate file";
    if (reason == nullptr) return true;
    if (_AOS_)
        *_AOS_ << "\tTranslation refused, " << reason << ": " << request.input_file << " -> " << request.output_file
               << "; nothing was written\n";
    return false;
}

}  // namespace

int translate_data_file(TranslationRequest const& request)
{
    my_string const intermediate = request.working_dir + intermediate_name;
    if (!paths_allowed(request, intermediate)) return 0;

    imp_exp translator;
    translator.project = PPP.get();
    translator.genepop_genotypic = request.genotypic;
    translator.matrix_file = request.dist_matrix_file;
    translator.pop_directory = request.pop_file_dir;
    translator.working_directory = request.working_dir;

    {
        std::ofstream out(intermediate.text(), std::ios::trunc);
        PPP->TranslatorFiles.emplace_back(intermediate.text());
        translator.import_data(request.input_code, request.input_file.text(), intermediate.text(), &out);
    }
    std::ofstream out(request.output_file.text(), std::ios::trunc);
    translator.export_data(request.output_code, intermediate.text(), request.output_file.text(), &out);
    return 1;
}
