// The model's words for a photo, asked away from the UI thread; the root view starts it and
// stores the words (photo_word_handlers.cpp).
#include "ui/jobs/photo_words_task.h"

#include "remember/photo_words_request.h"
#include "store/store_files.h"
#include "ui/kit/background_job.h"

#include <utility>

namespace tesmora::ui::jobs {

Result<std::vector<std::string>> photo_words_job(const PhotoWordsInput& input)
{
    auto picture = store::read_whole_file(input.picture);
    if (!picture) return fail(picture.error());
    return remember::request_photo_words(input.api_key, *picture, input.note_title, input.language,
                                         input.endpoint);
}

void photo_words_task(const app::WeakView& view, PhotoWordsInput input, std::string key, std::string image_id)
{
    kit::run_in_background(
        view, [input = std::move(input)]() { return photo_words_job(input); },
        [key = std::move(key),
         image_id = std::move(image_id)](app::Tesmora& v, const Result<std::vector<std::string>>& result) {
            v.finish_photo_words(key, image_id, result);
        });
}

} // namespace tesmora::ui::jobs
