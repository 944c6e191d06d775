/*
 * Copies libzip's message into a string and releases the error behind it; a bare code is first
 * wrapped in an error so that both take the same path.
 */
#include "import/zip_error_text.h"

#include <zip.h>

namespace tesmora::import {

std::string zip_code_text(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    return zip_error_text(error);
}

std::string zip_error_text(zip_error& error)
{
    // The copy must come before the release, since the message may live inside the error.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace tesmora::import
