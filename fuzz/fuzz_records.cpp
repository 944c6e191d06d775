// The record decoders of the notes data over any text: a note, an image record, and the JSON
// columns of the database (password marks, strokes, photo words, remembered points).
#include "fuzz_support.h"

#include "records/records_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tesmora::records;
    const std::string_view text = tesmora::fuzz::text_of(data, size);
    if (auto note = parse_note(text)) {
        // What was read is written back and reads as the same note.
        auto again = parse_note(note->serialize(JsonLayout::compact));
        if (!again || *again != *note) std::abort();
    }
    (void)parse_image_info(text);
    (void)parse_secrets_column(text);
    (void)parse_strokes_column(text);
    (void)parse_words_column(text);
    (void)parse_points_column(text);
    return 0;
}
