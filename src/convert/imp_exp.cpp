#include "convert/imp_exp.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>

#include "foundation/errors.h"
#include "foundation/file_descriptor.h"
#include "foundation/file_helpers.h"
#include "foundation/output_aside.h"
#include "foundation/text_lines.h"
#include "model/phenotype.h"
#include "project/input/cleaner.h"
#include "project/population.h"
#include "project/project.h"
#include "app/format_translation.h"
#include "config/settings.h"

namespace {

constexpr std::int64_t allele_vectors_task = 4096;
// The preparation's results, under a fresh name (create_fresh_file).
constexpr char preparation_results_pattern[] = "trans_out_XXXXXX.txt";

template <class... Parts>
void log(Parts const&... parts)
{
    if (_AOS_) (*_AOS_ << ... << parts);
}

void log_line(std::string const& text)
{
    if (_AOS_) convert::write_line(*_AOS_, text);
}

// The local date and time as "dd/mm/yyyy at hh:mm:ss".
std::string time_stamp()
{
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d/%m/%Y at %H:%M:%S", &local);
    return text;
}

}  // namespace

namespace convert {

char const* format_label(int code)
{
    switch (code) {
    case GenepopFormat: return "\"GenePop\" ";
    case PhylipFormat: return "\"Phylip\" ";
    case MegaFormat: return "\"Mega\" ";
    case BiosysFormat: return "\"Biosys\" ";
    case VeltranoFormat: return "\"Veltrano\" ";
    default: return "";
    }
}

bool read_line(std::istream& in, std::string& line)
{
    (void)read_text_line(in, line);
    return !in.fail();
}

void write_line(std::ostream& out, std::string const& text)
{
    out << text << '\n';
}

void for_each_gene_copy(Project& project,
                        std::function<void(std::string const& id, long copy, char const* suffix,
                                           std::string const& content)> const& visit)
{
    Samples& samples = *project.SampleSet;
    bool const genotypic = project.Profile.GenotypicData != 0;
    for (long s = 0; s < samples.count(); ++s) {
        Population const& sample = *samples.Populations[s];
        if (genotypic) {
            for (long f = 0; f < sample.phenotypes.phenotypes.count(); ++f) {
                TPhenotype const& ph = *sample.phenotypes.phenotypes[f];
                long const copies = model::whole_count(ph.count + 0.1);
                for (long j = 0; j < copies; ++j) {
                    visit(ph.name.text(), j, "0", ph.alleles1.text());
                    visit(ph.name.text(), j, "1", ph.alleles2.text());
                }
            }
        } else {
            for (long e = 0; e < sample.haplotypeEntries.count(); ++e) {
                PHaploDef const& entry = *sample.haplotypeEntries[e];
                for (long j = 0; j < entry.count; ++j) visit(entry.def->id.text(), j, "", entry.def->content.text());
            }
        }
    }
}

}  // namespace convert

int imp_exp::is_line_blank_rm(std::string& line)
{
    std::size_t const last = line.find_last_not_of(" \t");
    if (last == std::string::npos) return 1;
    line.erase(last + 1);
    return 0;
}

void imp_exp::import_data(int code, char const* input_path, char const* intermediate_path, std::ostream* out)
{
    input_name = input_path;
    source_name = input_path;
    errors_before_reading = E.errors_in_log;
    unread_file.clear();
    output_name = intermediate_path;
    log("\tReading  ", input_name, " ...");
    out_stream = out;
    format = code;
    if (code == TavimoroFormat) {
        read_tavimoro();
    } else {
        create_header();
        switch (code) {
        case GenepopFormat: read_gen_pop(); break;
        case PhylipFormat: read_phylip(); break;
        case MegaFormat: read_mega(); break;
        case BiosysFormat: read_biosys(); break;
        case VeltranoFormat: read_veltrano(); break;
        default: break;
        }
    }
    log_line("\tdone.");
}

void imp_exp::note_if_unread(std::istream& in, std::string const& path)
{
    // A read through the stream's own operators keeps no error: a read()
    // that fails on an open file is an I/O error.
    int const error = read_error(in);
    if (in.bad() && unread_file.empty()) unread_file = path + " (" + std::strerror(error != 0 ? error : EIO) + ")";
}

void imp_exp::note_unopened(std::string const& path, int error)
{
    if (unread_file.empty()) unread_file = path + " (" + std::strerror(error) + ")";
}

imp_exp::Input::Input(imp_exp& translator, std::string path)
    : LineFile(path.c_str()), translator_(translator), path_(std::move(path)), open_error_(is_open() ? 0 : errno)
{
}

imp_exp::Input::~Input()
{
    if (kind() == InputKind::directory || kind() == InputKind::not_regular) {
        if (translator_.unread_file.empty()) translator_.unread_file = path_ + " (" + why_unreadable(kind()) + ")";
    } else if (!is_open())
        translator_.note_unopened(path_, open_error_ != 0 ? open_error_ : EIO);
    else
        translator_.note_if_unread(*this, path_);
}

void imp_exp::create_header()
{
    std::ostream& out = *out_stream;
    convert::write_line(out, "#File created by Tavimoro translator on " + time_stamp() + ")");
    convert::write_line(out, std::string("#The input file was \"") + input_name.text() + "\"  with format " +
                                 convert::format_label(format) + "\n");
}

