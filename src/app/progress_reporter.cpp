/*
 * Turns progress calls into flushed console lines. All lines go through write, which keeps the
 * text and time that report checks before it writes again; start and finish skip those checks.
 */
#include "app/progress_reporter.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <utility>

#include "project/project.h"
#include "app/entry_point.h"

ProgressReporter::ProgressReporter(std::ostream& out, Clock clock, double interval)
    : out_(out), clock_(std::move(clock)), interval_(interval)
{
}

void ProgressReporter::write(std::string const& text)
{
    out_ << text << std::endl;
    lastText_ = text;
    lastLine_ = clock_();
    wrote_ = true;
}

void ProgressReporter::start(std::string const& what)
{
    if (silent_) return;
    started_ = clock_();
    write(what + " ...");
}

void ProgressReporter::report(double done, double toDo, char const* message)
{
    if (silent_) return;
    double const now = clock_();
    // Until a first line is written, lastLine_ means nothing, hence wrote_. With an interval of
    // 0.5, a report 0.3 s after a line is dropped.
    if (wrote_ && now - lastLine_ < interval_) return;
    std::string text = message;
    // Rounded down: 2 of 3 gives 66%.
    if (toDo > 0) text = std::to_string(static_cast<long>(std::floor(std::fmin(100 * done / toDo, 100)))) + "% : " + text;
    if (text == lastText_) return;
    write(text);
}

void ProgressReporter::finish(std::string const& what)
{
    if (silent_) return;
    auto const ms = static_cast<long>(std::llround((clock_() - started_) * 1000));
    write(what + " in " + computing_time_text(ms).text());
}

ProgressReporter& console_progress()
{
    static ProgressReporter reporter(
        std::cout,
        [] {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count();
        },
        0.5);
    // Repeated at each call, since the static is built only once and the switch may change
    // afterwards.
    reporter.set_silent(silentTavimoro != 0);
    return reporter;
}
