/*
 * Imports a decrypted Standard Notes backup, a flat array of items of several types that refer to
 * one another by uuid. A first walk over the items builds lookup tables, because a note does not
 * name its tags or its editor: those links are written in the tag and component items, which may
 * come after it. A second walk turns each remaining note into a record, converts its body
 * according to the editor that wrote it, works out its dates, tags and folder, and passes it to
 * the sink. The tables do not change during that walk.
 */
#include "analysis/unicode.h"
#include "import/dates.h"
#include "import/enml.h"
#include "import/import_report.h"
#include "import/json_document.h"
#include "import/json_export.h"
#include "import/json_fields.h"
#include "import/note_text.h"
#include "import/rich_text.h"
#include "import/tags.h"
#include "records/records.h"
#include "records/uuid.h"
#include "store/store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace tesmora::import {

namespace {

// Tag parents form a tree in a sound backup; the bound also ends a cycle of parent links.
constexpr std::size_t max_tag_path_titles = 17;

// Backups made by a sync that touched every note give them all one `updated_at` day; such dates
// say nothing about the notes, so those notes keep their creation date as modification date.
constexpr std::size_t min_same_day_notes = 50;

struct TagRecord
{
    // The tag's own title, without its parents'; tag_path() joins them.
    std::string title;
    std::optional<std::string> parent;
};

struct Tables
{
    // By tag uuid. The next table goes from a note's uuid to the uuids of its tags, and
    // date_prefixes from a day to the number of notes updated on it.
    std::unordered_map<std::string, TagRecord> tags;
    std::unordered_map<std::string, std::vector<std::string>> note_tags;
    std::unordered_map<std::string, std::size_t> date_prefixes;
    std::size_t note_count = 0;
    // The notes that an HTML editor (the Plus editor and its like) wrote, by the editors' own
    // lists of the notes they hold.
    std::unordered_set<std::string> html_notes;
    std::size_t files = 0; // attachments, which are not imported
};

// The first ten characters (not bytes) of a text, or the whole text.
std::string_view day_prefix(std::string_view text)
{
    std::size_t pos = 0;
    for (int i = 0; i < 10 && pos < text.size(); ++i)
        pos += analysis::decode_at(text, pos).len;
    return text.substr(0, pos);
}

// In a decrypted item `content` is an object; a string there is taken as ciphertext. One such item
// is enough to refuse the whole backup.
bool has_encrypted_item(const nlohmann::json& items)
{
    return std::ranges::any_of(items, [](const nlohmann::json& item) {
        const auto* content = json_member(item, "content");
        return content != nullptr && content->is_string();
    });
}

Tables build_tables(const nlohmann::json& items)
{
    // Three passes: tags with the notes they refer to, then counts and editor components, then the
    // days on which notes were updated.
    Tables t;
    for (const auto& item : items) {
        if (json_text(item, "content_type") != "Tag") continue;
        const std::string uuid(json_text(item, "uuid"));
        const nlohmann::json* content = json_member(item, "content");
        TagRecord record;
        if (content != nullptr) {
            record.title = json_text(*content, "title");
            if (const auto* refs = json_array(*content, "references")) {
                for (const auto& ref : *refs) {
                    const std::string_view type = json_text(ref, "content_type");
                    if (type == "Note") {
                        // The reference is stored the other way round, from note to tag, in the
                        // order in which the tags stand in the backup. That order later decides a
                        // note's folder.
                        t.note_tags[std::string(json_text(ref, "uuid"))].push_back(uuid);
                    } else if (type == "Tag" && json_text(ref, "reference_type") == "TagToParentTag") {
                        record.parent = std::string(json_text(ref, "uuid"));
                    }
                }
            }
        }
        t.tags[uuid] = std::move(record);
    }
    for (const auto& item : items) {
        const std::string_view type = json_text(item, "content_type");
        // Deleted and trashed notes count here, and in date_prefixes below as well, so the two
        // numbers can be compared.
        if (type == "Note") ++t.note_count;
        if (type == "SN|File" && !json_true(item, "deleted")) ++t.files;
        if (type != "SN|Component") continue;
        const auto* content = json_member(item, "content");
        const auto* package = content != nullptr ? json_member(*content, "package_info") : nullptr;
        if (package == nullptr || json_text(*package, "note_type") != "rich-text") continue;
        if (const auto* notes = json_array(*content, "associatedItemIds")) {
            for (const auto& id : *notes) {
                if (id.is_string()) t.html_notes.insert(id.get<std::string>());
            }
        }
    }
    for (const auto& item : items) {
        if (json_text(item, "content_type") != "Note") continue;
        const auto* updated = json_member(item, "updated_at");
        if (updated == nullptr || !updated->is_string()) continue;
        // For a date such as "2024-03-05T10:00:00Z" the key is "2024-03-05".
        ++t.date_prefixes[std::string(day_prefix(updated->get_ref<const std::string&>()))];
    }
    return t;
}

std::string tag_path(const Tables& t, const std::string& tag_uuid)
{
    // Climbs from the tag to its root, then joins the titles in reverse: Acme, Clients, Work gives
    // "Work/Clients/Acme". A parent that is not in the backup ends the climb, and an unknown tag
    // gives an empty path. The pointers refer into the tables, which must not change meanwhile.
    std::vector<const std::string*> titles;
    const std::string* current = &tag_uuid;
    while (titles.size() < max_tag_path_titles) {
        const auto it = t.tags.find(*current);
        if (it == t.tags.end()) break;
        titles.push_back(&it->second.title);
        if (!it->second.parent) break;
        current = &*it->second.parent;
    }
    std::string path;
    for (auto title = titles.rbegin(); title != titles.rend(); ++title) {
        if (title != titles.rbegin()) path += '/';
        path += **title;
    }
    return path;
}

// The app writes the epoch as `updated_at` of notes it has not synced; it keeps their real time of
// change beside its own data.
std::optional<int64_t> client_updated_at(const nlohmann::json& content)
{
    const auto* app_data = json_member(content, "appData");
    const auto* sn = app_data != nullptr ? json_member(*app_data, "org.standardnotes.sn") : nullptr;
    return sn != nullptr ? json_rfc3339(*sn, "client_updated_at") : std::nullopt;
}

int64_t modified_time(const Tables& t, const nlohmann::json& item, const nlohmann::json& content,
                      int64_t created)
{
    const auto* updated = json_member(item, "updated_at");
    if (updated == nullptr || !updated->is_string()) return created;
    const std::string& text = updated->get_ref<const std::string&>();
    // Text that cannot be parsed gives an empty optional, which does not equal 0; it goes on to
    // the last line and falls back there on the creation date.
    if (parse_rfc3339_millis(text) == 0) return client_updated_at(content).value_or(created);
    const auto it = t.date_prefixes.find(std::string(day_prefix(text)));
    const std::size_t same_day = it == t.date_prefixes.end() ? 0 : it->second;
    // True when the day has at least 50 notes and at least a fifth of them all. With 300 notes, 60
    // on one day give 5 * 60 = 300 and the date is dropped; 59 give 295 and it is kept.
    if (same_day >= min_same_day_notes && 5 * same_day >= t.note_count) return created;
    return parse_rfc3339_millis(text).value_or(created);
}

} // namespace

