/*
 * Turns a template's JSON into self-contained JSON in two steps: first its bases are merged, then
 * named clips are replaced by their definitions. read_chain and resolve_base call each other, one
 * round per base, and share a list of names that stops loops and overlong chains. Merging happens
 * as the recursion returns, so the deepest base is complete before anything is laid over it. Clips
 * come last, so entries inherited from a base are filled in too.
 */
#include "platform/content/expand.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/content/loader.h"
#include "platform/content/resources.h"
#include "platform/content/text_file.h"

namespace dg {

using nlohmann::json;

namespace {

/// References whose path starts at the root `from` start at `to` instead.
void rename_root(json& j, const std::string& from, const std::string& to) {
    // Walks the whole tree, since a reference may sit at any depth inside a component's fields.
    if (j.is_object()) {
        auto ref = j.find("ref");
        if (ref != j.end() && ref->is_string()) {
            const std::string& p = ref->get_ref<const std::string&>();
            // Either the whole path matches or the next character must be a slash. Renaming
            // Soldier_1 to Soldier_2 turns "Soldier_1/Body" into "Soldier_2/Body" but leaves
            // "Soldier_10/Body" alone.
            if (p == from) *ref = to;
            else if (p.size() > from.size() && p.compare(0, from.size(), from) == 0 && p[from.size()] == '/')
                *ref = to + p.substr(from.size());
        }
        for (auto& v : j) rename_root(v, from, to);
    } else if (j.is_array()) {
        for (auto& v : j) rename_root(v, from, to);
    }
}

/// Merges the derived object `d` into `base` (see expand.h); false with `error` on a
/// malformed entry.
bool merge_object(json& base, const json& d, const std::string& at, std::string& error) {
    // Changes `base` in place and may stop halfway on an error, so the caller must drop `base`
    // when this returns false.
    if (!d.is_object()) {
        error = at + ": expected an object";
        return false;
    }
    for (auto it = d.begin(); it != d.end(); ++it) {
        const std::string& k = it.key();
        // The root's name is set by resolve_base after the merge, and a matched child already has
        // the same name.
        if (k == "base" || k == "name" || k == "comment") continue;
        if (k == "tag" || k == "active" || k == "position" || k == "rotation" || k == "scale") {
            base[k] = it.value();
        } else if (k == "components") {
            if (!it->is_array()) {
                error = at + ": components must be an array";
                return false;
            }
            json& comps = base["components"];
            // A missing key has just been created as null by operator[], so it becomes an empty
            // list here.
            if (!comps.is_array()) comps = json::array();
            // Marks base components that are already taken, so that repeated types pair up in
            // order. With two of one type in the base and three in the derived list, the first two
            // merge one to one and the third is added.
            std::vector<bool> used(comps.size(), false);
            for (const json& c : *it) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                    error = at + ": each component needs a \"type\" name";
                    return false;
                }
                size_t i = 0;
                while (i < used.size() && (used[i] || !comps[i].is_object() || comps[i].value("type", "") != c["type"]))
                    ++i;
                if (i == used.size()) {
                    comps.push_back(c);
                    // Keeps `used` as long as `comps`, and stops a later entry of the same type
                    // from merging into the one just added.
                    used.push_back(true);
                    continue;
                }
                used[i] = true;
                // Fields are replaced whole: an array or object in the derived component is not
                // merged with the base's value.
                for (auto f = c.begin(); f != c.end(); ++f) comps[i][f.key()] = f.value();
            }
        } else if (k == "children") {
            if (!it->is_array()) {
                error = at + ": children must be an array";
                return false;
            }
            json& kids = base["children"];
            if (!kids.is_array()) kids = json::array();
            for (const json& c : *it) {
                // A child without a name matches nothing and is therefore added.
                const std::string name = c.is_object() ? c.value("name", "") : "";
                json* match = nullptr;
                // The search also covers children added earlier in this loop, so two derived
                // entries with the same new name end up as one child. Among equal names the last
                // one matches.
                for (json& b : kids)
                    if (!name.empty() && b.is_object() && b.value("name", "") == name) match = &b;
                if (!match) {
                    kids.push_back(c);
                    continue;
                }
                if (!merge_object(*match, c, at + "/" + name, error)) return false;
            }
        } else {
            // Rejecting unknown keys makes a misspelled one fail here instead of being dropped
            // silently.
            error = at + ": unknown key \"" + k + "\"";
            return false;
        }
    }
    return true;
}

bool resolve_base(Resources& r, json& j, const std::string& label, std::string& error,
                  std::vector<std::string>& chain);

/// Template `name` from its file with its bases applied (named clips left as they are).
bool read_chain(Resources& r, const std::string& name, json& out, bool& exists, std::string& error,
                std::vector<std::string>& chain) {
    exists = false;
    // The name becomes part of a path, so it is checked before the file system is touched.
    // `exists` stays false here although `error` is set.
    if (!plain_file_name(name)) {
        error = "template name \"" + name + "\" is not a plain name";
        return false;
    }
    const std::string path = r.content_dir() + "/templates/" + name + ".json";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;  // simply unknown
    exists = true;
    std::string text;
    if (!read_text_file(path, text, error) || !parse_json_text(text, path, out, error)) return false;
    if (!out.is_object() || !out.contains("name") || !out["name"].is_string()) {
        error = path + ": a template file must hold one object with a name";
        return false;
    }
    return resolve_base(r, out, path, error, chain);
}

