// The root view's side of the drawing view: opening it over a stored photo, and saving or dropping
// its strokes when it is done.
#include "ui/app/tesmora.h"

#include "ui/app/weak_view.h"
#include "ui/body/body_editor.h"
#include "ui/body/completion_menu.h"
#include "ui/jobs/save_strokes_task.h"
#include "ui/process/key_bindings.h"
#include "ui/scribble/scribble.h"
#include "ui/theme/language.h"

#include <QAbstractItemView>
#include <QCompleter>

#include <fmt/format.h>

namespace tesmora::ui::app {

using scribble::Scribble;
using scribble::ScribbleEvent;

namespace {

std::string unreadable_picture(const std::string& reason)
{
    return theme::tr_owned(fmt::format("Image illisible : {}", reason),
                           fmt::format("Unreadable image: {}", reason));
}

} // namespace

void Tesmora::on_scribble_image(const std::string& image_id)
{
    open_scribble(image_id);
}

void Tesmora::open_scribble(const std::string& image_id)
{
    // A drawing under way is never thrown away by another request to draw.
    if (shown.scribble) return;
    auto info = store.get_image(image_id);
    if (!info || !*info) return;
    auto original = store.original_image_path(image_id);
    if (!original) return;

    // The user draws over the untouched picture; the saved strokes come back as editable strokes.
    const QString path = QString::fromStdString(original->string());
    bool missing = false;
    auto size = Scribble::picture_size(path, &missing);
    if (!size) {
        // A picture that is gone says nothing, as before; one that is there but no picture would
        // open a view with nothing to draw on, so the user is told instead.
        if (!missing) {
            show_toast(unreadable_picture(size.error().message()));
            notify();
        }
        return;
    }

    auto* view = new Scribble(image_id, path, *size, (*info)->strokes, this);
    view->hide();
    // Nothing is typed into the window hidden under the view.
    auto* hold = new process::KeyboardHold(view, view, [view]() { view->escape(); });
    hold->hide_while_held(body::as_body(inputs.body_editor).completion_menu()->completer()->popup());
    const WeakView weak(this);
    connect(view, &Scribble::emitted, this, [weak, view](const ScribbleEvent& event) {
        update_view(weak, [&](Tesmora& v) { v.on_scribble_event(*view, event); });
    });
    connect(view, &Scribble::picture_failed, this, [weak, view](const QString& reason) {
        update_view(weak, [&](Tesmora& v) {
            if (v.shown.scribble != view) return;
            v.close_scribble();
            v.show_toast(unreadable_picture(reason.toStdString()));
        });
    });
    shown.scribble = view;
    notify();
}

void Tesmora::on_scribble_event(Scribble& view, const ScribbleEvent& event)
{
    if (shown.scribble != &view) return;
    if (!event) {
        close_scribble();
        return;
    }
    if (view.saving()) return;
    // The view stays open, busy, until the save is done: if it fails, the strokes are still there
    // to save again or to drop.
    view.set_saving(true);
    jobs::save_strokes_task(WeakView(this), store.dir(), view.image_id(), *event,
                            pictures.image_cache.sizes(view.image_id()));
    notify();
}

void Tesmora::finish_strokes_save(const std::string& image_id, const Result<jobs::SavedStrokes>& result)
{
    const bool open_here = shown.scribble && shown.scribble->image_id() == image_id;
    if (!result) {
        show_error(result.error());
        if (open_here) shown.scribble->set_saving(false);
    } else {
        // Kept for the views that draw the photo next; none is drawn from here.
        for (const auto& [size, picture] : result->pictures)
            (void)pictures.image_cache.put(image_id, result->modified, size, picture);
    }
    // A failed save may still have written part of what it changes: the lists follow the store.
    reload();
    announce_change();
    if (result && open_here) close_scribble();
    notify();
}

void Tesmora::close_scribble()
{
    if (shown.scribble) {
        shown.scribble->hide();
        shown.scribble->deleteLater();
    }
    shown.scribble = nullptr;
    shown.pasted_image_id.reset();
    notify();
}

} // namespace tesmora::ui::app
