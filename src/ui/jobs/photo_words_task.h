#pragma once
// Asking the model for a photo's search words: the job reads the picture as pasted (without the
// strokes drawn over it) and makes the request on the thread pool, touching neither the view nor
// the store; the task hands its result to Tesmora::finish_photo_words on the UI thread, or drops it
// when the view is gone.

#include "error/result.h"
#include "remember/messages_endpoint.h"
#include "ui/app/weak_view.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tesmora::ui::jobs {

struct PhotoWordsInput
{
    // The key exactly as stored.
    std::string api_key;
    // The picture as pasted: images/{id}.orig.png.
    std::filesystem::path picture;
    // The title of the photo's note, empty when the note is not among the live notes.
    std::string note_title;
    // "en" or "fr".
    std::string language;
    remember::MessagesEndpoint endpoint;
};

Result<std::vector<std::string>> photo_words_job(const PhotoWordsInput& input);

// Runs photo_words_job on the thread pool, then Tesmora::finish_photo_words with `key` (the
// "photo:{id}" in-flight key) and the image id.
void photo_words_task(const app::WeakView& view, PhotoWordsInput input, std::string key,
                      std::string image_id);

} // namespace tesmora::ui::jobs
