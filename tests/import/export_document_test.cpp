/*
 * Checks that a document written to a file one record at a time has exactly the bytes obtained by
 * serialising the whole document at once. Two helpers build a note and an image with awkward
 * content, and the test sends several documents through the writer: create, then the notes, then
 * the images, then finish.
 */
#include "import/export_document.h"
#include "records/exchanged_records.h"
#include "records/uuid.h"

#include "import_test_support.h"

namespace tesmora::import {
namespace {

using records::Export;
using records::ImageInfo;
using records::Note;
using testing::TempDir;
namespace fs = std::filesystem;

Note odd_note(std::string title, std::string body)
{
    Note n = Note::create(std::move(title), std::move(body), "Dossier/Sous-dossier");
    // A negative count of milliseconds, which is a date before 1970, so the sign has to be written
    // too.
    n.created = -2'000'000'000'000;
    n.modified = 1'700'000'000'123;
    n.pinned = true;
    n.source = "md:1/a b/c.md";
    n.secrets.yes = {"0011223344556677"};
    n.secrets.no = {"8899aabbccddeeff", "0123456789abcdef"};
    return n;
}

// The first stroke has points and the second has none, so a filled and an empty list occur at the
// deepest level.
ImageInfo stroked_image(const std::string& note_id)
{
    return ImageInfo{.id = records::new_uuid(),
                     .note_id = note_id,
                     .created = 10,
                     .modified = 20,
                     .deleted = false,
                     .strokes = {{.color = 0xff0000ff,
                                  .width = 2.5f,
                                  .highlighter = true,
                                  .points = {{1.5f, 2.25f}, {3.0f, 4.0f}}},
                                 {.color = 0, .width = 1.0f, .highlighter = false, .points = {}}},
                     .words = {"rouge", "carré"}};
}

// The document written piece by piece is the whole document's own pretty text, whatever it
// holds: empty lists, line breaks, quotes and tabs inside strings, bytes that are no UTF-8,
// nested lists of strokes and points.
TEST(ExportDocumentWriter, WritesTheWholeDocumentsBytes)
{
    const Note plain = Note::create("titre", "corps", "");
    // The bytes FF and FE never occur in valid UTF-8, so writer and serialiser must treat them
    // alike. The space after them also ends the hexadecimal escape.
    const Note odd =
        odd_note("ligne 1\nligne 2 \"citée\"\t\\", std::string("octets \xff\xfe invalides\r\n  #tag"));
    const ImageInfo image = stroked_image(plain.id);
    const ImageInfo bare{.id = records::new_uuid(), .note_id = odd.id, .created = 1, .modified = 2};
    // The documents cover both lists empty, each list alone, a version other than 1, and a note
    // that is given twice and must be written twice.
    const Export documents[] = {
        {.tesmora_export = 1, .notes = {}, .images = {}},
        {.tesmora_export = 1, .notes = {plain}, .images = {}},
        {.tesmora_export = 7, .notes = {}, .images = {image}},
        {.tesmora_export = 1, .notes = {plain, odd, plain}, .images = {image, bare}},
    };
    TempDir dir;
    for (const Export& document : documents) {
        SCOPED_TRACE(document.serialize(records::JsonLayout::compact));
        // The same path serves each document, so create has to replace what the previous round
        // left there.
        const fs::path file = dir / "document.json";
        auto writer = ExportDocumentWriter::create(file, document.tesmora_export);
        ASSERT_TRUE(writer) << writer.error().full();
        for (const Note& note : document.notes)
            ASSERT_TRUE(writer->add_note(note));
        for (const ImageInfo& info : document.images)
            ASSERT_TRUE(writer->add_image(info));
        // The text is complete only after this call, which must come before the file is read.
        ASSERT_TRUE(writer->finish());
        EXPECT_EQ(testing::read_file(file), document.serialize(records::JsonLayout::pretty));
    }
    EXPECT_FALSE(ExportDocumentWriter::create(dir / "no/such/folder/d.json", 1));
}

} // namespace
} // namespace tesmora::import