// Replaces `j` by its fully expanded form, or leaves it as it was when it has no base or something
// fails.
bool resolve_base(Resources& r, json& j, const std::string& label, std::string& error,
                  std::vector<std::string>& chain) {
    if (!j.is_object() || !j.contains("base")) return true;
    if (!j["base"].is_string()) {
        error = label + ": base must be the name of a template";
        return false;
    }
    const std::string base = j["base"].get<std::string>();
    const std::string derived = j.value("name", "");
    // The chain holds the derived names from the outermost inwards. If A is based on B and B on A,
    // the second round has A, B in the chain, finds A again and reports "A -> B -> A". A template
    // based on itself is caught in the first round.
    chain.push_back(derived);
    for (const std::string& seen : chain)
        if (seen == base) {
            std::string loop;
            for (const std::string& n : chain) loop += n + " -> ";
            error = label + ": the chain of bases loops (" + loop + base + ")";
            return false;
        }
    // Checked before the next file is read: with a limit of 8, the ninth base fails.
    if (int(chain.size()) > kMaxBaseDepth) {
        error = label + ": more than " + std::to_string(kMaxBaseDepth) + " bases in a chain";
        return false;
    }
    bool base_exists = false;
    // The merge works on this local copy of the base, and `j` is only overwritten once everything
    // has succeeded.
    json b;
    if (!read_chain(r, base, b, base_exists, error, chain)) {
        if (!base_exists) error = label + ": unknown base template \"" + base + "\"";
        return false;
    }
    // The name inside the base's file, not its file name, is the root that its references use.
    const std::string from = b.value("name", base);
    if (!merge_object(b, j, label + ": object " + derived, error)) return false;
    b["name"] = derived;
    // Runs after the merge, so references written in the derived template against the base's root
    // follow too. In a longer chain each round renames once, so a path from the deepest base
    // arrives here already under `from`.
    if (from != derived) rename_root(b, from, derived);
    j = std::move(b);
    return true;
}

bool expand_object_clips(Resources& r, json& o, const std::string& label, std::string& error) {
    if (!o.is_object()) return true;
    auto comps = o.find("components");
    if (comps != o.end() && comps->is_array())
        for (json& c : *comps) {
            if (!c.is_object() || c.value("type", "") != "Animation") continue;
            auto clips = c.find("clips");
            if (clips == c.end() || !clips->is_array()) continue;
            for (json& e : *clips) {
                // Entries without a "clip" key are written out inline and stay as they are.
                if (!e.is_object() || !e.contains("clip")) continue;
                const json& n = e["clip"];
                // A value that is not a string gives an empty name, which is reported below as an
                // error.
                const std::string name = n.is_string() ? n.get<std::string>() : "";
                const json* def = name.empty() ? nullptr : r.clip_json(name);
                if (!def || !def->is_object()) {
                    error = label + ": object " + o.value("name", "?") + ", component Animation, field clips: " +
                            (name.empty() ? std::string("a named clip needs {\"clip\": \"name\"}")
                             : def ? "clip \"" + name + "\" is not a JSON object"
                                   : "unknown clip \"" + name + "\"" +
                                         (r.last_error().empty() ? "" : " (" + r.last_error() + ")"));
                    return false;
                }
                // A copy, because the definition belongs to Resources and the entry's own keys are
                // about to be laid over it. {"clip": "run", "name": "sprint"} gives run's content
                // under the name sprint. The "clip" key itself is not carried over.
                json full = *def;
                for (auto f = e.begin(); f != e.end(); ++f)
                    if (f.key() != "clip") full[f.key()] = f.value();
                e = std::move(full);
            }
        }
    // Children are objects of the same shape, so their clips are filled in the same way.
    auto kids = o.find("children");
    if (kids != o.end() && kids->is_array())
        for (json& k : *kids)
            if (!expand_object_clips(r, k, label, error)) return false;
    return true;
}

}  // namespace

// Merges bases only; named clips are left for expand_named_clips.
bool apply_template_base(Resources& r, json& j, const std::string& label, std::string& error) {
    std::vector<std::string> chain;
    return resolve_base(r, j, label, error, chain);
}

bool read_template_json(Resources& r, const std::string& name, json& out, bool& exists,
                        std::string& error) {
    std::vector<std::string> chain;
    // Must be empty at the start, because the test below uses it to tell whether read_chain left a
    // message.
    error.clear();
    if (!read_chain(r, name, out, exists, error, chain)) {
        // A rejected name also leaves `exists` false but has its own message, which is kept.
        if (!exists && error.empty()) error = "unknown template \"" + name + "\"";
        return false;
    }
    // The label is the requested template's path, even when the faulty clip entry was inherited
    // from a base.
    return expand_named_clips(r, out, r.content_dir() + "/templates/" + name + ".json", error);
}

bool expand_named_clips(Resources& r, json& j, const std::string& label, std::string& error) {
    if (j.is_array()) {
        for (json& o : j)
            if (!expand_object_clips(r, o, label, error)) return false;
        return true;
    }
    return expand_object_clips(r, j, label, error);
}

}  // namespace dg
