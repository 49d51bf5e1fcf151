// The run of one project: cleaned copies, result document and navigation
// tree, run banner, reading, project information and settings, run check,
// analysis passes, end banner with the computing time, footer.
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <exception>
#include <fstream>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "config/distance_method_use.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/run_exit.h"
#include "popstats/pop_genetics.h"
#include "project/input/cleaner.h"
#include "project/project.h"
#include "project/input/project_reader.h"
#include "app/batch_driver.h"
#include "report/result_document.h"
#include "report/result_names.h"
#include "report/result_dir_notice.h"
#include "report/result_staging.h"
#include "report/tree_data.h"
#include "report/xml_tags.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int unable_to_open_project_file = 126;
constexpr int invalid_stream = 9;
constexpr int banner_width = 68;
constexpr int separator_width = 72;

// Writes the parts into the log, when one is open.
template <class... Parts>
void write_log(Parts const&... parts)
{
    if (_AOS_) (*_AOS_ << ... << parts);
}

// An end of line: a newline, and the stream flushed.
std::ostream& end_of_line(std::ostream& os)
{
    return os << std::endl;
}

// The result document of one run. While it is open it is the current result
// stream of the settings and the error reporter's echo stream; whatever way
// the run leaves, neither keeps pointing at it afterwards.
class RunDocument {
public:
    explicit RunDocument(settings& run) : run_(run) {}
    RunDocument(RunDocument const&) = delete;
    RunDocument& operator=(RunDocument const&) = delete;
    ~RunDocument()
    {
        if (E.result_file == &doc) E.result_file = nullptr;
        if (run_.result_file == &doc) run_.result_file = nullptr;
    }

    void attach()
    {
        run_.result_file = &doc;
        E.result_file = &doc;
    }

    OutputFile doc;

private:
    settings& run_;
};

// What the run is doing, said when something ends it before its end
// (foundation/run_exit.h); nothing once it has returned. An exception that
// unwinds the run leaves it to be said where the exception is caught.
class RunDoing {
public:
    RunDoing() = default;
    RunDoing(RunDoing const&) = delete;
    RunDoing& operator=(RunDoing const&) = delete;
    ~RunDoing()
    {
        if (std::uncaught_exceptions() == 0) foundation::set_run_doing(nullptr);
    }
    void operator()(char const* what) { foundation::set_run_doing(what); }
};

// The cleaner of the run; an allocation failure ends the run.
std::unique_ptr<cleaner> make_cleaner()
{
    try {
        return std::make_unique<cleaner>();
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "Project::run()", not_enough_memory);
        throw;
    }
}

// The names of the run that depend on the cleaned copy, spelled as the
// project was named: a backslash is a character of a folder name, so the
// copy, the document and the side files stay in the result directory that
// the run made, locked and holds.
void set_copy_names(settings& run, cleaner const& copies)
{
    settings::input_file = copies.get_clean_proj();
    run.result_doc_path = make_result_doc_path(settings::input_file, xmlOutput);
    run.project_dir = copies.get_proj_dir();
    run.result_dir = run.project_dir;
    run.ld_file_name = run.project_dir + "ld_dis.xl";
}

void store_doc_names(settings& run, ResultDocNames const& names)
{
    run.run_stamp = names.run_stamp;
    run.script_dir = names.script_dir;
    run.result_doc_copy = names.result_doc_copy;
    run.tree_page_path = names.tree_page_path;
    run.tree_data_path = names.tree_data_path;
    run.frame_page_path = names.frame_page_path;
    run.tree_style_path = names.tree_style_path;
    run.tree_script_path = names.tree_script_path;
}

ResultDocContext doc_context(settings const& run)
{
    return {run.result_file, xmlOutput, run.result_doc_path, run.tree_data_path, run.run_stamp};
}

// The banner that opens a run, in the document (inside a "run" element of
// an XML document) and in the log.
void write_run_banner(std::ostream& doc, int run_number, my_string const& start_time)
{
    std::string const rule(banner_width, '/');
    TXmlTag const run_tag("run");
    TXmlTag::time = start_time;
    if (xmlOutput) doc << run_tag.open();
    doc << "\n" << rule << "\n" << "RUN NUMBER " << run_number << " (" << start_time << ")" << end_of_line
        << rule << "\n\n";
    if (xmlOutput) doc << run_tag.close();
    write_log(rule, "\n", "RUN NUMBER ", run_number, " (", start_time, ")", end_of_line, rule, "\n", end_of_line);
}

// The banner that closes a complete run, with its computing time.
void write_end_banner(std::ostream& os, int run_number, my_string const& end_time, long ms)
{
    std::string const rule(banner_width, '/');
    os << "\n" << rule << "\n" << "END OF RUN NUMBER " << run_number << " (" << end_time << ")"
       << "\nTotal computing time for this run : " << computing_time_text(ms) << end_of_line << rule << "\n"
       << end_of_line;
}

