#pragma once
// What one import did: the formats it recognised, the files that failed, and what happened to the
// notes it read. The settings screen and the command line only show it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::import {

struct ImportReport
{
    std::vector<std::string> sources; // format labels, each once, in the order first met
    std::vector<std::string> errors;  // "{file name}: {error}" per failed file or archive entry,
                                      // note_error_line per refused note
    uint64_t created = 0;             // notes inserted
    uint64_t updated = 0;             // stored notes rewritten
    uint64_t skipped = 0;             // notes not written
    // Pictures, recordings and files of the notes read, which are not imported: the user is told
    // how many stayed out.
    uint64_t attachments_left_out = 0;

    // Adds a format label unless the report already lists it.
    void add_source(std::string_view label);

    bool operator==(const ImportReport&) const = default;
};

// The error line of one note of a file: "{file name}: {title}: {error}", the title trimmed and cut
// to 80 bytes (on a character's boundary), "(sans titre / untitled)" when it is blank.
std::string note_error_line(std::string_view file_name, std::string_view title, std::string_view error);

} // namespace tesmora::import
