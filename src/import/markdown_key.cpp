#include "import/markdown_key.h"

#include "import/collect.h"
#include "import/import_file.h"
#include "import/import_merge.h"
#include "import/markdown_file.h"
#include "records/records.h"
#include "records/uuid.h"
#include "store/store.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace tesmora::import {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view key_prefix = "md:";
// "md:~" and the folder's id: a file name is never taken for one, as names are what follows it.
constexpr std::string_view folder_key_prefix = "md:~";
constexpr std::size_t folder_id_length = 16;
// The store's own setting that remembers the folder id of a place (never exported nor sent).
constexpr std::string_view place_setting_prefix = "markdown_folder:";

bool is_folder_id(std::string_view text)
{
    return text.size() == folder_id_length &&
           std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string new_folder_id()
{
    std::string id = records::new_uuid();
    std::erase(id, '-');
    // The version digit of the UUID is the 13th: the first 12 and the 3 after it are random.
    return id.substr(0, 12) + id.substr(13, folder_id_length - 12);
}

} // namespace

std::optional<FolderKey> split_folder_key(std::string_view source)
{
    if (!source.starts_with(folder_key_prefix)) return std::nullopt;
    const std::string_view rest = source.substr(folder_key_prefix.size());
    if (rest.size() <= folder_id_length || rest[folder_id_length] != '/') return std::nullopt;
    const std::string_view id = rest.substr(0, folder_id_length);
    if (!is_folder_id(id)) return std::nullopt;
    return FolderKey{id, rest.substr(folder_id_length + 1)};
}

namespace {

bool same_text(const records::Note& a, const records::Note& b)
{
    return a.title == b.title && a.body == b.body && a.folder == b.folder;
}

// The files that may become Markdown notes (the text files; the other kinds are read apart).
bool may_be_markdown(const ImportFile& file)
{
    const auto ext = lower_extension(file.name);
    return ext && (*ext == "md" || *ext == "markdown" || *ext == "txt");
}

using PlaceNotes = std::map<std::string, records::Note, std::less<>>;

// The note each text file of the place gives, by name.
PlaceNotes notes_of_place(std::string_view place, const std::vector<ImportFile>& files)
{
    PlaceNotes notes;
    for (const auto& file : files) {
        if (may_be_markdown(file) && markdown_place(file) == place)
            notes.emplace(file.name, markdown_note(file));
    }
    return notes;
}

// How many of the place's files a stored folder holds under their names (and which), and how many
// of those notes are still what the file gives, or were what it gives when last imported.
struct Tally
{
    std::size_t shared = 0;
    std::size_t same = 0;
    std::vector<std::string> names;
};

// Whether the stored note is the file's as it is now: the same text, or the text its last import
// gave (or that it had when it came here), whatever was done to the note since.
Result<bool> is_note_of(const store::Store& store, const records::Note& stored,
                        const records::Note& file_note)
{
    if (same_text(stored, file_note)) return true;
    auto base = store.import_base(stored, store::ImportOrigin::source);
    if (!base) return fail(base.error());
    return *base && gave(**base, store::text_of(file_note));
}

// Whether another place of a stored folder still holds one of these files: the folder is then
// there still, and the place imported now is a copy of it. A place that is a file is an archive.
bool still_holds(const std::string& place, const std::vector<std::string>& names)
{
    std::error_code ec;
    const fs::path path(place);
    if (fs::is_regular_file(path, ec)) return true;
    if (!fs::is_directory(path, ec)) return false;
    return std::ranges::any_of(names, [&](const std::string& name) {
        std::error_code file_ec;
        return fs::is_regular_file(path / name, file_ec);
    });
}

// The places this store took each folder id for.
Result<std::map<std::string, std::vector<std::string>, std::less<>>>
places_of_folders(const store::Store& store)
{
    auto settings = store.meta_with_prefix(place_setting_prefix);
    if (!settings) return fail(settings.error());
    std::map<std::string, std::vector<std::string>, std::less<>> places;
    for (auto& [key, id] : *settings)
        places[id].push_back(key.substr(place_setting_prefix.size()));
    return places;
}

// A folder the place's files are, if any: a folder of the current keys (its id) or of whole-path
// keys (its path). Most of the files it shares with the place must be unchanged: one file that two
// folders both hold as it is does not make them one.
struct FolderChoice
{
    std::optional<std::string> folder_id;
    std::optional<std::string> earlier_path;
};

Result<FolderChoice> choose_folder(const store::Store& store, const std::string& place,
                                   const PlaceNotes& given)
{
    std::map<std::string, Tally, std::less<>> by_id;
    std::map<std::string, Tally, std::less<>> by_path;
    const auto count = [&](Tally& tally, const records::Note& stored, const std::string& name,
                           const records::Note& file_note) -> Result<void> {
        ++tally.shared;
        tally.names.push_back(name);
        auto same = is_note_of(store, stored, file_note);
        if (!same) return fail(same.error());
        if (*same) ++tally.same;
        return {};
    };
    const auto visit = [&](const records::Note& stored) -> Result<void> {
        const std::string_view source = stored.source;
        if (const auto key = split_folder_key(source)) {
            if (const auto it = given.find(key->name); it != given.end())
                return count(by_id[std::string(key->folder_id)], stored, it->first, it->second);
            return {};
        }
        if (!source.starts_with("md:/")) return {};
        // "md:/a/b/c.md" may be the file "b/c.md" of the place "/a" or "c.md" of "/a/b".
        const std::string_view path = source.substr(key_prefix.size());
        for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
             slash = path.find('/', slash + 1)) {
            if (const auto it = given.find(path.substr(slash + 1)); it != given.end()) {
                if (auto counted =
                        count(by_path[std::string(path.substr(0, slash))], stored, it->first, it->second);
                    !counted)
                    return counted;
            }
        }
        return {};
    };
    auto read = store.read_transaction([&]() -> Result<void> {
        if (auto live = store.visit_notes(false, visit); !live) return live;
        return store.visit_notes(true, visit);
    });
    if (!read) return fail(read.error());
    auto places = places_of_folders(store);
    if (!places) return fail(places.error());
    // A folder whose own place still holds its files is not this one, however alike: a copy.
    const auto elsewhere = [&](const std::vector<std::string>& others, const Tally& tally) {
        return std::ranges::any_of(others, [&](const std::string& other) {
            return other != place && still_holds(other, tally.names);
        });
    };

