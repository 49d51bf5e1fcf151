/*
 * Opens and locks a project's result directory and words the outcome for a run or a translation.
 * The lock taken ahead derives the directory from the project path and makes it, then goes through
 * the same locking function. Both functions return the outcome and leave it to the caller to stop
 * or go on.
 */
#include "app/result_dir_lock.h"

#include <cstring>
#include <iostream>

LockedResultDir::Outcome lock_result_dir(char const* project, char const* result_dir, LockHolder holder,
                                         LockedResultDir& locked, std::string& message)
{
    // Chooses the wording only; the lock is taken the same way for either holder.
    bool const run = holder == LockHolder::run;
    LockedResultDir::Outcome const outcome = locked.open(result_dir);
    switch (outcome) {
    case LockedResultDir::Outcome::locked: message.clear(); break;
    case LockedResultDir::Outcome::unlocked:
        message = std::string("the result directory ") + result_dir + " cannot be locked (" +
                  std::strerror(locked.error()) + "): the " + (run ? "run" : "translation") + " of " + project +
                  " goes on without the lock; start no other tavicore on " + project + " until it ends";
        // Printed here because the work goes on; the in_use and not_opened messages are only
        // handed back.
        std::cerr << "tavicore: WARNING: " << message << std::endl;
        break;
    case LockedResultDir::Outcome::in_use:
        message = std::string(project) + " is being run by another tavicore (its result directory " + result_dir +
                  " is in use): " +
                  (run ? "this run of it wrote nothing and did not run" : "this translation of it wrote nothing");
        break;
    case LockedResultDir::Outcome::not_opened:
        message = std::string("result directory ") + result_dir + " cannot be opened (" +
                  std::strerror(locked.error()) + "); " + (run ? "nothing was run" : "nothing was translated");
        break;
    }
    return outcome;
}

LockedResultDir::Outcome lock_result_dir_ahead(my_string const& project, LockTakenAhead& ahead)
{
    // Must build the name as create_log_dir does, or the lock would guard another directory:
    // "/data/x.ext" gives "/data/x.res/".
    my_string result_dir = project;
    result_dir.remove_extension();
    result_dir += ".res/";
    ahead.result_dir = result_dir.text();
    // The result is dropped because the open that follows decides the outcome.
    static_cast<void>(ahead.made.make(ahead.result_dir));
    ahead.outcome = lock_result_dir(project.text(), result_dir.text(), LockHolder::run, ahead.dir, ahead.message);
    // Made by this run but held by another, it is that run's to write in.
    if (ahead.outcome == LockedResultDir::Outcome::in_use) ahead.made.forget();
    return ahead.outcome;
}
