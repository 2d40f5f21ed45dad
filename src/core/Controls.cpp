/*
 * Answers whether an action or menu key is pressed by asking the input state for the player's
 * binding first and the fixed pad button second, and writes binding names into help texts.
 * Bindings are plain strings: three mouse names go to the mouse button queries, and any other name
 * is looked up as a key. Nothing is stored between calls.
 */
#include "core/Controls.h"

#include <cctype>

#include "platform/input/input.h"

namespace dg {

namespace {

// Indexed by int(KeyAction), so the order must follow that enum; an action added without an entry
// would leave a null pointer here.
constexpr const char* kPadKeys[kKeyActionCount] = {
    "pad a", "pad x", "pad y", "pad rightshoulder", "pad leftshoulder", "pad start"};

// Sets b only when it returns true; the callers read b in that case alone.
bool mouse_binding(std::string_view name, MouseButton& b) {
    if (name == "mouse left") b = MouseButton::Left;
    else if (name == "mouse right") b = MouseButton::Right;
    else if (name == "mouse middle") b = MouseButton::Middle;
    else return false;
    return true;
}

bool binding_held(const InputState& in, std::string_view name) {
    MouseButton b;
    if (mouse_binding(name, b)) return in.mouse_button(b);
    return in.key(name);
}

bool binding_down(const InputState& in, std::string_view name) {
    MouseButton b;
    if (mouse_binding(name, b)) return in.mouse_button_down(b);
    return in.key_down(name);
}

}  // namespace

const char* gamepad_action_key(KeyAction a) { return kPadKeys[int(a)]; }

bool action_held(const InputState& in, const Settings& s, KeyAction a) {
    if (binding_held(in, s.key(a)) || in.key(kPadKeys[int(a)])) return true;
    // The table holds one pad key per action, so the second pause button is tested here.
    return a == KeyAction::Pause && in.key("pad back");
}

bool action_down(const InputState& in, const Settings& s, KeyAction a) {
    if (binding_down(in, s.key(a)) || in.key_down(kPadKeys[int(a)])) return true;
    return a == KeyAction::Pause && in.key_down("pad back");
}

bool menu_key_down(const InputState& in, MenuKey k) {
    switch (k) {
        case MenuKey::Up: return in.key_down("up") || in.key_down("pad dpup");
        case MenuKey::Down: return in.key_down("down") || in.key_down("pad dpdown");
        case MenuKey::Left: return in.key_down("left") || in.key_down("pad dpleft");
        case MenuKey::Right: return in.key_down("right") || in.key_down("pad dpright");
        case MenuKey::Accept:
            return in.key_down("return") || in.key_down("space") || in.key_down("pad a") ||
                   in.key_down("pad start");
        case MenuKey::Back:
            return in.key_down("escape") || in.key_down("pad b") || in.key_down("pad back");
    }
    return false;
}

std::string binding_label(std::string_view name) {
    // Drops the six characters of "mouse ", so "mouse left" becomes "left button".
    if (name.starts_with("mouse ")) return std::string(name.substr(6)) + " button";
    if (name == "escape") return "Esc";
    std::string out(name);
    // Capitals at the start of each word: "space" -> "Space", "left shift" -> "Left Shift".
    for (size_t i = 0; i < out.size(); ++i)
        if (i == 0 || out[i - 1] == ' ')
            out[i] = char(std::toupper(static_cast<unsigned char>(out[i])));
    return out;
}

std::string fill_controls(std::string_view text, const Settings& s) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('{', i);
        if (open == std::string_view::npos) break;
        out.append(text.substr(i, open - i));
        const size_t close = text.find('}', open);
        std::string inner(
            close == std::string_view::npos ? "" : text.substr(open + 1, close - open - 1));
        // The capital is noted and lowered before "the " and the action name are compared. "{The
        // scope}" is thus matched as "scope"; bound to "mouse right" it gives "the right button",
        // and the capital put back at the end makes it "The right button".
        const bool capital = !inner.empty() && std::isupper(static_cast<unsigned char>(inner[0]));
        if (capital) inner[0] = char(std::tolower(static_cast<unsigned char>(inner[0])));
        const bool article = inner.starts_with("the ");
        if (article) inner.erase(0, 4);
        int action = -1;
        for (int a = 0; a < kKeyActionCount; ++a)
            if (inner == key_action_name(KeyAction(a))) action = a;
        // Only the brace is copied and the scan resumes right behind it, so a placeholder further
        // on is still found: with fire on space, "{x {fire}" becomes "{x Space". A brace that is
        // never closed also ends here, because its empty name matches no action; close is
        // therefore a real position in the lines below.
        if (action < 0) {
            out += '{';
            i = open + 1;
            continue;
        }
        const std::string& binding = s.keys[action];
        const size_t start = out.size();
        if (article && binding.starts_with("mouse ")) out += "the ";
        out += binding_label(binding);
        if (capital) out[start] = char(std::toupper(static_cast<unsigned char>(out[start])));
        i = close + 1;
    }
    if (i < text.size()) out.append(text.substr(i));
    return out;
}

}  // namespace dg
