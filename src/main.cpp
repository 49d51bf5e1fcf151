// Entry point of tavicore. A MEMORY report ends the batch with an exception;
// it is turned here into an orderly stop with a non-zero exit status.
#include "foundation/errors.h"
#include "app/entry_point.h"

int main(int argc, char** argv)
{
    try {
        return tavicore_main(argc, argv);
    } catch (ExceptionType) {
        return end_after_memory_failure();
    }
}
