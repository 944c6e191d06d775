#pragma once
// The export document written into a file piece by piece, as the notes are read: the same bytes
// as records::Export::serialize(JsonLayout::pretty) of the whole document, without ever holding it.

#include "error/result.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

namespace tesmora::records {
struct Note;
struct ImageInfo;
} // namespace tesmora::records

namespace tesmora::import {

class ExportDocumentWriter
{
public:
    // Replaces the content of the file at the path, which keeps its mode.
    static Result<ExportDocumentWriter> create(const std::filesystem::path& path, uint32_t version);

    // Every note first, then every image, in the order of the document.
    Result<void> add_note(const records::Note& note);
    Result<void> add_image(const records::ImageInfo& image);
    // Ends the document and the file; the writer takes nothing more.
    Result<void> finish();

private:
    struct Close
    {
        void operator()(std::FILE* file) const;
    };
    enum class Section { notes, images, done };

    ExportDocumentWriter(std::FILE* file, std::filesystem::path path) : file_(file), path_(std::move(path)) {}
    Result<void> put(std::string_view text);
    // One member of the current list, at the indentation of the list's members.
    Result<void> put_member(std::string_view pretty);
    Result<void> end_list();
    // Ends the notes' list and opens the images' one, once.
    Result<void> to_images();
    Error write_error() const;

    std::unique_ptr<std::FILE, Close> file_;
    std::filesystem::path path_;
    Section section_ = Section::notes;
    bool list_empty_ = true;
};

} // namespace tesmora::import