void imp_exp::read_tavimoro()
{
    cleaner clean;
    (void)clean.execute(ProfileSettings::LocusSeparator, input_name.text());   // returns 1 in every case
    char const* const copy = clean.get_clean_proj();
    if (copy == nullptr) {
        log("\nAn error has occurred while cleaning-up the project...\n", input_name, "\n");
        log_line("");
        return;
    }
    // The stream of the intermediate file is open on output_name: the copy
    // goes through it, so nothing else writes that file meanwhile.
    {
        Input cleaned(*this, copy);
        std::string line;
        while (convert::read_line(cleaned, line)) *out_stream << line << '\n';
    }
    *out_stream << '\n' << std::flush;
    clean.rm_clean_files();
}

void imp_exp::write_tavimoro()
{
    Input in(*this, input_name.text());
    if (!in) return;
    std::string line;
    while (convert::read_line(in, line)) convert::write_line(*out_stream, line);
    // The read that meets the end of the file gives the empty text, which is
    // written too.
    convert::write_line(*out_stream, "");
}

std::string imp_exp::export_data(int code, char const* intermediate_path, char const* output_path)
{
    input_name = intermediate_path;
    output_name = output_path;
    settings& s = project->Settings;
    settings::input_file = input_name;

    // Whatever the preparation writes as results goes to a file of the
    // current directory made under a fresh name and deleted at the end, so
    // that no file of the user (a trans_out.txt of their own, a link
    // planted there) is written, followed or deleted in its place. One that
    // cannot be made is reported as not written, and the results dropped.
    std::string results_path = preparation_results_pattern;
    FileDescriptor made = project->TranslatorFiles.make(results_path);
    if (!made.is_open()) report_unwritten_file(preparation_results_pattern, std::strerror(errno));
    s.result_doc_path = results_path.c_str();
    OutputFile results(std::move(made), results_path);
    s.result_file = &results;
    E.result_file = &results;

    std::string failure;
    if (project->open()) {
        prepare_samples();
        if (E.errors_in_log - project->MantelReadingErrors > errors_before_reading)
            failure = reading_errors_failure();
        else
            failure = write_output(code);
    } else {
        // The output would lack what could not be read: none is written.
        log_line("\t\tTranslator is unable to open the Tavimoro File");
        failure = std::string("the project read from ") + source_name.text() + " cannot be loaded (see " +
                  E.log_file_name.text() + "): " + output_name.text() + " was not written";
    }

    results.close();
    s.result_file = nullptr;
    project->clean();
    return failure;
}

std::string imp_exp::reading_errors_failure() const
{
    // The data would be damaged (as individuals merged for a missing
    // comma): none is written.
    log_line("\t\tThe data read hold errors: no output is written");
    return std::string("reading ") + source_name.text() + " logged errors (see " + E.log_file_name.text() +
           "): " + output_name.text() + " was not written";
}

void imp_exp::prepare_samples()
{
    settings& s = project->Settings;
    if (project->Profile.GenotypicData != 0) {
        std::int64_t const task = s.TaskNumber;
        int const starts = s.InitialConditionsEM;
        int const replicates = s.NumBootstrapReplicatesEM;
        project->Profile.GameticPhase = 0;
        s.TaskNumber = allele_vectors_task;
        s.InitialConditionsEM = 0;
        s.NumBootstrapReplicatesEM = 0;
        if (project->make_run_possible()) project->SampleSet->compute_stuff(project, s);
        s.TaskNumber = task;
        s.InitialConditionsEM = starts;
        s.NumBootstrapReplicatesEM = replicates;
    } else {
        (void)project->make_run_possible();   // a refusal has been reported; the writers see what was read
        project->build_all_vectors(project->AlleleDatabase);
    }
}

std::string imp_exp::write_output(int code)
{
    // Written aside and renamed into place whole, as a new file of its own:
    // a link or a second name at the output's name is replaced, never
    // written through, and a translation that fails or is stopped leaves
    // the earlier output as it was.
    OutputAside aside(output_name.text(), project->TranslatorFiles);
    OutputFile out = aside.open();
    if (!out.is_open())
        return std::string("the output file ") + output_name.text() + " cannot be created (" + std::strerror(errno) +
               "): nothing was written";
    out_stream = &out;
    format = code;
    switch (code) {
    case GenepopFormat: write_gen_pop(); break;
    case PhylipFormat: write_phylip(); break;
    case MegaFormat: write_mega(); break;
    case BiosysFormat: write_biosys(); break;
    case VeltranoFormat: write_veltrano(); break;
    case TavimoroFormat: write_tavimoro(); break;
    default: break;
    }
    out_stream = nullptr;
    if (!unread_file.empty())
        return "cannot read " + unread_file + ": the output file " + output_name.text() + " was not written";
    // Once the output is in place, a stop lets the translation end: said
    // then, so that the new output is not taken for the earlier one.
    aside.hold_stops_once_in_place(std::string("the translation was stopped once its output was in place: ") +
                                   output_name.text() + " is whole, and its temporary files are removed");
    if (!aside.put_in_place(out))
        return out.fail()   // the checked writer has named the file and the reason
                   ? std::string("writing the output file ") + output_name.text() + " failed: it was not written"
                   : std::string("the output file ") + output_name.text() + " cannot be put in place (" +
                         std::strerror(errno) + "): it was not written";
    log("    Writing  ", output_name, "... done.");
    log_line("");
    return "";
}
