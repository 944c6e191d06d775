/*
 * Works out what the AI button and panel show for a note, from state the caller passes in. The
 * texts of the visible points are condensed by hint_signature; ai_button_state looks that
 * signature up among the seen ones, and toggle_ai_panel adds to them. The caller must hand
 * toggle_ai_panel the signature built from the same visible points, or the glow does not stop.
 */
#include "remember/ai_panel.h"

#include "secrets/digest.h"
#include "store/store.h"

#include <fmt/format.h>

namespace tesmora::remember {

std::vector<records::Point> panel_points(const store::Store& store, const PointsByNote& ai_points_by_note,
                                         std::string_view note_id, int64_t now_ms)
{
    const auto entry = ai_points_by_note.find(std::string(note_id));
    if (entry == ai_points_by_note.end()) return {};
    return visible_points(entry->second, note_id, read_point_marks(store), now_ms);
}

std::string_view point_kind_label(std::string_view genre, bool english)
{
    if (genre == "a_retenir") return english ? "💡 Keep in mind:" : "💡 À retenir :";
    if (genre == "rendez_vous") return english ? "📌 Appointment:" : "📌 Rendez-vous :";
    if (genre == "suivi") return english ? "⏳ Follow-up:" : "⏳ Suivi :";
    return english ? "✅ To do:" : "✅ À faire :";
}

std::string hint_signature(std::string_view note_id, const std::vector<records::Point>& visible)
{
    std::string texts;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        // The separator keeps different lists apart: "ab", "c" and "a", "bc" would otherwise give
        // the same text and the same digest.
        if (i > 0) texts += '\n';
        texts += visible[i].texte;
    }
    return fmt::format("{}|{}", note_id, secrets::short_digest(texts));
}

AiButtonState ai_button_state(std::string_view note_id, const std::vector<records::Point>& visible,
                              const AiInFlight& ai_in_flight, const std::set<std::string>& ai_seen_hints)
{
    if (ai_in_flight.contains(std::string(note_id))) return AiButtonState::Busy;
    if (visible.empty()) return AiButtonState::Hidden;
    // A changed, added or reordered text gives another signature, so the button glows again.
    if (!ai_seen_hints.contains(hint_signature(note_id, visible))) return AiButtonState::Glowing;
    return AiButtonState::Quiet;
}

float sparkle_opacity(AiButtonState state)
{
    return state == AiButtonState::Quiet ? 0.95f : 1.0f;
}

void toggle_ai_panel(bool& ai_panel_open, std::set<std::string>& ai_seen_hints, std::string_view signature)
{
    ai_panel_open = !ai_panel_open;
    ai_seen_hints.insert(std::string(signature));
}

} // namespace tesmora::remember
