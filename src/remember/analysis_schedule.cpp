/*
 * Decides when notes are sent to the model and applies the outcome to state the caller owns. A
 * counter makes older waiting requests lapse, while the in-flight set, holding note ids and one
 * key for the recent search, prevents the same work from starting twice. After a start, the
 * matching finish function must run even when the job failed, or its key stays in the set and
 * blocks later starts. The jobs open their own store and receive none of that shared state.
 */
#include "remember/analysis_schedule.h"

#include "analysis/unicode.h"
#include "records/listed_note.h"
#include "remember/note_analysis.h"
#include "store/store.h"

#include <fmt/format.h>

namespace tesmora::remember {

std::optional<std::string> stored_api_key(const store::Store& store)
{
    auto key = store.meta_get("claude_api_key");
    if (!key || analysis::trim(*key).empty()) return std::nullopt;
    return key;
}

std::optional<AnalysisRequest> request_note_analysis(const store::Store& store,
                                                     const std::optional<std::string>& open_note_id,
                                                     uint64_t& ai_request_counter)
{
    auto key = stored_api_key(store);
    if (!key || !open_note_id) return std::nullopt;
    // Raised only after the checks, so a call without a key or an open note does not cancel a
    // request that is still waiting.
    ++ai_request_counter;
    return AnalysisRequest{*open_note_id, std::move(*key), ai_request_counter};
}

bool analysis_still_wanted(uint64_t ai_request_counter, bool dirty, const AiInFlight& ai_in_flight,
                           uint64_t counter, std::string_view note_id)
{
    // If a request took number 8 and a later one raised the counter to 9, the first finds 9
    // against its 8 and is dropped; only the latest survives the wait.
    return ai_request_counter == counter && !dirty && !ai_in_flight.contains(std::string(note_id));
}

void mark_analysis_started(AiInFlight& ai_in_flight, std::string_view note_id)
{
    ai_in_flight.insert(std::string(note_id));
}

Result<bool> note_analysis_job(const std::filesystem::path& data_dir, const std::string& note_id,
                               const std::string& api_key, const MessagesEndpoint& endpoint)
{
    auto store = store::Store::open(data_dir);
    if (!store) return fail(store.error());
    auto note = store->get_note(note_id);
    if (!note) return fail(note.error());
    // There are two levels: the result tells whether the read worked, the optional inside it
    // whether the note exists.
    if (!*note) return fail("note");
    return analyse_note(*store, api_key, **note, endpoint);
}

void finish_note_analysis(const store::Store& store, AiInFlight& ai_in_flight,
                          std::optional<std::string>& ai_error, PointsByNote& ai_points_by_note,
                          std::string_view note_id, const Result<bool>& result)
{
    // Erased before the result is looked at, so that a failed analysis can be asked for again.
    ai_in_flight.erase(std::string(note_id));
    if (!result) {
        ai_error = result.error().message();
        return;
    }
    ai_error.reset();
    auto points = store.ai_points(note_id);
    // The points are read back from the store, since the result carries only a bool. Its value is
    // not consulted: true and false both refresh the entry.
    ai_points_by_note[std::string(note_id)] = points ? std::move(*points) : std::vector<records::Point>{};
}

std::optional<RecentSearch> start_recent_deadlines(const store::Store& store,
                                                   const std::vector<records::ListedNote>& notes,
                                                   AiInFlight& ai_in_flight)
{
    auto key = stored_api_key(store);
    // Only the search's own key blocks it; analyses of single notes may be in flight at the same
    // time.
    if (!key || ai_in_flight.contains(std::string(recent_search_key))) return std::nullopt;
    RecentSearch search{{}, std::move(*key)};
    for (std::size_t i = 0; i < notes.size() && i < recent_notes_searched; ++i) {
        search.note_ids.push_back(notes[i].id);
    }
    ai_in_flight.insert(std::string(recent_search_key));
    return search;
}

Result<uint32_t> recent_deadlines_job(const std::filesystem::path& data_dir,
                                      const std::vector<std::string>& note_ids, const std::string& api_key,
                                      const MessagesEndpoint& endpoint)
{
    auto store = store::Store::open(data_dir);
    if (!store) return fail(store.error());
    uint32_t count = 0;
    for (const std::string& id : note_ids) {
        auto note = store->get_note(id);
        if (!note) return fail(note.error());
        // The note may have gone since the ids were collected, so a missing one does not end the
        // search, unlike in note_analysis_job.
        if (!*note) continue;
        auto analysed = analyse_note(*store, api_key, **note, endpoint);
        if (!analysed) return fail(analysed.error());
        // False is a success that is not counted: results of true, false and true give 2.
        if (*analysed) ++count;
    }
    return count;
}

std::optional<std::string> finish_recent_deadlines(AiInFlight& ai_in_flight,
                                                   std::optional<std::string>& ai_error,
                                                   const Result<uint32_t>& result, bool english)
{
    ai_in_flight.erase(std::string(recent_search_key));
    if (!result) {
        ai_error = result.error().message();
        return std::nullopt;
    }
    return english ? fmt::format("{} note(s) analysed", *result)
                   : fmt::format("{} note(s) analysée(s)", *result);
}

} // namespace tesmora::remember
