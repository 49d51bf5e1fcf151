#include "foundation/value_array.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/errors.h"

namespace foundation {

namespace {

constexpr int msg_not_enough_memory = 0;
constexpr int msg_array_out_of_bounds = 1;

}  // namespace

void say_out_of_memory()
{
    std::fputs("tavicore: out of memory\n", stderr);
}

void exit_out_of_memory()
{
    say_out_of_memory();
    std::exit(EXIT_FAILURE);
}

void report_out_of_bounds(char const* where)
{
    E.error(ERROR, where, msg_array_out_of_bounds);
}

void report_no_memory(char const* where)
{
    E.error(ERROR, where, msg_not_enough_memory);
}

}  // namespace foundation
