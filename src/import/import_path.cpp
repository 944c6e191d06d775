#include "import/import_path.h"

#include "import/collect.h"
#include "import/earlier_source.h"
#include "import/enex_file.h"
#include "import/export_archive.h"
#include "import/import_note.h"
#include "import/json_document.h"
#include "import/json_export.h"
#include "import/json_fields.h"
#include "import/markdown_file.h"
#include "import/markdown_key.h"
#include "import/markdown_renames.h"
#include "import/spooled_text.h"
#include "import/utf8_bytes.h"
#include "import/zip_archive.h"
#include "records/records.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <system_error>

namespace tesmora::import {

namespace fs = std::filesystem;

namespace {

constexpr const char* export_document_name = "tesmora-export.json";

Result<ImportReport> own_export_report(Result<ExportCounts> counts)
{
    if (!counts) return fail(counts.error());
    ImportReport report;
    report.add_source("Tesmora");
    report.created = counts->created + counts->copies;
    report.updated = counts->applied;
    report.skipped = counts->not_applied;
    return report;
}

// The document of an export read through from its file: it is spooled to a private file first, so
// that neither a file changed meanwhile nor a document larger than memory stands in the way, and
// its pages go as the reading passes them.
Result<ImportReport> read_spooled_export(store::Store& store, Result<ReadSome> document,
                                         const ImageLookup& pictures)
{
    if (!document) return fail(document.error());
    auto spooled = SpooledText::from(*document);
    if (!spooled) return fail(spooled.error());
    return own_export_report(read_export(store, spooled->text(), pictures,
                                         [&](std::size_t bytes) { spooled->release_before(bytes); }));
}

// The pictures of an export, by image id: each is read when the document's image record asks for
// it, so that they are not all held at once.
template <typename Where> using Pictures = std::map<std::string, Where, std::less<>>;

// The own export inside a zip archive; none when the archive holds no export document at its root.
std::optional<Result<ImportReport>> import_export_zip(store::Store& store, const fs::path& path,
                                                      ReadBudget& budget)
{
    auto archive = ZipArchive::open(path);
    if (!archive) return Result<ImportReport>(fail(archive.error()));
    const auto document_index = archive->find(export_document_name);
    if (!document_index) return std::nullopt;

    Pictures<uint64_t> pictures;
    for (uint64_t i = 0; i < archive->size(); ++i) {
        auto entry = archive->entry(i);
        if (!entry) return Result<ImportReport>(fail(entry.error()));
        const std::string& name = entry->name;
        if (name.size() < 11 || !name.starts_with("images/") || !name.ends_with(".png")) continue;
        pictures[name.substr(7, name.size() - 11)] = i;
    }
    const ImageLookup lookup = [&](std::string_view id) -> Result<std::optional<std::string>> {
        const auto it = pictures.find(id);
        if (it == pictures.end()) return std::optional<std::string>();
        auto bytes = archive->read(it->second, budget);
        if (!bytes) return fail(fmt::format("images/{}.png: {}", it->first, bytes.error().message()));
        return std::optional<std::string>(std::move(*bytes));
    };
    return read_spooled_export(store, ZipArchive::stream_entry(path, *document_index, budget), lookup);
}

// The own export as a folder holding the document and an "images" folder; none when the document
// cannot be read there.
std::optional<Result<ImportReport>> import_export_folder(store::Store& store, const fs::path& folder,
                                                         ReadBudget& budget)
{
    auto document = stream_regular_file(folder / export_document_name, budget);
    if (!document) return std::nullopt;
    Pictures<fs::path> pictures;
    std::error_code ec;
    for (fs::directory_iterator it(folder / "images", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file_name = utf8_text(it->path().filename().string());
        if (!file_name.ends_with(".png")) continue;
        std::error_code status_ec;
        // Only regular files: a link in a folder of pictures is not followed.
        if (!fs::is_regular_file(it->symlink_status(status_ec))) continue;
        pictures[file_name.substr(0, file_name.size() - 4)] = it->path();
    }
    const ImageLookup lookup = [&](std::string_view id) -> Result<std::optional<std::string>> {
        const auto it = pictures.find(id);
        if (it == pictures.end()) return std::optional<std::string>();
        auto bytes = read_regular_file(it->second, budget);
        if (!bytes) return fail(fmt::format("{}.png: {}", it->first, bytes.error().message()));
        return std::optional<std::string>(std::move(*bytes));
    };
    return read_spooled_export(store, std::move(document), lookup);
}

bool is_standard_notes_backup(const nlohmann::json& document)
{
    const auto* items = json_array(document, "items");
    if (items == nullptr) return false;
    for (const auto& item : *items) {
        if (json_text(item, "content_type") == "Note") return true;
    }
    return false;
}

bool has_json_extension(const ImportFile& file)
{
    const auto ext = lower_extension(file.name);
    return ext && (*ext == "json" || *ext == "txt");
}

std::string_view directory_of(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

// Where a file lies: its location, or its name where no file system is involved.
std::string_view place_of(const ImportFile& file)
{
    return file.location.empty() ? std::string_view(file.name) : std::string_view(file.location);
}

// The folder of a Simplenote export, whose notes document the app writes in its "source" folder;
// none for a document that lies elsewhere, which has no copies beside it.
std::optional<std::string> simplenote_export_folder(const ImportFile& document)
{
    const std::string_view folder = directory_of(place_of(document));
    const std::size_t slash = folder.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? folder : folder.substr(slash + 1);
    if (last != "source") return std::nullopt;
    return std::string(slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash));
}

// Whether the file is one of the text copies a Simplenote export writes of its notes: a ".txt"
// file beside its "source" folder, or in its "trash" folder.
bool is_simplenote_copy(const ImportFile& file, const std::vector<std::string>& export_folders)
{
    if (lower_extension(file.name) != "txt") return false;
    const std::string_view folder = directory_of(place_of(file));
    return std::ranges::any_of(export_folders, [&](const std::string& export_folder) {
        return folder == export_folder ||
               folder == (export_folder.empty() ? std::string("trash") : export_folder + "/trash");
    });
}

// Files that only repeat the notes of a backup among them: a Standard Notes backup's "Items"
// folders, a Simplenote export's text copies.
void drop_copies_of_backups(std::vector<ImportFile>& files)
{
    bool standard_notes = false;
    std::vector<std::string> simplenote_folders;
    for (const auto& file : files) {
        if (!has_json_extension(file)) continue;
        auto document = parse_json_document(file.bytes);
        if (!document) continue;
        if (!standard_notes && is_standard_notes_backup(*document)) standard_notes = true;
        if (json_export_format(*document) != JsonExportFormat::simplenote) continue;
        if (auto folder = simplenote_export_folder(file)) simplenote_folders.push_back(std::move(*folder));
    }
    if (standard_notes) drop_items_folder_files(files);
    if (!simplenote_folders.empty())
        std::erase_if(files, [&](const ImportFile& f) { return is_simplenote_copy(f, simplenote_folders); });
}

// Google Keep's Takeout lists the user's labels in "Labels.txt" beside the notes; the labels reach
// the notes through each note's own file, so that list is no note of its own.
bool is_keep_label_list(const ImportFile& file, const std::vector<ImportFile>& files)
{
    const std::string_view name = file.name;
    const std::string_view folder = directory_of(name);
    if (name.substr(folder.empty() ? 0 : folder.size() + 1) != "Labels.txt") return false;
    for (const auto& other : files) {
        if (&other == &file || directory_of(other.name) != folder || lower_extension(other.name) != "json")
            continue;
        auto document = parse_json_document(other.bytes);
        if (document && json_export_format(*document) == JsonExportFormat::google_keep) return true;
    }
    return false;
}

// The key of a note read from the second or a later archive entry of one name: the one its file
// would give, with the entry's occurrence after it, so that each entry keeps a note of its own and
// the same archive imported again finds them all. Keys of the first entry stay as they were.
std::string occurrence_key(std::string source, unsigned occurrence)
{
    if (occurrence > 1) source += fmt::format("#{}", occurrence);
    return source;
}

Result<void> import_one_file(store::Store& store, const ImportFile& file,
                             const std::vector<ImportFile>& files, RenamedFiles& renames, ReadBudget& budget,
                             ImportReport& report, const NoteSink& sink)
{
    // Keys made from the file's name or place (Markdown, Evernote, Google Keep) tell entries of one
    // name apart; keys that the exported document itself holds (Standard Notes, Simplenote) do not.
    const NoteSink keyed_sink = [&](records::Note note) -> Result<void> {
        note.source = occurrence_key(std::move(note.source), file.occurrence);
        return sink(std::move(note));
    };
    const NoteSink markdown_sink = [&](records::Note note) -> Result<void> {
        if (auto keyed = key_markdown_note(store, file, files, note); !keyed) return keyed;
        note.source = occurrence_key(std::move(note.source), file.occurrence);
        if (auto followed = renames.follow(store, note); !followed) return followed;
        return sink(std::move(note));
    };
    const auto json_sink = [&](const nlohmann::json& document) -> const NoteSink& {
        return json_export_format(document) == JsonExportFormat::google_keep ? keyed_sink : sink;
    };
    const SourceTakeover takeover = [&](const std::string& earlier, const std::string& current) {
        return take_over_source(store, occurrence_key(earlier, file.occurrence),
                                occurrence_key(current, file.occurrence));
    };
    const auto ext = lower_extension(file.name);
    if (ext == "enex") {
        if (!file.streamed) return import_enex_file(file, report, keyed_sink, takeover);
        auto read = open_streamed(*file.streamed, budget);
        if (!read) return fail(read.error());
        return import_enex_stream(file.name, *read, report, keyed_sink, takeover);
    }
    if (ext == "json" || ext == "txt") {
        auto document = parse_json_document(file.bytes);
        if (ext == "json") {
            // A file that claims to be JSON and is not is reported, not silently left out.
            if (!document) return fail(document.error());
            return import_json_file(file, *document, report, json_sink(*document));
        }
        // A text file that merely happens to be valid JSON (a number, a quoted line, some other
        // application's data) is still the user's text.
        if (document && json_export_format(*document) != JsonExportFormat::none) {
            return import_json_file(file, *document, report, json_sink(*document));
        }
        if (is_keep_label_list(file, files)) return {};
    }
    return import_markdown_file(file, report, markdown_sink);
}

} // namespace

Result<ImportReport> import_path(store::Store& store, const fs::path& path, const ReadLimits& limits)
{
    ReadBudget budget(limits);
    std::error_code ec;
    const bool is_folder = fs::is_directory(path, ec);

    if (!is_folder && has_zip_extension(path)) {
        if (auto own = import_export_zip(store, path, budget)) return std::move(*own);
    } else if (!is_folder && path.filename() == export_document_name) {
        return read_spooled_export(store, stream_regular_file(path, budget), {});
    } else if (is_folder) {
        if (auto own = import_export_folder(store, path, budget)) return std::move(*own);
    }

    auto collected = collect_import_files(path, budget);
    if (!collected) return fail(collected.error());
    std::vector<ImportFile>& files = collected->files;
    // Entries that could not be read are lines of the report: the others are still imported.
    const std::string nothing = fmt::format("nothing importable in {}", path.string());
    if (files.empty() && collected->errors.empty()) return fail(nothing);
    drop_copies_of_backups(files);
    if (files.empty() && collected->errors.empty()) return fail(nothing);

    ImportReport report;
    report.errors = std::move(collected->errors);
    ImportBatches batches(store, report);
    RenamedFiles renames(files);
    for (const auto& file : files) {
        std::optional<Error> store_error;
        const NoteSink to_batch = batches.sink(file.name);
        const NoteSink sink = [&](records::Note note) -> Result<void> {
            auto added = to_batch(std::move(note));
            if (!added) store_error = added.error();
            return added;
        };
        auto done = import_one_file(store, file, files, renames, budget, report, sink);
        // A batch that cannot be written is the store's failure, not the file's: the import stops
        // there, every batch before it stored.
        if (store_error) return fail(std::move(*store_error));
        if (!done) report.errors.push_back(fmt::format("{}: {}", file.name, done.error().message()));
    }
    if (auto written = batches.flush(); !written) return fail(written.error());
    return report;
}

} // namespace tesmora::import
