#include "platform/render/render_thread.h"

#include <chrono>
#include <utility>

#include "platform/render/display_lost.h"

namespace dg {

RenderThread::RenderThread(Hooks hooks) : hooks_(std::move(hooks)) {
    thread_ = std::thread([this] { loop(); });
}

RenderThread::~RenderThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

template <class Pred>
void RenderThread::wait_until(std::unique_lock<std::mutex>& lock, Pred idle) {
    // A lost X server parks the thread that noticed it (display_lost.h): then this one,
    // the game's, saves and ends the run instead of waiting for good.
    while (!idle()) {
        if (done_.wait_for(lock, std::chrono::milliseconds(20)) == std::cv_status::timeout &&
            display_lost_elsewhere()) {
            lock.unlock();
            end_for_lost_display();
        }
    }
}

bool RenderThread::ready(std::string& error) {
    std::unique_lock<std::mutex> lock(mutex_);
    wait_until(lock, [&] { return started_; });
    error = start_error_;
    return error.empty();
}

void RenderThread::hand_over(RenderFrame& frame, uint32_t settings) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;  // the thread's spare-time work gives way to this frame
    wait_until(lock, [&] { return !frame_due_ && !call_; });
    --waiting_;
    // The slot holds the last frame drawn (the thread traded it for the one it draws now),
    // so `frame` comes back with lists that nothing reads any more.
    std::swap(pending_, frame);
    pending_settings_ = settings;
    frame_due_ = true;
    const uint64_t mine = ++handed_;
    wake_.notify_one();
    wait_until(lock, [&] { return shown_ + 1 >= mine; });
}

void RenderThread::run_call(void (*fn)(void*), void* arg) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    wait_until(lock, [&] { return started_ && !frame_due_ && !busy_ && !call_; });
    --waiting_;
    call_ = fn;
    call_arg_ = arg;
    wake_.notify_one();
    wait_until(lock, [&] { return call_ == nullptr; });
}

void RenderThread::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    wait_until(lock, [&] { return started_ && !frame_due_ && !busy_ && !call_; });
}

void RenderThread::loop() {
    std::string error = hooks_.start ? hooks_.start() : std::string();
    std::unique_lock<std::mutex> lock(mutex_);
    start_error_ = std::move(error);
    started_ = true;
    done_.notify_all();
    bool idle_left = bool(hooks_.idle);  // the idle hook has more to do
    bool idle_now = true;                // spare time: no call since the last frame
    for (;;) {
        wake_.wait(lock, [&] {
            return frame_due_ || call_ || stopping_ || (idle_left && idle_now && waiting_ == 0);
        });
        if (call_) {
            lock.unlock();
            call_(call_arg_);
            lock.lock();
            call_ = nullptr;
            idle_now = false;
        } else if (frame_due_) {
            std::swap(drawing_, pending_);
            const uint32_t settings = pending_settings_;
            frame_due_ = false;
            busy_ = true;
            done_.notify_all();  // the slot is free for the next frame
            lock.unlock();
            if (hooks_.draw) hooks_.draw(drawing_, settings);
            lock.lock();
            busy_ = false;
            ++shown_;
            idle_now = true;
        } else if (stopping_) {
            break;  // with nothing left to draw
        } else {
            lock.unlock();
            idle_left = hooks_.idle();
            lock.lock();
            continue;
        }
        done_.notify_all();
    }
    lock.unlock();
    if (hooks_.stop) hooks_.stop();
}

}  // namespace dg
