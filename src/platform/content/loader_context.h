// What the pieces of one content load share (loader.cpp, loader_objects.cpp,
// loader_fields.cpp): the load's session with its limits, the context of the file being
// read, and the small JSON helpers every piece uses for its messages. Internal to the
// loader; loader.h is its manual.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/loop/world.h"

namespace dg::loading {

using nlohmann::json;

/// The kind of a JSON value as a message names it ("a number", "an array", ...).
inline const char* kind_of(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "a number";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "something else";
    }
}

/// Reads an array of min_n..max_n finite numbers into `out`; false for anything else.
inline bool read_floats(const json& j, size_t min_n, size_t max_n, float* out) {
    if (!j.is_array() || j.size() < min_n || j.size() > max_n) return false;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        double d = j[i].get<double>();
        if (!std::isfinite(d)) return false;
        out[i] = float(d);
    }
    return true;
}

/// What a scene load and the templates it pulls in share: the limits count across them.
struct LoadSession {
    int template_depth = 0;   ///< templates being loaded from inside other templates
    size_t objects = 0;       ///< objects created so far, template prototypes and copies included
    std::string limit_error;  ///< the line of the limit that was passed; handed up unchanged
    void begin() {
        if (template_depth > 0) return;  // part of a load already under way
        objects = 0;
        limit_error.clear();
    }
};

/// Everything one load needs: the file label for messages and, for templates, the root.
struct LoadContext {
    World& world;
    LoadSession& session;
    std::string label;
    std::vector<ObjectRef> tops;  ///< top-level objects of this file
    ObjectRef template_root;      ///< set when loading a template
    std::string error;
    /// The scene's top-level objects by name, for references: the first in scene order and
    /// how many carry the name. Made once per load, again only when the scene changed.
    struct RootName {
        ObjectRef first;
        int count = 0;
    };
    std::unordered_map<std::string, RootName> root_names;
    uint64_t root_names_version = 0;  ///< the structure version they were made at; 0 none
    bool failed() const { return !error.empty(); }
    /// The error of a template that failed to load: a passed limit unchanged, anything else
    /// as the reason in parentheses.
    std::string template_failure(const std::string& name) const {
        if (!session.limit_error.empty()) return session.limit_error;
        const std::string& why = world.last_template_error();
        return "unknown template \"" + name + "\"" + (why.empty() ? "" : " (" + why + ")");
    }
};

}  // namespace dg::loading
