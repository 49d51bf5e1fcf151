/*
 * Maps a data type to a newly allocated object built from the plain sample, which is read through
 * a const reference; the caller owns the result, and no value of type yields null.
 */
#include "datatypes/sample_factory.h"

#include "datatypes/popul_dna.h"
#include "datatypes/popul_microsat.h"
#include "datatypes/popul_rflp.h"
#include "datatypes/popul_standard.h"

namespace datatypes {

std::unique_ptr<Population> make_sample_for_type(TDataType type, Population const& sample)
{
    switch (type) {
    case DNA: return std::make_unique<PopulDNA>(sample);
    case RFLP: return std::make_unique<PopulRFLP>(sample);
    case MICROSAT: return std::make_unique<PopulMicrosat>(sample);
    default: return std::make_unique<PopulStandard>(sample);
    }
}

}  // namespace datatypes
