#include "import/export_archive.h"

#include "import/zip_writer.h"
#include "records/base64.h"
#include "records/exchanged_records.h"
#include "records/records_json.h"
#include "store/store.h"
#include "sync/image_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmora::import {

namespace {

constexpr uint32_t export_version = 1;

// Whether the picture can be read now; unreadable pictures are left out of the archive.
bool is_readable_file(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st
    {
    };
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

} // namespace

Result<std::size_t> write_export(store::Store& store, const std::filesystem::path& path)
{
    store::Export document{.tesmora_export = export_version, .notes = {}, .images = {}};
    auto live = store.live_notes();
    if (!live) return fail(live.error());
    auto trashed = store.trashed_notes();
    if (!trashed) return fail(trashed.error());
    auto images = store.live_images();
    if (!images) return fail(images.error());
    document.notes = std::move(*live);
    document.notes.insert(document.notes.end(), std::make_move_iterator(trashed->begin()),
                          std::make_move_iterator(trashed->end()));
    document.images = std::move(*images);

    auto archive = ZipWriter::create(path);
    if (!archive) return fail(archive.error());
    for (const auto& image : document.images) {
        // Pictures are read when the archive is written, not held in memory all at once.
        auto original = store.original_image_path(image.id);
        if (!original || !is_readable_file(*original)) continue;
        if (auto added = archive->add_file("images/" + image.id + ".png", *original); !added)
            return fail(added.error());
    }
    if (auto added = archive->add_bytes("tesmora-export.json", document.serialize(store::JsonLayout::pretty));
        !added) {
        return fail(added.error());
    }
    if (auto closed = archive->close(); !closed) return fail(closed.error());
    return document.notes.size();
}

Result<ExportCounts> read_export(store::Store& store, std::string_view document, const ImageLookup& images)
{
    auto parsed = store::parse_export(document);
    if (!parsed) return fail(parsed.error());
    ExportCounts counts;
    for (const auto& note : parsed->notes) {
        auto merged = store.merge_note(note);
        if (!merged) return fail(merged.error());
        ++(*merged ? counts.applied : counts.not_applied);
    }
    for (const auto& info : parsed->images) {
        const std::optional<std::string> picture = images ? images(info.id) : std::nullopt;
        const std::string png = picture ? base64_encode(*picture) : std::string();
        if (auto applied = sync::apply_image_record(store, info, png); !applied) return fail(applied.error());
    }
    return counts;
}

} // namespace tesmora::import
