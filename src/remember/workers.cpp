#include "remember/workers.h"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace tesmora::remember {

struct Workers::Job
{
    const std::function<void(std::size_t)>* work = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::mutex mutex;
    std::condition_variable all_finished;

    // Takes pieces until none is left. The caller's `work` is called only for a piece taken, and
    // the caller waits for every piece: once it returns, no piece is left to call it for.
    void run()
    {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            (*work)(i);
            if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                const std::lock_guard lock(mutex);
                all_finished.notify_all();
            }
        }
    }
};

Workers::Workers(std::size_t helpers) : helpers_(helpers) {}

Workers::~Workers()
{
    for (std::jthread& thread : threads_)
        thread.request_stop();
    {
        const std::lock_guard lock(mutex_);
        queue_.clear();
    }
    wake_.notify_all();
    // The threads are joined as threads_ goes.
}

std::size_t Workers::helpers_for_this_machine()
{
    const std::size_t cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores > 0 ? cores - 1 : 1, 1, 7);
}

void Workers::start_helpers()
{
    // Under mutex_. A thread that cannot be started leaves its pieces to the others and the callers.
    if (!threads_.empty()) return;
    threads_.reserve(helpers_);
    for (std::size_t k = 0; k < helpers_; ++k) {
        try {
            threads_.emplace_back([this](const std::stop_token& stop) { serve(stop); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

void Workers::serve(const std::stop_token& stop)
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop.stop_requested() || !queue_.empty(); });
            if (stop.stop_requested()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job->run();
    }
}

void Workers::for_each(std::size_t count, const std::function<void(std::size_t)>& work)
{
    if (count == 0) return;
    if (count == 1 || helpers_ == 0) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = &work;
    job->count = count;
    std::size_t asked = 0;
    {
        const std::lock_guard lock(mutex_);
        start_helpers();
        asked = std::min(count - 1, threads_.size());
        for (std::size_t k = 0; k < asked; ++k)
            queue_.push_back(job);
    }
    if (asked == 1)
        wake_.notify_one();
    else if (asked > 1)
        wake_.notify_all();
    job->run();
    {
        // The entries no helper took: nothing is left in them.
        const std::lock_guard lock(mutex_);
        std::erase(queue_, job);
    }
    std::unique_lock lock(job->mutex);
    job->all_finished.wait(lock, [&] { return job->finished.load(std::memory_order_acquire) == count; });
}

void Workers::together(const std::function<void()>& first, const std::function<void()>& second)
{
    for_each(2, [&](std::size_t i) { i == 0 ? first() : second(); });
}

} // namespace tesmora::remember
