#include "import/export_archive.h"

#include "import/export_check.h"
#include "import/export_document.h"
#include "import/import_merge.h"
#include "import/zip_writer.h"
#include "records/base64.h"
#include "records/exchanged_records.h"
#include "records/records_json.h"
#include "store/database_files.h"
#include "store/store.h"
#include "sync/image_record.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace tesmora::import {

namespace {

namespace fs = std::filesystem;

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

// The path as it leads on the disk: absolute, links of its existing part resolved, no trailing
// separator.
fs::path resolved(const fs::path& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    fs::path out = fs::weakly_canonical(absolute, ec);
    if (ec) out = absolute.lexically_normal();
    if (!out.has_filename() && out.has_parent_path()) out = out.parent_path();
    return out;
}

// Whether `path` is the folder itself or lies anywhere inside it.
bool is_inside(const fs::path& path, const fs::path& folder)
{
    const fs::path inner = resolved(path);
    const fs::path outer = resolved(folder);
    const auto [stop, rest] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return stop == outer.end();
}

// An empty file beside the target, its name the target's and `suffix` (ending in XXXXXX),
// readable by its owner only: the archive and its document hold every note in clear. The archive
// writer gives its own output file the mode of the file it replaces.
Result<fs::path> private_file_beside(const fs::path& target, const char* suffix)
{
    fs::path pattern = target;
    pattern += suffix;
    std::string name = pattern.string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return fail(Error(std::strerror(errno)).context("writing " + target.string()));
    ::close(fd);
    return fs::path(name);
}

// Writes the export document of the store as of one moment to `document` (notes, then images)
// and the archive of it to `file`: the notes pass one at a time from the store to the document's
// file, and the archive reads that file and the pictures as it compresses them, so that nothing
// holds every note at once. Returns the number of notes.
Result<std::size_t> write_archive(store::Store& store, const fs::path& document, const fs::path& file)
{
    std::size_t notes = 0;
    std::vector<records::ImageInfo> images;
    // One read transaction: a note moved between the list and the trash meanwhile is in the
    // archive once, where it was when the reading began.
    auto read = store.read_transaction([&]() -> Result<void> {
        auto writer = ExportDocumentWriter::create(document, export_version);
        if (!writer) return fail(writer.error());
        const auto add = [&](const records::Note& note) -> Result<void> {
            ++notes;
            return writer->add_note(note);
        };
        if (auto live = store.visit_notes(false, add); !live) return live;
        if (auto trashed = store.visit_notes(true, add); !trashed) return trashed;
        auto live_images = store.live_images();
        if (!live_images) return fail(live_images.error());
        images = std::move(*live_images);
        for (const auto& image : images) {
            if (auto added = writer->add_image(image); !added) return added;
        }
        return writer->finish();
    });
    if (!read) return fail(read.error());

    auto archive = ZipWriter::create(file);
    if (!archive) return fail(archive.error());
    for (const auto& image : images) {
        // Pictures are read when the archive is written, not held in memory all at once.
        auto original = store.original_image_path(image.id);
        if (!original || !is_readable_file(*original)) continue;
        if (auto added = archive->add_file("images/" + image.id + ".png", *original); !added)
            return fail(added.error());
    }
    if (auto added = archive->add_file("tesmora-export.json", document); !added) return fail(added.error());
    if (auto closed = archive->close(); !closed) return fail(closed.error());
    return notes;
}

// The bases of the export copies applied, written together at the end of the document (or before
// a note of the same id comes again, which must find its base).
class ExportCopyBases
{
public:
    bool holds(const std::string& id) const { return ids_.contains(id); }

    void add(store::ImportBaseWrite base)
    {
        ids_.insert(base.note_id);
        bases_.push_back(std::move(base));
    }

