#pragma once
// Every way into the root view that can outlive it (clicks, actions, timers, continuations) holds
// only a weak handle: when the view is gone, the call makes the error "entity released", which the
// caller drops, and has no effect.

#include "error/result.h"
#include "ui/app/tesmora.h"
#include "ui/kit/box.h"

#include <QPointer>

#include <utility>

namespace tesmora::ui::app {

using WeakView = QPointer<Tesmora>;

template <typename F> Result<void> update_view(const WeakView& weak, F&& update)
{
    if (!weak) return fail("entity released");
    std::forward<F>(update)(*weak);
    return {};
}

// Runs `handler(view)` when `element` is clicked, through a weak handle of the view.
template <typename F> void on_click(kit::Box* element, Tesmora& view, const F& handler)
{
    QObject::connect(element, &kit::Box::clicked, element,
                     [weak = WeakView(&view), handler]() { (void)update_view(weak, handler); });
}

} // namespace tesmora::ui::app
