// The model's words for a photo: the request started from the words pill, and the words it gives
// stored among the photo's own.
#include "ui/app/tesmora.h"

#include "remember/analysis_schedule.h"
#include "remember/api_failure.h"
#include "remember/photo_words_request.h"
#include "ui/app/weak_view.h"
#include "ui/jobs/photo_words_task.h"
#include "ui/theme/error_words.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

#include <utility>

namespace tesmora::ui::app {

namespace {

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += ", ";
        out += word;
    }
    return out;
}

} // namespace

void Tesmora::ask_photo_words(const std::string& image_id)
{
    auto api_key = remember::stored_api_key(store);
    if (!api_key) {
        show_toast(std::string(
            theme::tr("Ajoute ta clé API Claude dans Réglages", "Add your Claude API key in Settings")));
        notify();
        return;
    }
    const std::string key = fmt::format("photo:{}", image_id);
    if (ai.ai_in_flight.contains(key)) return;
    auto picture = store.original_image_path(image_id);
    if (!picture) {
        show_error(picture.error());
        notify();
        return;
    }

    jobs::PhotoWordsInput input;
    input.api_key = std::move(*api_key);
    input.picture = std::move(*picture);
    // A note in the trash, or a record that cannot be read, sends the picture without a title.
    if (auto info = store.get_image(image_id); info && *info) {
        if (const records::ListedNote* note = lists_.listed((*info)->note_id)) input.note_title = note->title;
    }
    input.language = theme::is_english() ? "en" : "fr";
    input.endpoint = ai.messages_endpoint;

    ai.ai_in_flight.insert(key);
    notify();
    photo_words_task(WeakView(this), std::move(input), key, image_id);
}

void Tesmora::finish_photo_words(const std::string& key, const std::string& image_id,
                                 const Result<std::vector<std::string>>& result)
{
    ai.ai_in_flight.erase(key);
    if (!result) {
        // A failure of the service is said as the other requests say it; anything else (the
        // picture, the store) in its own words.
        const Error& error = result.error();
        show_toast(remember::api_failure_of(error) == remember::ApiFailure::other
                       ? theme::error_words(error)
                       : remember::api_failure_text(error, theme::is_english()));
    } else if (result->empty()) {
        show_toast(std::string(theme::tr("Claude n'a rien trouvé à dire", "Claude found nothing to add")));
    } else {
        bool gone = false;
        bool nothing_new = false;
        auto stored = store.write_transaction([&]() -> Result<void> {
            auto info = store.get_image(image_id);
            if (!info) return fail(info.error());
            if (!*info) {
                gone = true;
                return {};
            }
            const std::vector<std::string> added = remember::new_photo_words((*info)->words, *result);
            if (added.empty()) {
                nothing_new = true;
                return {};
            }
            std::vector<std::string> words = (*info)->words;
            words.insert(words.end(), added.begin(), added.end());
            return store.set_image_words(image_id, words);
        });
        if (stored && nothing_new) {
            show_toast(
                std::string(theme::tr("Claude n'a rien trouvé à dire", "Claude found nothing to add")));
        } else if (!stored) {
            // The words must not vanish: the user sees which ones were not kept, and why.
            const std::string reason = theme::error_words(stored.error());
            show_toast(theme::tr_owned(fmt::format("Mots non enregistrés ({}) : {}", joined(*result), reason),
                                       fmt::format("Words not saved ({}): {}", joined(*result), reason)));
        } else if (!gone) {
            reload();
            announce_change();
        }
    }
    notify();
}

} // namespace tesmora::ui::app
