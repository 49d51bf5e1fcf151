#include "app/run_plan.h"

#include <string_view>
#include <utility>

#include "app/format_translation.h"
#include "foundation/text_lines.h"

namespace {

// Format names of the translation block and their codes; 0 for a name
// that is not in the table.
int format_code(my_string const& name)
{
    static constexpr std::pair<std::string_view, FormatCode> formats[] = {
        {"Genepop", GenepopFormat}, {"Phylip", PhylipFormat},     {"Mega", MegaFormat},
        {"Biosys", BiosysFormat},   {"Veltrano", VeltranoFormat}, {"Tavimoro", TavimoroFormat},
    };
    for (auto const& [format, code] : formats)
        if (format == name.text()) return code;
    return 0;
}

// The working directory of line 1, ending in '/' unless empty (a
// backslash is a character of a folder name, not a separator).
my_string working_dir_of(my_string dir)
{
    int const n = dir.length();
    if (n > 0 && dir.text()[n - 1] != '/') dir += '/';
    return dir;
}

// The translation block: its four lines, then as many as the input format
// asks for, each read even when the file has ended (then empty).
TranslationBlock read_translation(RunFileLines& lines)
{
    TranslationBlock block;
    block.input_format = lines.next();
    block.output_format = lines.next();
    block.input_file = lines.next();
    block.output_file = lines.next();
    block.input_code = format_code(block.input_format.text);
    int const format_lines = block.input_code == GenepopFormat ? 1 : block.input_code == VeltranoFormat ? 2 : 0;
    for (int line = 0; line < format_lines; ++line) block.format_lines.push_back(lines.next());
    if (lines.stream().bad()) block.read_error = read_error(lines.stream());
    block.output_code = format_code(block.output_format.text);
    return block;
}

// The flag lines of a project block, each read while the run file can be
// read.
std::vector<RunFileLine> read_flags(RunFileLines& lines)
{
    std::vector<RunFileLine> flags;
    for (int flag = 0; flag < 2 && lines.stream().good(); ++flag) flags.push_back(lines.next());
    return flags;
}

// The project blocks up to "end", "END" or a read that fails, and how the
// list ended.
void read_project_list(RunFileLines& lines, RunPlan& plan)
{
    RunFileLine line = lines.next();
    while (!is_terminator(line.text) && !lines.stream().fail()) {
        plan.projects.push_back({std::move(line), read_flags(lines)});
        line = lines.next();
    }
    plan.list_end = std::move(line);
    std::istream& run = lines.stream();
    plan.unreadable = run.fail() && !run.eof();
    if (run.bad()) plan.read_error = read_error(run);
    plan.lines_read = lines.read();
}

}  // namespace

RunPlan read_run_plan(std::istream& run)
{
    RunPlan plan;
    plan.opened = static_cast<bool>(run);
    if (!plan.opened) return plan;
    RunFileLines lines(run);
    plan.working_dir_line = lines.next();
    plan.working_dir = working_dir_of(plan.working_dir_line.text);
    plan.mode_line = lines.next();
    plan.mode = mode_of(plan.mode_line.text);
    if (plan.mode == Mode::translate) {
        plan.translation = read_translation(lines);
        return plan;
    }
    if (plan.mode == Mode::specific_settings) plan.settings_line = lines.next();
    read_project_list(lines, plan);
    return plan;
}

RunFileLine const& project_line(RunPlan const& plan, std::size_t at)
{
    return at < plan.projects.size() ? plan.projects[at].path : plan.list_end;
}
