#pragma once
// Every way into the root view that can outlive it (clicks, actions, timers, continuations) holds
// only a weak handle: when the view is gone (the entity released), the call does nothing. No caller
// has anything to do then, so the answer is only a flag that may be dropped.

#include "ui/app/tesmora.h"
#include "ui/kit/box.h"

#include <QPointer>

#include <utility>

namespace tesmora::ui::app {

using WeakView = QPointer<Tesmora>;

// Whether the view was there and `update` ran on it.
template <typename F> bool update_view(const WeakView& weak, F&& update)
{
    if (!weak) return false;
    std::forward<F>(update)(*weak);
    return true;
}

// Runs `handler(view)` when `element` is clicked, through a weak handle of the view.
template <typename F> void on_click(kit::Box* element, Tesmora& view, const F& handler)
{
    QObject::connect(element, &kit::Box::clicked, element,
                     [weak = WeakView(&view), handler]() { update_view(weak, handler); });
}

} // namespace tesmora::ui::app
