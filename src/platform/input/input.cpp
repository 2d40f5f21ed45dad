/*
 * Keeps state that lasts across frames (held buttons and keys, pointer position, acceleration,
 * capture flags) apart from edges and axis sums that last one frame. begin_frame() drops the
 * one-frame part, so it has to run before the frame's writes, or it would erase them. The setters
 * report an InputOp before they change anything, and apply_op() sends such an op back through the
 * same setters, so edges and touch deltas are worked out again instead of being stored.
 * begin_frame() reports no op, so a replay needs its own call at each frame boundary.
 */
#include "platform/input/input.h"

#include <algorithm>

namespace dg {

const char* platform_name(Platform p) {
    switch (p) {
        case Platform::Desktop: return "desktop";
        case Platform::Editor: return "editor";
        case Platform::Mobile: return "mobile";
    }
    // Reached only for a value outside the enum, such as a cast integer. Having no default case
    // lets a compiler warn when a new Platform is not handled.
    return "desktop";
}

// The match is exact, so "Mobile" is refused. On failure out keeps its old value.
bool parse_platform(const std::string& s, Platform& out) {
    if (s == "desktop") out = Platform::Desktop;
    else if (s == "editor") out = Platform::Editor;
    else if (s == "mobile") out = Platform::Mobile;
    else return false;
    return true;
}

const char* gamepad_button_key(const std::string& button) {
    static constexpr const char* kKeys[][2] = {
        {"a", "pad a"},         {"b", "pad b"},
        {"x", "pad x"},         {"y", "pad y"},
        {"leftshoulder", "pad leftshoulder"}, {"rightshoulder", "pad rightshoulder"},
        {"start", "pad start"}, {"back", "pad back"},
        {"dpup", "pad dpup"},   {"dpdown", "pad dpdown"},
        {"dpleft", "pad dpleft"}, {"dpright", "pad dpright"}};
    // The returned key is a string literal: it stays valid for the whole run and is not freed.
    for (const auto& [name, key] : kKeys)
        if (button == name) return key;
    return nullptr;
}

void InputState::set_pointer_capture_on(bool on) {
    if (observer_) notify(InputOp::Kind::CaptureOn, {}, 0, on, 0, 0);
    capture_on_ = on;
}

void InputState::set_pointer_captured(bool on) {
    if (observer_) notify(InputOp::Kind::Captured, {}, 0, on, 0, 0);
    captured_ = on;
    // Parking is not reported as a Mouse op; replaying the Captured op parks the pointer again.
    // Clearing the flag leaves the pointer at (-1, -1) until the next set_mouse_position().
    if (on) mouse_ = kParkedPointer;
}

float InputState::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

static bool lookup(const std::map<std::string, bool, std::less<>>& m, std::string_view k) {
    auto it = m.find(k);
    // A released key stays in keys_ with the value false, so finding the name is not enough.
    return it != m.end() && it->second;
}

bool InputState::key(std::string_view name) const { return lookup(keys_, name); }
bool InputState::key_down(std::string_view name) const { return lookup(keys_down_, name); }
bool InputState::key_up(std::string_view name) const { return lookup(keys_up_, name); }

// Names come in the map's sorted order, not in the order of pressing. A key pressed and released
// within the frame is still listed.
std::vector<std::string> InputState::keys_pressed() const {
    std::vector<std::string> out;
    for (const auto& [name, down] : keys_down_)
        if (down) out.push_back(name);
    return out;
}

void InputState::begin_frame() {
    axes_.clear();
    keys_down_.clear();
    keys_up_.clear();
    for (int i = 0; i < 3; ++i) down_[i] = up_[i] = false;
    // Finished touches stay listed for the frame they end in, so readers can see the phase. They
    // must go before the loop below, which would turn them Stationary and keep them.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) {
                                      return t.phase == TouchPhase::Ended ||
                                             t.phase == TouchPhase::Canceled;
                                  }),
                   touches_.end());
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.delta_position = {};
    }
}

void InputState::set_mouse_position(Vec2 p) {
    if (observer_) notify(InputOp::Kind::Mouse, {}, 0, false, p.x, p.y);
    mouse_ = p;
}

