// The root view's deadline list: the rows of every listed note, kept by the remember module's index
// and brought up to date here with what changed since the last frame that asked for it.
#include "ui/app/tesmora.h"

#include "remember/deadline_index.h"
#include "remember/point_marks.h"
#include "secrets/redact.h"

namespace tesmora::ui::app {

remember::DeadlineIndex& Tesmora::deadline_list()
{
    if (!deadline_index_) {
        deadline_index_ = std::make_unique<remember::DeadlineIndex>();
        // A point the model wrote from a text it read before a password was confirmed may hold it.
        deadline_index_->show_point_texts_as(
            [this](const records::ListedNote& note, const std::string& text) {
                if (!note.confirmed) return text;
                const auto stored = stored_note(note.id);
                return stored ? secrets::redact_text(text, stored->secrets.yes) : text;
            });
    }
    std::optional<std::vector<std::string>> changed = std::vector<std::string>{};
    if (deadline_generation_ != lists_generation()) {
        changed = deadline_generation_ ? notes_changed_since(*deadline_generation_) : std::nullopt;
        deadline_generation_ = lists_generation();
    }
    std::optional<remember::PointMarks> marks;
    const std::pair<uint64_t, int64_t> marks_key{marks_written_, data_version};
    if (marks_read_ != marks_key) {
        marks = remember::read_point_marks(store);
        marks_read_ = marks_key;
    }
    // Whether the rows changed is the renders' question; here the index is only brought up to date.
    (void)deadline_index_->refresh(notes, ai_points_by_note, changed, marks ? &*marks : nullptr,
                                   remember::local_now(), records::now_millis());
    return *deadline_index_;
}

} // namespace tesmora::ui::app
