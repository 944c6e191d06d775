/*
 * Gives the deadline index a function that masks a confirmed note's point text with the passwords
 * the store holds at the time of each call.
 */
#include "ui/lists/masked_point_texts.h"

#include "remember/deadline_index.h"
#include "secrets/redact.h"
#include "store/store.h"

#include <memory>
#include <mutex>

namespace tesmora::ui::lists {

void mask_point_texts(remember::DeadlineIndex& index, store::Store& store)
{
    // Shared ownership keeps the lock alive inside the function after this call returns.
    auto one_at_a_time = std::make_shared<std::mutex>();
    index.show_point_texts_as(
        [&store, one_at_a_time](const records::ListedNote& note, const std::string& text) -> std::string {
            if (!note.confirmed) return text;
            const std::lock_guard lock(*one_at_a_time);
            auto stored = store.get_note(note.id);
            if (!stored || !*stored || (*stored)->purged) return text;
            return secrets::redact_text(text, (*stored)->secrets.yes);
        });
}

} // namespace tesmora::ui::lists
