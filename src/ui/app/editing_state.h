#pragma once
// The open note as the editor holds it: which note, since when, whether its edits wait for a save,
// what the last analysis of its text found, and what the editor pane shows of it; and the suggestion
// banners the user dismissed.

#include "analysis/lines.h"
#include "analysis/topics.h"
#include "secrets/detect.h"

#include <QPointer>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QSyntaxHighlighter;

namespace tesmora::ui::app {

// How long the typing pauses before the open note is saved.
inline constexpr std::chrono::milliseconds autosave_delay{500};

// What the last analysis of the body editor's text found (line numbers of the stored body).
struct EditorAnalysis
{
    std::vector<analysis::LineRange> bullets;
    std::vector<secrets::SecretHit> secret_hits;
    std::optional<std::vector<analysis::TopicSegment>> topics;
};

struct EditingState
{
    std::optional<std::string> open_note_id;
    std::chrono::steady_clock::time_point opened_at;
    // Set while the inputs are filled from a note, so that their change signals count as no edit.
    bool loading_inputs = false;
    // The editor holds edits not yet written.
    bool dirty = false;
    // Why the last write of those edits failed; none once a write went through.
    std::optional<std::string> save_failure;
    EditorAnalysis editor_analysis;
    QPointer<QSyntaxHighlighter> editor_highlights;
    uint64_t edit_generation = 0;
    float editor_scroll = 0.0f;
    // The text the inputs were filled from, or last saved as: what a save merges the editor's
    // edits and the stored note's changes since against, when another connection wrote the note.
    std::string editor_base_title;
    std::string editor_base_body;
    // The narrow layout shows the editor (not the list), and the note's task list (not its text).
    bool editor_shown = false;
    bool note_tasks_shown = false;
    // The editor box's width changed since the pane last refreshed.
    bool editor_width_changed = false;
    // The notes the last topic split made from the open note, while the editor's history still
    // holds the step that took their text out: undoing that step takes them away (to the trash),
    // redoing it brings them back, so that the text is never in two notes at once.
    struct SplitStep
    {
        std::string note_id;
        std::vector<std::string> parts;
        // The editor's undo steps once the split's step was made, and its text then.
        int undo_steps = 0;
        std::string text_after;
        bool undone = false;
    };
    std::optional<SplitStep> split_step;
};

// The suggestion banners dismissed, for the life of the window: a bullet run by its note and first
// line, a topic split by its note.
struct BannerDismissals
{
    std::set<std::pair<std::string, std::size_t>> dismissed_bullets;
    std::set<std::string> dismissed_splits;
};

} // namespace tesmora::ui::app
