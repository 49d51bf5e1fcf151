// The foreign formats that this version cannot read or write yet: the
// translation says so in the log and goes on with what it has.
#include "convert/imp_exp.h"

#include "foundation/errors.h"

namespace {

void not_available(char const* what)
{
    if (_AOS_) *_AOS_ << "\n\t\t" << what << " is not available in this version\n";
}

}  // namespace

void imp_exp::read_biosys() { not_available("Reading BIOSYS files"); }
void imp_exp::write_biosys() { not_available("Writing BIOSYS files"); }
