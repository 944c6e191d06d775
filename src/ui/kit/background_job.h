#pragma once
// The one way the window runs work away from the UI thread: a job on a thread pool, and its
// continuation back on the UI thread for as long as the object it belongs to (the root view, a
// widget) exists. An object gone by then drops the result: nothing is left to take it in.
//
// A job must not touch the object or any widget: it gets what it needs by value (a data folder, a
// text) and opens its own store connection.

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

namespace tesmora::ui::kit {

// Runs `job()` on `pool` (the application's pool unless given), then `then(object, result)` on the
// UI thread while `object` lives.
//
// The result goes back as a posted call, not through a QFuture continuation: with Qt 6.4 a
// continuation attached while its job is finishing can run twice, and the second run crashes.
template <typename Object, typename Job, typename Then>
void run_in_background(const QPointer<Object>& object, Job&& job, Then&& then,
                       QThreadPool* pool = QThreadPool::globalInstance())
{
    using Outcome = std::invoke_result_t<std::decay_t<Job>&>;
    struct Task
    {
        std::decay_t<Job> job;
        std::decay_t<Then> then;
        QPointer<Object> object;
    };
    // Shared, since the pool and the posted call take only copyable functions and a job or its
    // continuation may hold what cannot be copied.
    auto task = std::make_shared<Task>(Task{std::forward<Job>(job), std::forward<Then>(then), object});
    pool->start([task = std::move(task)]() mutable {
        auto outcome = std::make_shared<Outcome>(task->job());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [task = std::move(task), outcome = std::move(outcome)]() {
                if (task->object) task->then(*task->object, std::move(*outcome));
            },
            Qt::QueuedConnection);
    });
}

} // namespace tesmora::ui::kit
