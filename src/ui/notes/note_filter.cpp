#include "ui/notes/note_filter.h"

#include "analysis/hashtags.h"
#include "analysis/unicode.h"

#include <algorithm>

namespace tesmora::ui::notes {

std::string search_query(std::string_view input)
{
    return analysis::to_lower(analysis::trim(input));
}

bool note_matches_query(std::string_view query, const store::Note& note)
{
    return query.empty() || analysis::lowered_contains(note.title, query) ||
           analysis::lowered_contains(note.body, query);
}

namespace {

bool folder_passes(const std::string& path, const std::string& folder)
{
    return folder == path ||
           (folder.size() > path.size() && folder.starts_with(path) && folder[path.size()] == '/');
}

bool has_tag(const std::vector<std::string>& tags, const std::string& tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

} // namespace

bool note_passes_filter(const app::ListFilter& filter, const store::Note& note)
{
    if (const std::string* tag = filter.hashtag())
        return has_tag(analysis::title_and_body_hashtags(note.title, note.body), *tag);
    if (const std::string* path = filter.folder()) return folder_passes(*path, note.folder);
    return true;
}

std::vector<std::size_t> filter_note_list(const std::vector<store::Note>& notes,
                                          const app::ListFilter& filter, std::string_view query,
                                          const NoteListHelp& help)
{
    std::vector<std::size_t> visible;
    const std::string* tag = filter.hashtag();
    const std::string* path = filter.folder();
    auto consider = [&](std::size_t i) {
        const store::Note& note = notes[i];
        if (help.candidates && !help.candidates->contains(note.id)) return;
        if (tag) {
            const std::vector<std::string>* known = help.tags ? help.tags(note) : nullptr;
            if (!(known ? has_tag(*known, *tag) : note_passes_filter(filter, note))) return;
        }
        if (path && !folder_passes(*path, note.folder)) return;
        if (!note_matches_query(query, note)) return;
        visible.push_back(i);
    };
    if (help.within) {
        for (std::size_t i : *help.within) {
            if (i < notes.size()) consider(i);
        }
    } else {
        for (std::size_t i = 0; i < notes.size(); ++i)
            consider(i);
    }
    return visible;
}

} // namespace tesmora::ui::notes
