#pragma once
// The one way the window runs work away from the UI thread: a job on a thread pool, and its
// continuation back on the UI thread for as long as the object it belongs to (the root view, a
// widget) exists. An object gone by then drops the result: nothing is left to take it in.
//
// A job must not touch the object or any widget: it gets what it needs by value (a data folder, a
// text) and opens its own store connection.

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace tesmora::ui::kit {

// Runs `job()` on `pool` (the application's pool unless given), then `then(object, result)` on the
// UI thread while `object` lives.
template <typename Object, typename Job, typename Then>
void run_in_background(const QPointer<Object>& object, Job&& job, Then&& then,
                       QThreadPool* pool = QThreadPool::globalInstance())
{
    using Outcome = std::invoke_result_t<std::decay_t<Job>&>;
    QFuture<Outcome> future = QtConcurrent::run(pool, std::forward<Job>(job));
    future.then(QCoreApplication::instance(),
                [object, then = std::forward<Then>(then)](Outcome outcome) mutable {
                    if (object) then(*object, std::move(outcome));
                });
}

} // namespace tesmora::ui::kit
