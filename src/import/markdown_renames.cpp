/*
 * A renamed file gets its old note back by a change of that note's source key alone; the rest of
 * the stored note is written back as read. The constructor gathers the import's file locations,
 * and follow compares them, and the disk, with the notes stored under the same folder id, then
 * picks one by exact body. The candidates are cached per folder and shrink as follow uses them up,
 * so one object should serve a whole import.
 */
#include "import/markdown_renames.h"

#include "analysis/unicode.h"
#include "import/import_file.h"
#include "import/markdown_key.h"
#include "records/records.h"
#include "store/store.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace tesmora::import {

namespace {

namespace fs = std::filesystem;

// The name of the file a key names: without the "#{n}" that tells later archive entries of one
// name apart.
std::string_view file_name_of(std::string_view name)
{
    const std::size_t hash = name.rfind('#');
    // "a.md#2" gives "a.md"; "c#.md" stays whole. A bare trailing "#" needs its own test, as
    // all_of is true for no digits and "a#" would become "a".
    if (hash == std::string_view::npos || hash + 1 == name.size()) return name;
    const std::string_view digits = name.substr(hash + 1);
    if (!std::ranges::all_of(digits, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
        return name;
    return name.substr(0, hash);
}

// A note edited since its import still matches by the imported text. The reference points into
// `stored` and lives no longer than it.
const std::string& imported_body(const store::ImportedNote& stored)
{
    return stored.base && stored.base->text ? stored.base->text->body : stored.note.body;
}

} // namespace

RenamedFiles::RenamedFiles(const std::vector<ImportFile>& files)
{
    for (const auto& file : files) {
        if (!file.location.empty()) locations_.insert(file.location);
    }
}

Result<std::vector<store::ImportedNote>*> RenamedFiles::gone_files_of(store::Store& store,
                                                                      const std::string& folder_id)
{
    // The pointer stays valid when other folders are added, as map nodes do not move.
    if (const auto it = gone_.find(folder_id); it != gone_.end()) return &it->second;
    auto places = markdown_places(store, folder_id);
    if (!places) return fail(places.error());
    auto notes = store.imported_notes_with_prefix(markdown_key(folder_id, ""));
    if (!notes) return fail(notes.error());
    const auto is_gone = [&](const store::ImportedNote& stored) {
        if (stored.note.purged) return false;
        const auto key = split_folder_key(stored.note.source);
        if (!key) return false;
        const std::string name(file_name_of(key->name));
        // Place "/a" and name "b/c.md" test "/a/b/c.md". A disk error counts as no file, and with
        // no places every note counts as gone.
        return std::ranges::none_of(*places, [&](const std::string& place) {
            std::error_code ec;
            return locations_.contains(place + "/" + name) || fs::is_regular_file(fs::path(place) / name, ec);
        });
    };
    std::vector<store::ImportedNote> gone;
    for (auto& stored : *notes) {
        if (is_gone(stored)) gone.push_back(std::move(stored));
    }
    return &gone_.emplace(folder_id, std::move(gone)).first->second;
}

Result<void> RenamedFiles::follow(store::Store& store, const records::Note& note)
{
    const auto key = split_folder_key(note.source);
    // A blank body tells nothing apart: such a file is not followed.
    if (!key || analysis::trim(note.body).empty()) return {};
    auto gone = gone_files_of(store, std::string(key->folder_id));
    if (!gone) return fail(gone.error());
    // Most imports find no file gone: nothing more is read for them.
    if ((*gone)->empty()) return {};
    auto taken = store.note_by_source(note.source);
    if (!taken) return fail(taken.error());
    if (*taken) return {};
    const auto renamed = std::ranges::find_if(
        **gone, [&](const store::ImportedNote& stored) { return imported_body(stored) == note.body; });
    if (renamed == (*gone)->end()) return {};
    // Copied before the erase destroys it. Once erased, the note cannot be claimed by a second
    // file with the same body.
    const records::Note old = renamed->note;
    (*gone)->erase(renamed);
    return store.write_transaction([&]() -> Result<void> {
        // As it is now: another import may have moved either meanwhile.
        auto now = store.get_note(old.id);
        if (!now) return fail(now.error());
        if (!*now || (*now)->source != old.source) return {};
        auto again = store.note_by_source(note.source);
        if (!again) return fail(again.error());
        if (*again) return {};
        // Built from the note just read, not from the cached copy, so changes made since the
        // listing are kept.
        records::Note moved = **now;
        moved.source = note.source;
        return store.put_note(moved);
    });
}

} // namespace tesmora::import
