#include "app/batch_translation.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "app/batch_messages.h"
#include "app/batch_settings.h"
#include "app/format_translation.h"
#include "foundation/conversions.h"
#include "foundation/random.h"
#include "foundation/stop_signals.h"
#include "foundation/text_lines.h"

namespace {

constexpr long seed_from_clock = 1;

// The directory part of a path: everything up to and including its last
// '/', empty when there is none.
my_string directory_part(my_string const& path)
{
    my_string dir = path;
    dir.extract_path();
    return dir;
}

}  // namespace

int run_translation(TranslationBlock const& block, batch::LinesTaken& lines, CommandLineInput& given)
{
    // A translation reads no settings: those of the command line are
    // recorded as it starts.
    if (!record_settings(given)) return 0;
    TranslationRequest request;
    my_string const input_format = lines.take(block.input_format);
    lines.take(block.output_format);
    request.input_file = lines.take(block.input_file);
    request.output_file = lines.take(block.output_file);
    my_string const log_path = directory_part(request.input_file) + "Tavimoro_log.txt";
    batch::open_log(log_path);
    if (!E.is_open) {
        // As a project's run, a translation does not go on without its log.
        batch::tell("cannot write the log ", log_path, " (", std::strerror(errno), "): nothing was translated");
        return 0;
    }
    initialize_ran3(seed_from_clock);
    request.input_code = block.input_code;
    if (request.input_code == GenepopFormat) request.genotypic = my_atoi(lines.take(block.format_lines[0]).text());
    if (request.input_code == VeltranoFormat) {
        request.dist_matrix_file = lines.take(block.format_lines[0]);
        request.pop_file_dir = lines.take(block.format_lines[1]);
    }
    if (block.read_error >= 0) {
        // A line cut by a read error would be taken for its value (a flag
        // read as 0, an output name cut short).
        report_unread_file(run_file.text(), block.read_error);
        batch::report_failure("the translation block of the run file ", run_file, " cannot be read: nothing was translated");
        E.CloseLog_file();
        return 0;
    }
    request.working_dir = TavimoroExeDirectory;
    request.output_code = block.output_code;
    if (!request.output_code) request.output_code = MegaFormat;
    if (!request.input_code) {
        batch::log("\tUnknown input format \"", input_format, "\": nothing was converted\n");
        return 0;
    }
    if (request.input_code == request.output_code) {
        // Nothing to convert: said, and counted as failed, so that a
        // script never takes the missing output for a written one.
        batch::report_failure("translation refused, the input and output formats are the same (", input_format,
                       "): nothing was written");
        E.CloseLog_file();
        return 0;
    }
    // A stop that comes once the output is in place is held off to here,
    // so that the translation ends whole; it then ends the process.
    foundation::RunEnd translation_end;
    std::string const failure = translate_data_file(request);
    if (!failure.empty())
        batch::report_failure(failure);
    else if (E.reports_in_log > 0)
        batch::tell("translation of ", request.input_file, " into ", request.output_file, " ended with ", E.reports_in_log,
             " warnings or errors, see ", E.log_file_name);
    translation_end.finish();
    E.CloseLog_file();
    return failure.empty() ? 1 : 0;
}
