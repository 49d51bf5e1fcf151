/*
 * Resets the process-wide batch objects and copies the fixed distance names into their table
 * before the batch streams open.
 */
#include "report/global_objects.h"

#include <cstring>

#include "foundation/errors.h"

char DistanceNames[distance_name_count][distance_name_size] = {};

namespace {

constexpr char const* distance_names[distance_name_count - 1] = {
    "Pairwise difference",
    "Jukes and Cantor",
    "Kimura 2P",
    "Proportion of difference",
    "Tajima and Nei",
    "Tamura",
    "Tamura and Nei",
    "No. of different alleles (FST)",
    "Sum of squared size difference (RST)",
};

}  // namespace

void initialize_tavimoro_global_objects()
{
    _batch_dir = "";
    _AOS_ = E.log_file;
    for (int i = 0; i < distance_name_count - 1; ++i) {
        std::strncpy(DistanceNames[i], distance_names[i], distance_name_size - 1);
        // strncpy writes no terminator when a name has 39 bytes or more, so the last byte is set
        // here.
        DistanceNames[i][distance_name_size - 1] = '\0';
    }
    run::open_batch_streams();
}
