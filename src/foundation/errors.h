// Errors: the error and log reporter.
//
// Every part of the system reports failures, warnings and notices through
// the one global instance E. A report names its kind, the function that
// makes it and a code into a fixed table of 211 message texts. The reporter
// writes one numbered line per report into the current project's log and,
// while a result document is open, echoes the event into that document.
// Nothing is written or counted until a log has been opened. A MEMORY
// report raises ExceptionType after it has been written.
#pragma once

#include <ostream>
#include <string_view>

#include "foundation/file_descriptor.h"
#include "foundation/my_string.h"

enum ErrorType { WARNING = 0, ERROR = 1, MEMORY = 2, INFO = 3, DEBUG = 4 };

// Raised after a MEMORY report; main turns it into an orderly stop.
enum ExceptionType { OutOfMemory = 0 };

class Errors {
public:
    static constexpr int message_count = 211;

    Errors();
    ~Errors();
    Errors(Errors const&) = delete;
    Errors& operator=(Errors const&) = delete;

    // Opens (anew or appending) the log of a project as a file of the run's
    // own (open_own_file) and points _AOS_ at it, also when the open failed
    // (errno then tells why).
    void init_log_file(const my_string& name, bool append);
    void CloseLog_file();

    // Writes one numbered report; code -1 resets the counters.
    void error(ErrorType type, my_string where, int code);

    // A report whose text the message table does not hold, naming the
    // data it is about: the line "WARNING: text" for a WARNING, "ERROR:
    // text" for any other type, in the project's log, counted among the
    // log's reports (and, but for a WARNING, among its errors). It goes to
    // the log file itself rather than to the current log stream, so that a
    // report made while an analysis runs with its output swallowed is still
    // read. Nothing is written or counted without an open log; no exception
    // is raised.
    void report(ErrorType type, std::string_view text);

    // Text of a message code, or "" outside the table.
    char const* message(int code) const;

    int is_open = 0;
    int reports_in_log = 0;   // WARNING, ERROR and MEMORY reports since the log was opened
    int errors_in_log = 0;    // of them, the ERROR and MEMORY reports
    OutputFile* log_file = nullptr;
    my_string log_file_name;
    std::ostream* result_file = nullptr;   // borrowed: the open result document

};

extern Errors E;

// The current log stream: every log line and progress line goes through it.
extern std::ostream* _AOS_;