Result<void> import_standard_notes(const nlohmann::json& document, ImportReport& report, const NoteSink& sink)
{
    // The caller must already know that "items" is an array: the pointer is used without a test.
    const nlohmann::json& items = *json_array(document, "items");
    // Tested before the first note is handed over, so a refused backup leaves nothing half
    // imported.
    if (has_encrypted_item(items)) {
        return fail("sauvegarde chiffrée : exporte une sauvegarde « décryptée » depuis Standard Notes / "
                    "encrypted backup: export a decrypted backup");
    }
    const Tables t = build_tables(items);

    for (const auto& item : items) {
        if (json_text(item, "content_type") != "Note") continue;
        if (json_true(item, "deleted")) continue;
        // Static so that the reference below always has an object to bind to. A note without
        // content then reads as one with empty fields.
        static const nlohmann::json no_content = nlohmann::json::object();
        const auto* content_value = json_member(item, "content");
        const nlohmann::json& content = content_value != nullptr ? *content_value : no_content;
        if (json_true(content, "trashed")) {
            ++report.skipped;
            continue;
        }

        const std::string uuid(json_text(item, "uuid"));
        std::string body(json_text(content, "text"));
        const std::string_view note_type = json_text(content, "noteType");
        if (note_type == "super") {
            // Text that does not parse as JSON is kept as it is, rather than losing the note.
            if (auto parsed = parse_json_document(body)) body = rich_text_to_markdown(*parsed);
        } else if (note_type == "rich-text" || t.html_notes.contains(uuid)) {
            // Either sign is enough: the type written in the note itself, or its uuid in the list
            // of a rich-text component.
            body = enml_to_markdown(body);
        }

        std::vector<std::string> paths;
        if (const auto it = t.note_tags.find(uuid); it != t.note_tags.end()) {
            for (const auto& tag_uuid : it->second)
                paths.push_back(tag_path(t, tag_uuid));
        }

        records::Note note;
        note.id = records::new_uuid();
        note.created = json_rfc3339(item, "created_at").value_or(records::now_millis());
        // Needs note.created, which it returns when `updated_at` is missing or says nothing of
        // use.
        note.modified = modified_time(t, item, content, note.created);
        if (const auto* app_data = json_member(content, "appData")) {
            if (const auto* sn = json_member(*app_data, "org.standardnotes.sn"))
                note.pinned = json_true(*sn, "pinned");
        }
        note.title = json_text(content, "title");
        // All the tag paths go into the body, including the first, which also serves as the folder
        // of a note that is not archived.
        note.body = append_tags(body, paths);
        // Archived notes stand apart, as Google Keep's do.
        note.folder = json_true(content, "archived") ? "Archives" : paths.empty() ? "" : paths.front();
        note.source = "sn:" + uuid;
        tidy_note_text(note);
        if (auto r = sink(std::move(note)); !r) return r;
    }
    // Added once all the notes have gone through; an error from the sink returns before this.
    report.attachments_left_out += t.files;
    return {};
}

} // namespace tesmora::import
