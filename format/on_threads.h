#pragma once
// Work spread over threads where threads can be had, and done on the calling thread where they
// cannot: a user at his limit of processes still gets his build and his search. What the work
// throws is thrown on the calling thread once every thread of it has ended, never left to end the
// program from a thread of its own.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// work(0) to work(parts - 1) at once, each on a thread of its own but work(0), which is done here,
// as is every part no thread can be had for. Returns when all are done; a part's failure is thrown
// then, the first part's first.
template <class Work>
void RunInParts(std::size_t parts, const Work& work) {
    std::vector<std::exception_ptr> failures(parts);
    auto run = [&](std::size_t p) {
        try {
            work(p);
        } catch (...) {
            failures[p] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;
        threads.reserve(parts);
        std::size_t p = 1;
        for (; p < parts; ++p) {
            try {
                threads.emplace_back(run, p);
            } catch (const std::system_error&) {
                break;  // no more threads to be had
            }
        }
        for (; p < parts; ++p)
            run(p);
        run(0);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// A piece of work beside the calling thread's, on a thread of its own, or done at once here when
// no thread can be had; Wait throws what it threw.
class TBeside {
public:
    template <class Work>
    explicit TBeside(Work work) {
        auto run = [this, work] {
            try {
                work();
            } catch (...) {
                failure_ = std::current_exception();
            }
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
            ended_.notify_all();
        };
        try {
            thread_ = std::jthread(run);
        } catch (const std::system_error&) {
            run();
        }
    }
    TBeside(const TBeside&) = delete;
    TBeside& operator=(const TBeside&) = delete;

    bool Done() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return done_;
    }

    // Waits for the end, and throws what the work threw.
    void Wait() {
        if (thread_.joinable())
            thread_.join();
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

    // Waits at most a while for the work's end; whether it has ended.
    bool WaitFor(std::chrono::milliseconds time) {
        std::unique_lock<std::mutex> lock(mutex_);
        return ended_.wait_for(lock, time, [this] { return done_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::exception_ptr failure_;
    std::jthread thread_;  // last: it ends before the rest goes
};
