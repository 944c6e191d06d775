#include "ui/notes/note_filter.h"

#include "analysis/hashtags.h"
#include "analysis/unicode.h"

#include <algorithm>

namespace tesmora::ui::notes {

std::string search_query(std::string_view input)
{
    return analysis::to_lower(analysis::trim(input));
}

bool note_matches_query(std::string_view query, const records::Note& note)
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

bool note_passes_filter(const app::ListFilter& filter, const records::Note& note)
{
    if (const std::string* tag = filter.hashtag())
        return has_tag(analysis::title_and_body_hashtags(note.title, note.body), *tag);
    if (const std::string* path = filter.folder()) return folder_passes(*path, note.folder);
    return true;
}

namespace {

// Whether the note at `i` passes, `candidates` standing in for the help's when given.
bool passes(const std::vector<records::Note>& notes, std::size_t i, const app::ListFilter& filter,
            std::string_view query, const NoteListHelp& help,
            const std::unordered_set<std::string>* candidates)
{
    const records::Note& note = notes[i];
    if (candidates && !candidates->contains(note.id)) return false;
    if (const std::string* tag = filter.hashtag()) {
        const std::vector<std::string>* known = help.tags ? help.tags(note) : nullptr;
        if (!(known ? has_tag(*known, *tag) : note_passes_filter(filter, note))) return false;
    }
    if (const std::string* path = filter.folder(); path && !folder_passes(*path, note.folder)) return false;
    return note_matches_query(query, note);
}

} // namespace

std::vector<std::size_t> filter_note_list(const std::vector<records::Note>& notes,
                                          const app::ListFilter& filter, std::string_view query,
                                          const NoteListHelp& help)
{
    std::vector<std::size_t> visible;
    auto consider = [&](std::size_t i) {
        if (passes(notes, i, filter, query, help, help.candidates)) visible.push_back(i);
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

ListFiltering::ListFiltering(app::ListFilter filter, std::string query, std::size_t count,
                             std::optional<std::vector<std::size_t>> within,
                             std::optional<std::unordered_set<std::string>> candidates)
    : filter_(std::move(filter)), query_(std::move(query)), count_(count), within_(std::move(within)),
      candidates_(std::move(candidates))
{
}

void ListFiltering::run(const std::vector<records::Note>& notes, const NoteListHelp& help, std::size_t enough,
                        std::chrono::steady_clock::time_point until)
{
    const std::size_t target = passed_.size() + std::min(enough, notes.size() + 1);
    const std::unordered_set<std::string>* candidates = candidates_ ? &*candidates_ : help.candidates;
    // The clock is read every few notes only: most notes cost far less than reading it.
    constexpr std::size_t clock_every = 64;
    for (std::size_t looked = 0; next_ < order_size(); ++looked) {
        if (passed_.size() >= target) return;
        if (looked % clock_every == clock_every - 1 && std::chrono::steady_clock::now() >= until) return;
        const std::size_t i = position(next_++);
        if (i < notes.size() && passes(notes, i, filter_, query_, help, candidates)) passed_.push_back(i);
    }
}

std::vector<std::size_t> ListFiltering::may_pass() const
{
    std::vector<std::size_t> out = passed_;
    out.reserve(passed_.size() + (order_size() - next_));
    for (std::size_t k = next_; k < order_size(); ++k)
        out.push_back(position(k));
    return out;
}

} // namespace tesmora::ui::notes
