// The photo viewer's handlers: opening and closing it, following its note link, and the search
// words typed into it or removed from it.
#include "ui/app/tesmora.h"

#include "ui/app/weak_view.h"
#include "ui/photos/photo_words.h"

#include <QLineEdit>
#include <QTimer>

namespace tesmora::ui::app {

void Tesmora::on_open_photo(const std::string& image_id)
{
    open_photo(image_id);
}

void Tesmora::open_photo(const std::string& image_id)
{
    shown.open_photo_id = image_id;
    inputs.photo_word_input->clear();
    notify();
    // Only a shown input takes the focus: it is given once the frame has put the viewer on screen,
    // and not from inside the click that opened it (a frame may rebuild the clicked cell).
    QTimer::singleShot(0, this, [weak = WeakView(this)]() {
        update_view(weak, [](Tesmora& v) {
            if (v.render_pending_) v.render();
            if (v.shown.open_photo_id) v.inputs.photo_word_input->setFocus(Qt::OtherFocusReason);
        });
    });
}

void Tesmora::on_close_photo()
{
    shown.open_photo_id.reset();
    notify();
}

void Tesmora::on_open_photo_note(const std::string& note_id)
{
    shown.open_photo_id.reset();
    open_note(note_id);
    shown.view = lists::View::Notes;
    notify();
}

void Tesmora::on_remove_photo_word(const std::string& image_id, const std::string& word)
{
    bool found = false;
    auto removed = store.write_transaction([&]() -> Result<void> {
        auto info = store.get_image(image_id);
        if (!info) return fail(info.error());
        if (!*info) return {};
        found = true;
        return store.set_image_words(image_id, photos::without_word((*info)->words, word));
    });
    if (!removed) {
        // The chip stays, since the word is still stored; the user is told why.
        show_error(removed.error());
        notify();
        return;
    }
    if (!found) return;
    reload();
    announce_change();
    notify();
}

void Tesmora::add_photo_words()
{
    if (!shown.open_photo_id) return;
    const std::string id = *shown.open_photo_id;
    const std::vector<std::string> typed =
        photos::typed_word_pieces(inputs.photo_word_input->text().toStdString());

    bool found = false, changed = false;
    auto added = store.write_transaction([&]() -> Result<void> {
        auto info = store.get_image(id);
        if (!info) return fail(info.error());
        if (!*info) return {};
        found = true;
        // Enter on nothing new (an empty input, separators, a repeat the store would drop) writes
        // nothing: peers are not told of a change that is none.
        if (!photos::changes_words((*info)->words, typed)) return {};
        changed = true;
        std::vector<std::string> words = (*info)->words;
        words.insert(words.end(), typed.begin(), typed.end());
        return store.set_image_words(id, words);
    });
    if (!added) {
        // What was typed stays in the input, to be sent again.
        show_error(added.error());
        notify();
        return;
    }
    if (!found) return;
    inputs.photo_word_input->clear();
    if (changed) {
        reload();
        announce_change();
    }
    notify();
}

} // namespace tesmora::ui::app
