// The analysis object of a sample for the project's data type.
//
// The sample readers fill a plain Population; the collection keeps, in its
// place, an object of the class that serves the data type: PopulDNA,
// PopulRFLP, PopulMicrosat, or PopulStandard for STANDARD, FREQUENCY and
// any other value.
#pragma once

#include <memory>

#include "project/population.h"
#include "project/profile_settings.h"

namespace datatypes {

// A new object of the class of type, copied from sample.
std::unique_ptr<Population> make_sample_for_type(TDataType type, Population const& sample);

}  // namespace datatypes
