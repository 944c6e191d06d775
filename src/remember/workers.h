#pragma once
// A fixed number of threads that take pieces of a piece of work beside the thread that asks for it.
// The window hands one to everything that splits its work (the whole reading of the store, the
// deadline list's whole arrangement), so that however those nest, the threads stay as many.
//
// The thread that asks takes pieces as well, and waits only for pieces that a helper already took:
// a for_each asked from inside a piece, or while every helper is busy with other work, finishes
// all the same (at worst its caller does every piece).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tesmora::remember {

class Workers
{
public:
    // `helpers` threads beside the callers, started when first needed.
    explicit Workers(std::size_t helpers);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // The window's bound: a helper for every core but one, at least one, at most seven.
    static std::size_t helpers_for_this_machine();

    // How many pieces of one for_each run at once at most: its caller's and the helpers'.
    std::size_t width() const { return helpers_ + 1; }

    // Calls work(i) once for each i below `count`, on the calling thread and on the helpers that are
    // free, and returns when every call has returned. `work` must not throw.
    void for_each(std::size_t count, const std::function<void(std::size_t)>& work);
    // `first` and `second` side by side.
    void together(const std::function<void()>& first, const std::function<void()>& second);

private:
    struct Job;
    void start_helpers();
    void serve(const std::stop_token& stop);

    std::size_t helpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // One entry per helper a job asks for; a helper that takes the entry of a finished job finds
    // no piece left in it.
    std::deque<std::shared_ptr<Job>> queue_;
    std::vector<std::jthread> threads_;
};

} // namespace tesmora::remember
