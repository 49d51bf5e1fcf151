#include "structure_tests/mantel.h"

#include "foundation/errors.h"

int Mantel::get_settings(std::ifstream&)
{
    if (_AOS_) *_AOS_ << "\tReading the Mantel section in the identifier-based syntax is not available\n";
    return 0;
}
