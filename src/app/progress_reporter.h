// ProgressReporter: the progress of a run on the console.
//
// The long computations write a text into settings::message, advance the
// work counters and call settings::print_message, which hands the text and
// the counters to the one reporter of the process. The reporter writes
// "NN% : text" (the text alone while no work is planned) as a line of its
// own, at most one line per interval of its clock and never the same text
// twice in a row, so that a loop that reports thousands of times a second
// costs one clock reading per report. The batch driver brackets every
// project with a start line and an end line that says how long it took.
// Lines go to the console only, never to the log or the result document;
// with the run_silent switch nothing is written.
#pragma once

#include <functional>
#include <ostream>
#include <string>

class ProgressReporter {
public:
    using Clock = std::function<double()>;   // seconds from any fixed origin

    ProgressReporter(std::ostream& out, Clock clock, double interval);

    void set_silent(bool silent) { silent_ = silent; }

    // Writes "what ..." and starts the elapsed time.
    void start(std::string const& what);
    // Writes the percentage of done over toDo (capped at 100) and message,
    // unless a line was written less than one interval ago or the text is
    // the last one written.
    void report(double done, double toDo, char const* message);
    // Writes "what in <elapsed time since start>".
    void finish(std::string const& what);

private:
    std::ostream& out_;
    Clock clock_;
    double interval_;
    double started_ = 0;
    double lastLine_ = 0;
    bool wrote_ = false;   // a line has been written since the start
    std::string lastText_;
    bool silent_ = false;

    void write(std::string const& text);
};

// The reporter of the process: standard output, the steady clock, at most
// two lines a second; silent while the run_silent switch is set.
ProgressReporter& console_progress();