// The locus separator of DNA and RFLP data is dropped from their sequences.
void remove_sequence_separators(Samples& samples, std::ostream& doc)
{
    if (ProfileSettings::DataType != DNA && ProfileSettings::DataType != RFLP) return;
    if (ProfileSettings::LocusSeparator == '\0') return;
    samples.rm_separators();
    ProfileSettings::LocusSeparator = '\0';
    doc << "\nWarning: The locus separator has been removed\n-------\n\n";
    write_log("\nWarning: The locus separator has been removed\n\n");
}

void write_project_information(std::ostream& doc, ProfileSettings const& profile, settings const& run)
{
    doc << "\nProject information:" << "\n--------------------\n" << "\tNbSamples      =  " << profile.NbSamples
        << "\n" << "\tDataType       =  " << data_type_name(ProfileSettings::DataType) << "\n"
        << "\tGenotypicData  =  " << profile.GenotypicData << "\n";
    if (profile.GenotypicData != 0)
        doc << "\tGameticPhase   =  " << profile.GameticPhase << "\n" << "\tRecessiveData  =  "
            << run.RecessiveAllelesEM << "\n";
    doc << end_of_line;
}

// Individual level of the AMOVA: not for haplotypic data, nor for data of
// unknown phase when conventional FST is computed.
void limit_individual_level(settings& run, ProfileSettings const& profile)
{
    if (profile.GenotypicData == 0 || (profile.GameticPhase == 0 && run.ComputeConventionalFST != 0))
        run.IncludeIndividualLevel = 0;
}

// True when every name the run makes in its result directory fits in a
// file name there. Otherwise the project is refused before anything is
// written: a name that does not fit would fail the run, or, made only
// when a later run keeps aside what a killed run left, every run after the
// kill. Said in the log and on standard error, with the longest name, its
// length and the limit.
bool result_names_fit(my_string const& project_path, settings const& run)
{
    my_string result_dir = project_path;
    result_dir.remove_extension();
    result_dir += ".res/";
    std::string const path = project_path.text();
    std::string const longest = longest_result_name(path.substr(path.rfind('/') + 1), run.ComputeJointSFS != 0);
    long const limit = file_name_limit(result_dir.text());
    auto const length = static_cast<long>(longest.size());
    if (length <= limit) return true;
    report_and_say(ERROR, std::string("the project's name is too long: its run makes the name ") + result_dir.text() +
                              longest + ", of " + std::to_string(length) + " bytes, where a file name holds at most " +
                              std::to_string(limit) + "; the project is not run: shorten its name by " +
                              std::to_string(length - limit) + (length - limit == 1 ? " byte" : " bytes") +
                              " or more");
    return false;
}

void report_end_of_computations(settings const& run)
{
    settings::global_work_to_do = 0;
    if (run.stop_flag == 0) {
        settings::message = "Computations are over";
    } else {
        settings::message = " WARNING !!! Process stopped by user. The results may be incorrect";
        write_log(settings::message, end_of_line);
    }
    settings::print_message();
}

}  // namespace

my_string computing_time_text(long elapsed_ms)
{
    double const e = static_cast<double>(elapsed_ms);
    double const h = std::floor(e / 3600000);
    double r = e - 3600000 * h;
    double const m = std::floor(r / 60000);
    r -= 60000 * m;
    double const s = std::floor(r / 1000);
    double const q = std::floor(r - 1000 * s);
    std::ostringstream text;
    text << static_cast<long>(h) << "h " << static_cast<long>(m) << "m " << static_cast<long>(s) << "s "
         << static_cast<long>(q) << " ms";
    return text.str().c_str();
}