    FolderChoice choice;
    std::size_t best = 0;
    // Ties go to a folder of the current keys, then to the first in byte order.
    for (const auto& [id, tally] : by_id) {
        if (const auto it = places->find(id); it != places->end() && elsewhere(it->second, tally)) continue;
        if (2 * tally.same > tally.shared && tally.same > best) {
            best = tally.same;
            choice.folder_id = id;
        }
    }
    for (const auto& [path, tally] : by_path) {
        if (elsewhere({path}, tally)) continue;
        if (2 * tally.same > tally.shared && tally.same > best) {
            best = tally.same;
            choice.folder_id.reset();
            choice.earlier_path = path;
        }
    }
    return choice;
}

// Gives the stored note the key, changing nothing else.
Result<void> move_key(store::Store& store, const records::Note& old, const std::string& key)
{
    records::Note moved = old;
    moved.source = key;
    return store.put_note(moved);
}

Result<bool> has_note(const store::Store& store, const std::string& key)
{
    auto found = store.note_by_source(key);
    if (!found) return fail(found.error());
    return found->has_value();
}

// The folder id of the place: remembered, else chosen (and the notes of a chosen folder of
// whole-path keys given the new keys), then remembered.
Result<std::string> folder_id_of_place(store::Store& store, const std::string& place,
                                       const std::vector<ImportFile>& files)
{
    if (auto known = markdown_folder_of_place(store, place)) return *known;
    const PlaceNotes given = notes_of_place(place, files);
    auto choice = choose_folder(store, place, given);
    if (!choice) return fail(choice.error());
    std::string id;
    auto chosen = store.write_transaction([&]() -> Result<void> {
        // Another import may have chosen meanwhile.
        if (auto known = markdown_folder_of_place(store, place)) {
            id = *known;
            return {};
        }
        id = choice->folder_id ? *choice->folder_id : new_folder_id();
        if (choice->earlier_path) {
            for (const auto& [name, note] : given) {
                const std::string key = markdown_key(id, name);
                auto taken = has_note(store, key);
                if (!taken) return fail(taken.error());
                if (*taken) continue;
                auto old = store.note_by_source(std::string(key_prefix) + *choice->earlier_path + "/" + name);
                if (!old) return fail(old.error());
                if (!*old) continue;
                if (auto moved = move_key(store, **old, key); !moved) return moved;
            }
        }
        return store.meta_set(std::string(place_setting_prefix) + place, id);
    });
    if (!chosen) return fail(chosen.error());
    return id;
}