void InputState::add_axis(const std::string& name, float v) {
    if (observer_) notify(InputOp::Kind::Axis, name, 0, false, v, 0);
    // Amounts add up: 0.3 and then 0.2 in one frame read as 0.5. The observer gets each amount,
    // not the sum, so a replay reaches the same total.
    axes_[name] += v;
}

void InputState::set_acceleration(Vec3 a) {
    if (observer_) notify(InputOp::Kind::Accel, {}, 0, false, a.x, a.y, a.z);
    accel_ = a;
}

void InputState::apply_op(const InputOp& op) {
    switch (op.kind) {
        case InputOp::Kind::Mouse: set_mouse_position({op.x, op.y}); break;
        case InputOp::Kind::Axis: add_axis(op.name, op.x); break;
        case InputOp::Kind::Button:
            // set_mouse_button() indexes three-element arrays without a check, so other ids are
            // dropped here.
            if (op.id >= 0 && op.id < 3) set_mouse_button(MouseButton(op.id), op.down);
            break;
        case InputOp::Kind::Key: set_key(op.name, op.down); break;
        case InputOp::Kind::TouchBegin: touch_begin(op.id, {op.x, op.y}); break;
        case InputOp::Kind::TouchMove: touch_move(op.id, {op.x, op.y}); break;
        case InputOp::Kind::TouchEnd: touch_end(op.id, {op.x, op.y}); break;
        case InputOp::Kind::Accel: set_acceleration({op.x, op.y, op.z}); break;
        case InputOp::Kind::CaptureOn: set_pointer_capture_on(op.down); break;
        case InputOp::Kind::Captured: set_pointer_captured(op.down); break;
    }
}

void InputState::set_mouse_button(MouseButton b, bool down) {
    int i = int(b);
    if (observer_) notify(InputOp::Kind::Button, {}, i, down, 0, 0);
    // An edge needs a change against held_, so a repeated down adds none. A press and release
    // within one frame leaves both edges set and held_ false, so a quick click is still seen.
    if (down && !held_[i]) down_[i] = true;
    if (!down && held_[i]) up_[i] = true;
    held_[i] = down;
}

void InputState::set_key(const std::string& name, bool down) {
    if (observer_) notify(InputOp::Kind::Key, name, 0, down, 0, 0);
    // Read before keys_ is written below, as the edges compare the new state with the old one.
    bool was = lookup(keys_, name);
    if (down && !was) keys_down_[name] = true;
    if (!down && was) keys_up_[name] = true;
    keys_[name] = down;
}

void InputState::touch_begin(int id, Vec2 p) {
    if (observer_) notify(InputOp::Kind::TouchBegin, {}, id, false, p.x, p.y);
    // A known id restarts in place, so no two entries share an id. This also covers a finger
    // lifted and put down again in one frame, whose Ended entry is still listed.
    for (auto& t : touches_)
        if (t.id == id) {
            t.phase = TouchPhase::Began;
            t.position = p;
            t.delta_position = {};
            return;
        }
    touches_.push_back({id, TouchPhase::Began, p, {}});
}

void InputState::touch_move(int id, Vec2 p) {
    if (observer_) notify(InputOp::Kind::TouchMove, {}, id, false, p.x, p.y);
    for (auto& t : touches_)
        if (t.id == id) {
            // Sums the frame's moves, using the old position before it is overwritten: (10,10) to
            // (13,10) to (18,12) gives (3,0) + (5,2) = (8,2).
            t.delta_position = t.delta_position + (p - t.position);
            t.position = p;
            // A touch that begins and moves in one frame stays Began, so its start is not hidden.
            if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
            return;
        }
}

void InputState::touch_end(int id, Vec2 p) {
    if (observer_) notify(InputOp::Kind::TouchEnd, {}, id, false, p.x, p.y);
    for (auto& t : touches_)
        if (t.id == id) {
            t.delta_position = t.delta_position + (p - t.position);
            t.position = p;
            t.phase = TouchPhase::Ended;
            return;
        }
}

}  // namespace dg