int Project::run()
{
    xmlOutput = Settings.XMLOutput != 0;
    ResultsInPlace = false;
    Refused = DataRefusal::none;
    if (!ValidProject) {
        write_log("\n No valid project is opened....", end_of_line);
        return 0;
    }
    RunDoing doing;
    doing("making its cleaned copies");
    std::unique_ptr<cleaner> const copies = make_cleaner();
    // Tested without waiting; a file of another kind (a named pipe, a
    // directory) is refused by the copies, named.
    if (InputKind const kind = input_kind(settings::input_file.text());
        kind == InputKind::missing || kind == InputKind::unreadable) {
        E.error(ERROR, "Project::run()", unable_to_open_project_file);
        return 0;
    }
    if (!result_names_fit(settings::input_file, Settings)) return 0;   // reported
    copies->execute(ProfileSettings::LocusSeparator, settings::input_file.text());
    if (!copies->copies_whole()) {   // reported, naming the copy: the data would be cut
        copies->rm_clean_files();
        return 0;
    }
    if (!copies->get_clean_proj()) {   // the file went away before it could be copied
        E.error(ERROR, "Project::run()", unable_to_open_project_file);
        return 0;
    }
    my_string const project_file = settings::input_file;
    set_copy_names(Settings, *copies);
    Profile.RunSettings = &Settings;
    RunStartClock = std::clock();
    // The coalescent simulations share one table of mutation hits per site:
    // a project starts without what an earlier project of the batch left
    // there, whose number of sites need not be this project's.
    TNode::hits.set_count(0);

    doing("writing its results");
    RunDocument result(Settings);
    OutputFile& doc = result.doc;
    // Every file of the run's result is written aside and all are put in
    // place when the run ends: a run stopped or failed before leaves the
    // earlier result whole.
    ResultStaging staging(Settings.result_doc_path, Settings.append_flag != 0);
    std::uint64_t join_at = 0;
    FileDescriptor earlier;
    DocumentStart start = staging.open() ? plan_result_document(Settings.result_doc_path, xmlOutput,
                                                                Settings.append_flag != 0, join_at, earlier)
                                         : DocumentStart::not_opened;
    if (start == DocumentStart::anew || start == DocumentStart::continued) {
        doc = staging.open_document(std::move(earlier), join_at);
        if (!doc.is_open()) start = DocumentStart::not_opened;
    }
    if (start == DocumentStart::not_opened) {
        // Without its result document the run could only lose its results:
        // stop it, and let the driver report the failed run.
        write_log("\nUnable to open the result document ", Settings.result_doc_path, end_of_line);
        E.error(ERROR, "Project::run()", invalid_stream);
        // Nothing staged is put in place, and the run says so.
        static_cast<void>(staging.put_in_place());
    }
    if (start == DocumentStart::not_opened || start == DocumentStart::earlier_unread ||
        start == DocumentStart::not_continuable) {
        copies->rm_clean_files();
        return 0;
    }
    ++RunNumber;
    result.attach();
    AlleleVectorsBuilt = 0;
    PhenotypesConverted = 0;

    my_string const start_time = format_run_time(std::time(nullptr));
    ResultDocNames const names = make_result_doc_names(Settings.result_doc_path, TavimoroExeDirectory, start_time);
    store_doc_names(Settings, names);
    begin_result_run(names, doc,
                     RunOpening{xmlOutput, Settings.append_flag != 0, start == DocumentStart::continued,
                                result_doc_stem(Settings.result_doc_path) + ".js", settings::input_file,
                                Settings.project_dir, E.log_file_name, start_time});
    write_run_banner(doc, RunNumber, start_time);
    write_log("\nReading Project: ", Profile.Title, end_of_line);

    doing("reading the project");
    int const completed = read_and_analyse(doc, project_file);
    doing("writing its results");
    print_html_results_footer(doc, xmlOutput);
    doc.close();
    doing("putting its results in place");
    bool const in_place = staging.put_in_place();
    ResultsInPlace = in_place;
    copies->rm_clean_files();
    // A result directory moved away or replaced while the run went on, or
    // one in which a subdirectory of the results could not be made, did not
    // get the whole result under its name: the run failed.
    if (!held_directory_complete() || !in_place) return 0;
    return completed;
}

int Project::read_and_analyse(std::ostream& doc, my_string const& project_file)
{
    Profile.initialize();
    Profile.RunSettings = &Settings;
    settings::message = "Opening Project...";
    settings::print_message();
    PopGenetics::globalAllelicDB.destroy();
    bool const opened = newOpen();
    // Which settings the run reads depends on the data type, known now.
    Settings.log_values_not_by_name();
    if (!opened) {
        write_log("Error opening project... ", project_file, end_of_line);
        Refused = DataRefusal::unread;
        clean();
        print_error_message();
        return 0;
    }

    print_js_doc_entry(doc_context(Settings), 1, "_run_information", "Settings");
    SampleSet->convert_dna_upper();
    remove_sequence_separators(*SampleSet, doc);
    write_project_information(doc, Profile, Settings);
    Settings.genotypic_data = Profile.GenotypicData;
    Settings.gametic_phase = Profile.GameticPhase;
    distance_methods::log_methods_not_used(Settings);
    Settings.print_pretty_settings(doc);
    write_log("\n", std::string(separator_width, '-'), end_of_line);

    char const separator = ProfileSettings::LocusSeparator;
    ValidProject = 0;
    if (!make_run_possible()) {
        doc << "\nOne of the scheduled task is not possible with these data," << end_of_line
            << "for more details look into 'Tavimoro_log.txt'" << end_of_line;
        Refused = DataRefusal::tasks_not_possible;
        clean();
        return 0;
    }
    ValidProject = 1;
    SampleSet->evaluate_work(Settings);
    limit_individual_level(Settings, Profile);
    foundation::set_run_doing("analysing the data");
    run_analysis_passes();

    my_string const end_time = format_run_time(std::time(nullptr));
    ProfileSettings::LocusSeparator = separator;
    clean();
    report_end_of_computations(Settings);
    long const ms = project::elapsed_ms(RunStartClock);
    if (_AOS_) write_end_banner(*_AOS_, RunNumber, end_time, ms);
    write_end_banner(doc, RunNumber, end_time, ms);
    return 1;
}
