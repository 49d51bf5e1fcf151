// The Mantel test of a project on its pairwise FST matrix.
#include <ostream>

#include "foundation/errors.h"
#include "structure_tests/mantel.h"

double Mantel::do_mantel_test(TriMat&, Population**, int, std::ostream*, std::int64_t)
{
    if (_AOS_) *_AOS_ << "\t\tThe Mantel test is not available in this version: skipped\n";
    return 0.0;
}
