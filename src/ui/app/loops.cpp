// The view's own timed work on the UI thread: the one-second tick that follows other connections and
// the sync service, the 16 ms easing of the word counter, and the autosave after a pause in typing.
#include "ui/app/tesmora.h"

#include "ui/app/weak_view.h"
#include "ui/theme/error_words.h"

#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace tesmora::ui::app {

void Tesmora::show_toast(std::string text)
{
    // One message at a time; the tick takes it away once it is more than 4 s old.
    message.toast = std::move(text);
    message.toast_at = std::chrono::steady_clock::now();
}

void Tesmora::show_error(const Error& error)
{
    show_toast(theme::error_words(error));
}

void Tesmora::poll_tick()
{
    const std::optional<std::string> toast = message.toast;
    check_data_folder();
    const uint64_t seen = sync_changes_seen();
    const int64_t version = store.data_version();
    const bool reloading =
        version != lists_.data_version() || seen != sync_state || health.lists_read_failure;
    if (reloading) {
        sync_state = seen;
        // The autosave writes on a connection of its own, which moves the data version too.
        reload_lists(true);
        // Moved to the trash elsewhere while it holds typing not yet written: the save, at once,
        // takes it back out with that typing before the editor would close on it. A save that
        // fails says so and is tried again.
        if (editing.open_note_id && !lists_.listed(*editing.open_note_id) && !health.lists_read_failure &&
            (editing.dirty || note_write_under_way()))
            (void)save_open_note();
        if (!editing.dirty && editing.open_note_id) {
            if (!lists_.listed(*editing.open_note_id)) {
                // Moved to the trash or purged elsewhere; the editor shows its empty state. Lists
                // that could not be read tell nothing.
                if (!health.lists_read_failure) {
                    editing.open_note_id.reset();
                    open_record_.reset();
                }
            } else if (open_record_ && (editor_body() != open_record_->body ||
                                        inputs.title_input->text().toStdString() != open_record_->title)) {
                // The reload read the open note as it is stored now.
                follow_stored_text(open_record_->title, open_record_->body);
            }
        }
    }
    if (message.toast && std::chrono::steady_clock::now() - message.toast_at > std::chrono::seconds(4))
        message.toast.reset();
    // A frame only when something it shows changed: an idle window draws nothing.
    Ticked now{render_sync_status(),
               std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now())
                   .time_since_epoch()
                   .count()};
    const bool ticked = now != ticked_;
    ticked_ = std::move(now);
    if (reloading || ticked || message.toast != toast) notify();
}

bool Tesmora::ease_counter_step()
{
    const double target = static_cast<double>(counters.word_count);
    const double diff = target - counters.shown_word_count;
    if (std::abs(diff) < 0.5) {
        counters.shown_word_count = target;
        counters.counter_animating = false;
    } else if (std::isnan(diff)) {
        // The next step finds no difference and finishes.
        counters.shown_word_count = target;
    } else {
        const double sign = diff > 0 ? 1.0 : -1.0;
        counters.shown_word_count = counters.shown_word_count + 0.4 * sign + 0.12 * diff;
        const double left = target - counters.shown_word_count;
        const double left_sign = std::isnan(left) ? 0.0 : (left >= 0 ? 1.0 : -1.0);
        if (left_sign != sign) counters.shown_word_count = target;
    }
    notify();
    return !counters.counter_animating;
}

void Tesmora::start_counter_easing()
{
    counters.counter_animating = true;
    if (!easing_timer_) {
        easing_timer_ = new QTimer(this);
        easing_timer_->setInterval(16);
        connect(easing_timer_, &QTimer::timeout, this, [weak = WeakView(this)]() {
            update_view(weak, [](Tesmora& v) {
                if (v.ease_counter_step()) v.easing_timer_->stop();
            });
        });
    }
    easing_timer_->start();
}

void Tesmora::autosave_if_unchanged(uint64_t generation)
{
    if (generation == editing.edit_generation) start_note_write();
}

} // namespace tesmora::ui::app
