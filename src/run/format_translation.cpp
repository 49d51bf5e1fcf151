#include "run/format_translation.h"

#include "foundation/errors.h"

int translate_data_file(TranslationRequest const& request)
{
    if (_AOS_)
        *_AOS_ << "\tFormat translation is not available: " << request.input_file
               << " was not converted\n";
    return 0;
}
