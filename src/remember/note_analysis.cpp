/*
 * Decides whether a note needs a model request, and stores the resulting points with the
 * fingerprint of the text they came from. A process-wide set of note ids makes analyses of one
 * note take turns, while different notes run side by side. The claim must be held from the
 * fingerprint check until the save.
 */
#include "remember/note_analysis.h"

#include "analysis/words.h"
#include "remember/points_request.h"
#include "secrets/digest.h"
#include "store/store.h"

#include <condition_variable>
#include <fmt/format.h>
#include <mutex>
#include <set>

namespace tesmora::remember {

namespace {

// The notes whose analysis runs in this process right now.
class NotesUnderAnalysis
{
public:
    void claim(const std::string& note_id)
    {
        std::unique_lock lock(mutex_);
        // The condition is tested again under the lock after each wake, so of several waiters for
        // one note a single one gets in.
        released_.wait(lock, [&] { return !ids_.contains(note_id); });
        ids_.insert(note_id);
    }

    void release(const std::string& note_id)
    {
        {
            std::lock_guard lock(mutex_);
            ids_.erase(note_id);
        }
        // Waiters for different notes share this condition, so waking just one might reach the
        // wrong note's waiter.
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::set<std::string> ids_;
};

NotesUnderAnalysis& notes_under_analysis()
{
    static NotesUnderAnalysis registry;
    return registry;
}

// Releases the note on every way out, early returns and exceptions included. A second claim of the
// same note on one thread would wait forever.
class AnalysisClaim
{
public:
    explicit AnalysisClaim(std::string note_id) : note_id_(std::move(note_id))
    {
        notes_under_analysis().claim(note_id_);
    }
    ~AnalysisClaim() { notes_under_analysis().release(note_id_); }
    AnalysisClaim(const AnalysisClaim&) = delete;
    AnalysisClaim& operator=(const AnalysisClaim&) = delete;

private:
    std::string note_id_;
};

} // namespace

std::string note_fingerprint(const records::Note& note)
{
    return secrets::short_digest(fmt::format("{}\n{}", note.title, note.body));
}

Result<bool> analyse_note(store::Store& store, std::string_view api_key, const records::Note& note,
                          const MessagesEndpoint& endpoint)
{
    const std::string fingerprint = note_fingerprint(note);
    const AnalysisClaim claim(note.id);

    // Read only after the claim: before it, two callers could both see the old fingerprint and
    // both send a request.
    if (store.ai_fingerprint(note.id) == fingerprint) return false;

    std::vector<records::Point> points;
    // A shorter body skips the request but is still saved below, so its fingerprint is recorded
    // too.
    if (analysis::word_count(note.body) >= 3) {
        auto asked = request_remember_points(api_key, note, today_for_prompt(), endpoint);
        if (!asked) return fail(asked.error());
        points = std::move(*asked);
    }
    if (auto saved = store.save_ai_points(note.id, fingerprint, points); !saved) return fail(saved.error());
    return true;
}

} // namespace tesmora::remember