struct FileInFolder
{
    std::string id;
    std::string name;
};

// The folder of a file: the one of the nearest place around it that this store knows (a file or a
// folder inside an imported folder, or a folder around one, is keyed as a file of that folder),
// else the one of the place the import found it in.
Result<FileInFolder> folder_of_file(store::Store& store, const ImportFile& file, const std::string& place,
                                    const std::vector<ImportFile>& files)
{
    const std::string_view location = file.location;
    for (std::size_t slash = location.rfind('/'); slash != std::string_view::npos;
         slash = slash == 0 ? std::string_view::npos : location.rfind('/', slash - 1)) {
        if (auto known = markdown_folder_of_place(store, location.substr(0, slash)))
            return FileInFolder{std::move(*known), std::string(location.substr(slash + 1))};
    }
    auto id = folder_id_of_place(store, place, files);
    if (!id) return fail(id.error());
    return FileInFolder{std::move(*id), file.name};
}

} // namespace

std::string markdown_key(std::string_view folder_id, std::string_view name)
{
    std::string key(folder_key_prefix);
    key += folder_id;
    key += '/';
    key += name;
    return key;
}

std::optional<std::string> markdown_place(const ImportFile& file)
{
    if (file.location.empty() || file.name.empty()) return std::nullopt;
    std::string_view place = file.location;
    const auto components = 1 + std::ranges::count(file.name, '/');
    for (std::ptrdiff_t i = 0; i < components; ++i) {
        const std::size_t slash = place.rfind('/');
        if (slash == std::string_view::npos) return std::nullopt;
        place = place.substr(0, slash);
    }
    return std::string(place);
}

Result<std::vector<std::string>> markdown_places(const store::Store& store, std::string_view folder_id)
{
    auto places = places_of_folders(store);
    if (!places) return fail(places.error());
    const auto it = places->find(folder_id);
    if (it == places->end()) return std::vector<std::string>();
    return it->second;
}

std::optional<std::string> markdown_folder_of_place(const store::Store& store, std::string_view place)
{
    auto id = store.meta_get(std::string(place_setting_prefix) + std::string(place));
    if (!id || !is_folder_id(*id)) return std::nullopt;
    return id;
}

Result<void> key_markdown_note(store::Store& store, const ImportFile& file,
                               const std::vector<ImportFile>& files, records::Note& note)
{
    const auto place = markdown_place(file);
    // Without a place the name is all there is to tell the file by.
    if (!place) {
        note.source = std::string(key_prefix) + file.name;
        return {};
    }
    auto folder = folder_of_file(store, file, *place, files);
    if (!folder) return fail(folder.error());
    note.source = markdown_key(folder->id, folder->name);
    // The folder of the note is where the file lies in its folder, wherever the import began; an
    // archive's entries keep the folders they have inside it, whichever place keys them.
    if (folder->name != file.name && !file.archive_entry) {
        const std::size_t slash = folder->name.rfind('/');
        note.folder = slash == std::string::npos
                          ? std::string()
                          : clean_path_components(std::string_view(folder->name).substr(0, slash));
    }
    // A note of an earlier key that this file takes over: none once the key is taken.
    const auto earlier = [&]() -> Result<std::optional<records::Note>> {
        auto taken = has_note(store, note.source);
        if (!taken) return fail(taken.error());
        if (*taken) return std::nullopt;
        // This very file under its whole path.
        auto whole = store.note_by_source(std::string(key_prefix) + file.location);
        if (!whole || *whole) return whole;
        // Its name alone: any file of that name may have made it, so only an exact copy is taken.
        auto named = store.note_by_source(std::string(key_prefix) + file.name);
        if (!named) return fail(named.error());
        if (*named && same_text(**named, note)) return named;
        return std::nullopt;
    };
    // Looked up first without the write lock: on most imports there is nothing to take over.
    auto found = earlier();
    if (!found) return fail(found.error());
    if (!*found) return {};
    return store.write_transaction([&]() -> Result<void> {
        auto again = earlier();
        if (!again) return fail(again.error());
        if (!*again) return {};
        return move_key(store, **again, note.source);
    });
}

} // namespace tesmora::import
