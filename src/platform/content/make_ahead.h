// Generated resources made ahead of their first use, on worker threads.
//
// A maker that reads nothing shared and does nothing but return its result (the same name
// always gives the same picture or clip) can run on any thread at any time. At start-up the
// game hands every such maker to a MakeAhead while it opens the window and loads the
// content; when a scene then asks for the resource, take() hands over what a worker made,
// waits for a job a worker is still running, or runs the job on the asking thread when no
// worker has started it yet. So what a run sees is the same whatever the timing: only when
// the work is done differs.
//
//   MakeAhead ahead;
//   ahead.add("t:snipper", [] { return MakeAhead::Result(make_scope_overlay()); });
//   ahead.start(3);
//   ...
//   if (std::optional<MakeAhead::Result> r = ahead.take("t:snipper")) use(std::get<Texture>(*r));
//
// A job that throws is run again by take() on the asking thread, so its exception reaches
// the caller as it would without the workers. The destructor drops the jobs not started and
// waits for the ones running. Without thread support (the browser build) start() starts no
// worker and every job runs at its take().
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/content/resources.h"

namespace dg {

class MakeAhead {
public:
    using Result = std::variant<Texture, SoundClip>;
    using Job = std::function<Result()>;

    MakeAhead() = default;
    ~MakeAhead();
    MakeAhead(const MakeAhead&) = delete;
    MakeAhead& operator=(const MakeAhead&) = delete;

    /// Queues `job` under `key`, behind the jobs queued before it; a job queued earlier
    /// under the same key is forgotten.
    void add(const std::string& key, Job job);
    /// Forgets the job of `key` (its result, if a worker makes it anyway, is dropped).
    void forget(const std::string& key);
    /// Starts up to `threads` workers (fewer when fewer jobs wait); they take the jobs in
    /// the order they were queued. Calling it again starts no more workers.
    void start(int threads);
    /// The result of the job of `key`, which is then forgotten; nullopt when no job of
    /// that key is queued.
    std::optional<Result> take(const std::string& key);

    /// Workers a machine's start-up should use: one core stays with the main thread, and
    /// a few workers are plenty for the handful of jobs.
    static int suggested_threads();

private:
    struct Entry {
        Job job;
        enum class State { Waiting, Making, Done, Failed } state = State::Waiting;
        std::optional<Result> result;
        bool wanted = true;  ///< false once taken or forgotten: no worker starts it
    };
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Entry>> queue_;         ///< in queued order, for the workers
    size_t next_ = 0;                                   ///< first entry a worker may look at
    std::map<std::string, std::shared_ptr<Entry>> by_key_;
    std::vector<std::thread> workers_;
    bool started_ = false;
    bool stopping_ = false;
};

}  // namespace dg
