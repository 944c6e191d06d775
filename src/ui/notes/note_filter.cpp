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
    if (query.empty()) return true;
    return analysis::to_lower(note.title).find(query) != std::string::npos ||
           analysis::to_lower(note.body).find(query) != std::string::npos;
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

std::vector<std::string> title_and_body_tags(const store::Note& note)
{
    return analysis::note_hashtags(note.title + "\n" + note.body);
}

} // namespace

bool note_passes_filter(const app::ListFilter& filter, const store::Note& note)
{
    if (const std::string* tag = filter.hashtag()) return has_tag(title_and_body_tags(note), *tag);
    if (const std::string* path = filter.folder()) return folder_passes(*path, note.folder);
    return true;
}

NoteSearchCache::Entry& NoteSearchCache::entry(const store::Note& note, std::size_t position)
{
    if (by_position_.size() <= position) by_position_.resize(position + 1, {nullptr, nullptr});
    auto& slot = by_position_[position];
    if (!slot.second || *slot.first != note.id) {
        auto [it, inserted] = entries_.try_emplace(note.id);
        slot = {&it->first, &it->second};
    }
    Entry& e = *slot.second;
    if (!e.filled || e.modified != note.modified || e.title_size != note.title.size() ||
        e.body_size != note.body.size()) {
        e.filled = true;
        e.modified = note.modified;
        e.title_size = note.title.size();
        e.body_size = note.body.size();
        e.title = analysis::to_lower(note.title);
        e.body = analysis::to_lower(note.body);
        e.tags.clear();
        e.tags_known = false;
    }
    return e;
}

const NoteSearchCache::Entry& NoteSearchCache::lowered(const store::Note& note, std::size_t position)
{
    return entry(note, position);
}

const std::vector<std::string>& NoteSearchCache::hashtags(const store::Note& note, std::size_t position)
{
    Entry& e = entry(note, position);
    if (!e.tags_known) {
        e.tags = title_and_body_tags(note);
        e.tags_known = true;
    }
    return e.tags;
}

void NoteSearchCache::prune(const std::vector<store::Note>& notes)
{
    if (entries_.size() <= 2 * notes.size() + 64) return;
    std::unordered_map<std::string, Entry> kept;
    for (const auto& note : notes) {
        auto found = entries_.find(note.id);
        if (found != entries_.end()) kept.emplace(note.id, std::move(found->second));
    }
    entries_ = std::move(kept);
    by_position_.clear();
}

std::vector<std::size_t> filter_note_list(const std::vector<store::Note>& notes,
                                          const app::ListFilter& filter, std::string_view query,
                                          NoteSearchCache& cache)
{
    std::vector<std::size_t> visible;
    visible.reserve(notes.size());
    const std::string* tag = filter.hashtag();
    const std::string* path = filter.folder();
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const store::Note& note = notes[i];
        if (tag && !has_tag(cache.hashtags(note, i), *tag)) continue;
        if (path && !folder_passes(*path, note.folder)) continue;
        if (!query.empty()) {
            const auto& lowered = cache.lowered(note, i);
            if (lowered.title.find(query) == std::string::npos &&
                lowered.body.find(query) == std::string::npos)
                continue;
        }
        visible.push_back(i);
    }
    cache.prune(notes);
    return visible;
}

} // namespace tesmora::ui::notes
