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

void imp_exp::read_phylip() { not_available("Reading PHYLIP files"); }
void imp_exp::write_phylip() { not_available("Writing PHYLIP files"); }
void imp_exp::read_mega() { not_available("Reading MEGA files"); }
void imp_exp::write_mega() { not_available("Writing MEGA files"); }
void imp_exp::read_biosys() { not_available("Reading BIOSYS files"); }
void imp_exp::write_biosys() { not_available("Writing BIOSYS files"); }
void imp_exp::read_veltrano() { not_available("Reading Veltrano files"); }
void imp_exp::write_veltrano() { not_available("Writing Veltrano files"); }
void imp_exp::read_gen_pop() { not_available("Reading GenePop files"); }
void imp_exp::write_gen_pop() { not_available("Writing GenePop files"); }
