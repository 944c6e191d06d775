/*
 * Streams a JSON document to a file through one state machine: notes, then images, then done.
 * Adding a member serializes it, then writes it with its separator and indentation; the first
 * image, or finishing, closes the notes' list and opens the images' one. A write can fail at any
 * step, and finishing must succeed before the file can be taken as complete, since buffered bytes
 * may fail only on closing.
 */
#include "import/export_document.h"

#include "records/records.h"
#include "records/records_json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

namespace tesmora::import {

namespace {

// The members of the document's lists stand two levels deep.
constexpr std::string_view member_indent = "    ";

} // namespace

void ExportDocumentWriter::Close::operator()(std::FILE* file) const
{
    // The closing that counts is ExportDocumentWriter's own, which reads its result; this one
    // only frees a file left open by a failure.
    (void)std::fclose(file);
}

Result<ExportDocumentWriter> ExportDocumentWriter::create(const std::filesystem::path& path, uint32_t version)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return fail(Error(std::strerror(errno)).context("writing " + path.string()));
    // The writer owns the file before the first write, so a failure there still closes it.
    ExportDocumentWriter writer(file, path);
    if (auto head = writer.put(fmt::format("{{\n  \"tesmora_export\": {},\n  \"notes\": [", version)); !head)
        return fail(head.error());
    return writer;
}

Error ExportDocumentWriter::write_error() const
{
    const int code = errno;
    return Error(code != 0 ? std::strerror(code) : "écriture impossible / write failed")
        .context("writing " + path_.string());
}

Result<void> ExportDocumentWriter::put(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), file_.get()) == text.size()) return {};
    return fail(write_error());
}

Result<void> ExportDocumentWriter::put_member(std::string_view pretty)
{
    // The separator goes before a member, as none yet knows whether another follows: the first
    // gets a bare line break, later ones a comma too.
    if (auto sep = put(list_empty_ ? "\n" : ",\n"); !sep) return sep;
    list_empty_ = false;
    // The member's own lines one level deeper: a JSON text written in the pretty layout has line
    // breaks only between its tokens, never inside a string.
    std::size_t start = 0;
    for (;;) {
        if (auto indent = put(member_indent); !indent) return indent;
        const std::size_t end = pretty.find('\n', start);
        // The last line goes out without a line break; the next separator or the list's end
        // supplies it.
        if (end == std::string_view::npos) return put(pretty.substr(start));
        if (auto line = put(pretty.substr(start, end + 1 - start)); !line) return line;
        start = end + 1;
    }
}

Result<void> ExportDocumentWriter::end_list()
{
    const bool empty = list_empty_;
    // Reset for the list that follows: its first member must not start with a comma.
    list_empty_ = true;
    // An empty list stays on one line, as "[]".
    return put(empty ? "]" : "\n  ]");
}

Result<void> ExportDocumentWriter::add_note(const records::Note& note)
{
    if (section_ != Section::notes) return fail("note après les images / note after the images");
    return put_member(records::write_json(nlohmann::ordered_json(note), records::JsonLayout::pretty));
}

Result<void> ExportDocumentWriter::to_images()
{
    if (section_ == Section::done) return fail("document déjà terminé / document already finished");
    if (section_ == Section::images) return {};
    // Set before writing, so that a second image does not close the notes' list again.
    section_ = Section::images;
    if (auto ended = end_list(); !ended) return ended;
    return put(",\n  \"images\": [");
}

Result<void> ExportDocumentWriter::add_image(const records::ImageInfo& image)
{
    if (auto moved = to_images(); !moved) return moved;
    return put_member(records::write_json(nlohmann::ordered_json(image), records::JsonLayout::pretty));
}

Result<void> ExportDocumentWriter::finish()
{
    // With no image added, this still writes an empty images' list.
    if (auto moved = to_images(); !moved) return moved;
    section_ = Section::done;
    if (auto ended = end_list(); !ended) return ended;
    if (auto tail = put("\n}"); !tail) return tail;
    // Released first: fclose ends the stream even when it fails, and the deleter would close it a
    // second time.
    std::FILE* file = file_.release();
    if (std::fclose(file) != 0) return fail(write_error());
    return {};
}

} // namespace tesmora::import
