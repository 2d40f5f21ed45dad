/*
 * Runs a button's onClick bindings as method calls on components looked up at click time, and
 * registers the UI component types. click() resolves each binding from target to component to
 * argument, and makes the call only when all three succeed. A step that fails is logged and the
 * next binding still runs.
 */
#include "platform/gui/ui.h"

#include <cerrno>
#include <cstdlib>

#include "platform/loop/world.h"
#include "platform/scene/scene_object.h"

namespace dg {

Image* Button::image() const {
    if (Image* t = targetGraphic.get()) return t;
    return object().get_component<Image>();
}

namespace {

/// Reads a binding's argument as its kind; false when the text does not read as that kind.
bool read_argument(const ButtonBinding& b, Arg& out) {
    const std::string& s = b.argument;
    const std::string& k = b.argumentKind;
    if (k.empty() || k == "none") {
        out = {};
        return true;
    }
    if (k == "string") {
        out = s;
        return true;
    }
    if (k == "bool") {
        if (s == "true" || s == "1") out = true;
        else if (s == "false" || s == "0") out = false;
        else return false;
        return true;
    }
    if (s.empty()) return false;
    char* end = nullptr;
    // The parsers set errno only on failure, so a value left from earlier would reject a good
    // number.
    errno = 0;
    if (k == "int") {
        // Parsing stops at the first bad character, so "12x" leaves end at the x and fails. The
        // explicit range matters where long has 64 bits: 3000000000 parses without error but does
        // not fit an int.
        long v = std::strtol(s.c_str(), &end, 10);
        if (*end || errno || v < -2147483647L - 1 || v > 2147483647L) return false;
        out = int(v);
        return true;
    }
    if (k == "float") {
        float v = std::strtof(s.c_str(), &end);
        if (*end || errno) return false;
        out = v;
        return true;
    }
    return false;
}

}  // namespace

void Button::click() {
    // Copy: a binding may change this button (or load another scene).
    std::vector<ButtonBinding> bindings = onClick;
    const std::string where = "button " + object().path();
    for (const ButtonBinding& b : bindings) {
        SceneObject* target = b.target.get();
        if (!target) {
            world().log(where + ": binding " + b.method + " has no target");
            continue;
        }
        Component* c = nullptr;
        // Without a component name, the first component in the target's order whose method table
        // has the method is used. A named component is not checked for the method here.
        if (b.component.empty()) {
            for (auto& comp : target->components())
                if (comp->methods() && comp->methods()->find(b.method)) {
                    c = comp.get();
                    break;
                }
        } else {
            c = target->get_component_by_name(b.component);
        }
        if (!c) {
            world().log(where + ": " + target->path() + " has no component " +
                        (b.component.empty() ? "with method " + b.method : b.component));
            continue;
        }
        Arg arg;
        if (!read_argument(b, arg)) {
            world().log(where + ": argument \"" + b.argument + "\" of " + b.method +
                        " is not a " + b.argumentKind);
            continue;
        }
        c->call(b.method, arg);
    }
}

void register_ui_types(World& w) {
    w.registry().add<Canvas>();
    w.registry().add<UIRect>();
    w.registry().add<Image>();
    w.registry().add<Text>();
    w.registry().add<Button>();
}

}  // namespace dg
