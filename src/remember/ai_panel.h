#pragma once
// The data of the editor's AI button and panel: which points the panel lists, the kind labels,
// the hint signature that stops the button's glow once seen, and the button's state.

#include "records/records.h"
#include "remember/analysis_schedule.h"
#include "remember/point_marks.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::remember {

// The points the panel lists for a note: its entry of ai_points_by_note (none: no points) without
// those marked done or snoozed at `now_ms`; marks that cannot be read count as none.
std::vector<records::Point> panel_points(const store::Store& store, const PointsByNote& ai_points_by_note,
                                         std::string_view note_id, int64_t now_ms);

// "✅ À faire :" / "✅ To do:" for a_faire and any unknown kind; 💡 a_retenir, 📌 rendez_vous, ⏳ suivi.
std::string_view point_kind_label(std::string_view genre, bool english);

// "{note id}|{short_digest of the visible points' texts joined by line feeds}".
std::string hint_signature(std::string_view note_id, const std::vector<records::Point>& visible);

// Hidden without visible points unless an analysis runs; Busy while it runs; Glowing until the
// current signature has been seen; Quiet afterwards.
enum class AiButtonState { Hidden, Busy, Glowing, Quiet };
AiButtonState ai_button_state(std::string_view note_id, const std::vector<records::Point>& visible,
                              const AiInFlight& ai_in_flight, const std::set<std::string>& ai_seen_hints);
// The sparkle's opacity in the button: 1.0 busy or glowing, 0.95 quiet.
float sparkle_opacity(AiButtonState state);

// The button's click: flips the panel and remembers the signature as seen (opening and closing
// alike).
void toggle_ai_panel(bool& ai_panel_open, std::set<std::string>& ai_seen_hints, std::string_view signature);

} // namespace tesmora::remember