    Result<void> write(store::Store& store)
    {
        if (auto put = store.put_import_bases(bases_); !put) return put;
        bases_.clear();
        ids_.clear();
        return {};
    }

private:
    std::vector<store::ImportBaseWrite> bases_;
    std::unordered_set<std::string> ids_;
};

// One note of the document: written when the store lacks it, and otherwise as a re-import decides
// (import/import_merge.h).
Result<void> apply_export_copy(store::Store& store, const records::Note& copy, ExportCopyBases& bases,
                               ExportCounts& counts)
{
    if (bases.holds(copy.id)) {
        if (auto written = bases.write(store); !written) return written;
    }
    auto stored = store.imported_note(copy.id, store::ImportOrigin::export_copy);
    if (!stored) return fail(stored.error());
    if (!*stored) {
        if (auto put = store.put_note(copy); !put) return put;
        ++counts.applied;
        bases.add(base_of_import(copy, copy, store::ImportOrigin::export_copy));
        return {};
    }
    const Reimport outcome = reimport_export_copy(copy, **stored);
    if (outcome.write) {
        if (auto put = store.put_note(*outcome.write); !put) return put;
    }
    ++(outcome.write ? counts.applied : counts.not_applied);
    if (outcome.conflict) {
        auto kept = store.get_note(outcome.conflict->id);
        if (!kept) return fail(kept.error());
        if (!*kept) {
            if (auto put = store.put_note(*outcome.conflict); !put) return put;
            ++counts.copies;
        }
    }
    if (outcome.keep_base)
        bases.add(base_of_import(copy, outcome.write ? *outcome.write : (*stored)->note,
                                 store::ImportOrigin::export_copy));
    return {};
}

} // namespace

Result<std::size_t> write_export(store::Store& store, const std::filesystem::path& path)
{
    // The database lives there: an archive written over it, or beside its files, would destroy
    // or mix with the data it holds.
    if (is_inside(path, store.dir())) {
        return fail(fmt::format("refusé : {} est dans le dossier des données {} / refused: {} is inside the "
                                "data folder",
                                path.string(), store.dir().string(), path.string()));
    }
    // The archive replaces the file at the path: the database or its log would be destroyed, and
    // opening them here would drop this process's own locks on them. A hard link to them may lie
    // outside the data folder too.
    if (store::is_database_file(store.dir(), path)) {
        return fail("le chemin est un fichier de la base de notes / the path is one of the store's files");
    }
    // Written beside the target and renamed over it once complete: a failed export leaves any
    // file at the path as it was. The document is written beside it first, as private, and goes
    // once the archive holds it.
    auto temp = private_file_beside(path, ".part-XXXXXX");
    if (!temp) return fail(temp.error());
    auto document = private_file_beside(path, ".json-XXXXXX");
    if (!document) {
        std::error_code ec;
        fs::remove(*temp, ec);
        return fail(document.error());
    }
    auto written = write_archive(store, *document, *temp);
    std::error_code ec;
    fs::remove(*document, ec);
    if (written && ::chmod(temp->c_str(), 0600) != 0)
        written = fail(Error(std::strerror(errno)).context("writing " + temp->string()));
    if (written) {
        fs::rename(*temp, path, ec);
        if (ec) written = fail(Error(ec.message()).context("writing " + path.string()));
    }
    if (!written) {
        fs::remove(*temp, ec);
        return fail(written.error());
    }
    return *written;
}

Result<ExportCounts> read_export(store::Store& store, std::string_view document, const ImageLookup& images)
{
    // All or nothing: the whole document is checked first and then applied in one transaction, so
    // that a fault anywhere leaves the store as it was.
    const char* nothing_applied =
        "document refusé, aucune note appliquée / document refused, no note applied";
    auto parsed = records::parse_export(document);
    if (!parsed) return fail(parsed.error().context(nothing_applied));
    if (auto checked = check_export(*parsed); !checked) return fail(checked.error().context(nothing_applied));

    ExportCounts counts;
    auto applied = store.write_transaction([&]() -> Result<void> {
        counts = {};
        ExportCopyBases bases;
        for (const auto& note : parsed->notes) {
            if (auto done = apply_export_copy(store, note, bases, counts); !done) return done;
        }
        if (auto written = bases.write(store); !written) return written;
        for (const auto& info : parsed->images) {
            const std::optional<std::string> picture = images ? images(info.id) : std::nullopt;
            const std::string png = picture ? records::base64_encode(*picture) : std::string();
            if (auto put = sync::apply_image_record(store, info, png); !put) return fail(put.error());
        }
        return {};
    });
    if (!applied) return fail(applied.error().context(nothing_applied));
    return counts;
}

} // namespace tesmora::import
