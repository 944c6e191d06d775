#pragma once
// When the application asks the model about notes, as decisions over the root view's AI fields,
// and the two background jobs. The root view owns the fields (ai_request_counter, ai_in_flight,
// ai_error, ai_points_by_note, dirty) and passes them in; it runs the decisions and the finish
// steps on the UI thread, the jobs on the background executor, and drops a job's result when it
// no longer exists (a weak handle checked before each UI-thread step).
//
// Per-note flow: request_note_analysis -> wait 4 s -> analysis_still_wanted -> mark_analysis_started
// -> note_analysis_job (background) -> finish_note_analysis. Search of recent notes:
// start_recent_deadlines -> recent_deadlines_job (background) -> finish_recent_deadlines.

#include "error/result.h"
#include "records/records.h"
#include "remember/messages_endpoint.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesmora::records {
struct ListedNote;
} // namespace tesmora::records

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::remember {

using PointsByNote = std::unordered_map<std::string, std::vector<records::Point>>;
using AiInFlight = std::set<std::string>;

// The in-flight key of the search of recent notes.
inline constexpr std::string_view recent_search_key = "*";
inline constexpr std::chrono::milliseconds analysis_delay{4000};
inline constexpr std::size_t recent_notes_searched = 30;

// The `claude_api_key` setting as stored (untrimmed), or none when it is missing or blank.
std::optional<std::string> stored_api_key(const store::Store& store);

// One scheduled analysis: what the waiting task carries.
struct AnalysisRequest
{
    std::string note_id;
    std::string api_key; // as read when scheduled
    uint64_t counter = 0;
};

// With a key and an open note: raises the counter and returns the analysis to start after
// analysis_delay; otherwise none and nothing changes.
std::optional<AnalysisRequest> request_note_analysis(const store::Store& store,
                                                     const std::optional<std::string>& open_note_id,
                                                     uint64_t& ai_request_counter);

// At the end of the wait: no later request was made, the editor holds no unsaved edit, and no
// analysis of this note runs. Otherwise the analysis is dropped.
bool analysis_still_wanted(uint64_t ai_request_counter, bool dirty, const AiInFlight& ai_in_flight,
                           uint64_t counter, std::string_view note_id);
void mark_analysis_started(AiInFlight& ai_in_flight, std::string_view note_id);

// Opens its own store on `data_dir`, loads the note (none: the error "note") and analyses it.
Result<bool> note_analysis_job(const std::filesystem::path& data_dir, const std::string& note_id,
                               const std::string& api_key, const MessagesEndpoint& endpoint = {});

// Removes the note from the in-flight set; an error becomes ai_error (its outermost message); a
// success clears ai_error and replaces the note's entry with the stored points (a read error
// gives the empty list).
void finish_note_analysis(const store::Store& store, AiInFlight& ai_in_flight,
                          std::optional<std::string>& ai_error, PointsByNote& ai_points_by_note,
                          std::string_view note_id, const Result<bool>& result);

struct RecentSearch
{
    std::vector<std::string> note_ids; // the first 30 notes of the list, in its order
    std::string api_key;
};

// With a key and no search running: puts "*" in flight and returns what the job needs.
std::optional<RecentSearch> start_recent_deadlines(const store::Store& store,
                                                   const std::vector<records::ListedNote>& notes,
                                                   AiInFlight& ai_in_flight);

// Analyses the notes one after the other and counts those whose points were stored anew; stops at
// the first error (the notes done before it keep their new points). An id without a note is
// skipped.
Result<uint32_t> recent_deadlines_job(const std::filesystem::path& data_dir,
                                      const std::vector<std::string>& note_ids, const std::string& api_key,
                                      const MessagesEndpoint& endpoint = {});

// Removes "*" from the in-flight set; an error becomes ai_error and gives no toast; a success
// leaves ai_error alone and gives the toast "{} note(s) analysée(s)" / "{} note(s) analysed".
// The caller then reloads the lists.
std::optional<std::string> finish_recent_deadlines(AiInFlight& ai_in_flight,
                                                   std::optional<std::string>& ai_error,
                                                   const Result<uint32_t>& result, bool english);

} // namespace tesmora::remember
