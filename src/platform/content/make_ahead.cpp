#include "platform/content/make_ahead.h"

#include <algorithm>

namespace dg {

MakeAhead::~MakeAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void MakeAhead::add(const std::string& key, Job job) {
    auto entry = std::make_shared<Entry>();
    entry->job = std::move(job);
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = by_key_.find(key); it != by_key_.end()) it->second->wanted = false;
    queue_.push_back(entry);
    by_key_[key] = std::move(entry);
}

void MakeAhead::forget(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = by_key_.find(key); it != by_key_.end()) {
        it->second->wanted = false;
        by_key_.erase(it);
    }
}

void MakeAhead::start(int threads) {
#ifndef __EMSCRIPTEN__
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_) return;
    started_ = true;
    const int n = std::min(threads, int(queue_.size()));
    for (int i = 0; i < n; ++i) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: take() runs what is left
        }
    }
#else
    (void)threads;
#endif
}

void MakeAhead::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // The next job still waiting that someone still wants; none left: this worker is
        // done (jobs queued later are made by take()).
        std::shared_ptr<Entry> entry;
        while (!entry && next_ < queue_.size()) {
            const std::shared_ptr<Entry>& e = queue_[next_++];
            if (e->wanted && e->state == Entry::State::Waiting) entry = e;
        }
        if (!entry) return;
        entry->state = Entry::State::Making;
        lock.unlock();
        std::optional<Result> made;
        try {
            made = entry->job();
        } catch (...) {
            made.reset();  // take() runs it again on the asking thread
        }
        lock.lock();
        entry->result = std::move(made);
        entry->state = entry->result ? Entry::State::Done : Entry::State::Failed;
        changed_.notify_all();
    }
}

std::optional<MakeAhead::Result> MakeAhead::take(const std::string& key) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = by_key_.find(key);
    if (it == by_key_.end()) return std::nullopt;
    std::shared_ptr<Entry> entry = std::move(it->second);
    by_key_.erase(it);
    entry->wanted = false;  // no worker starts it from here on
    if (entry->state == Entry::State::Making)
        changed_.wait(lock, [&] { return entry->state != Entry::State::Making; });
    if (entry->state == Entry::State::Done) return std::move(entry->result);
    // Not started (or failed on a worker): made here, where its exception belongs.
    entry->state = Entry::State::Making;
    lock.unlock();
    Result made = entry->job();
    lock.lock();
    entry->state = Entry::State::Done;
    return made;
}

int MakeAhead::suggested_threads() {
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 4);
}

}  // namespace dg
