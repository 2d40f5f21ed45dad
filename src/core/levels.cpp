/*
 * Turns the "levels" JSON document into the facts and the look of a single level, after testing
 * the table as a whole. level_facts and level_look both go through table(), which yields the
 * document when table_problem finds nothing wrong, so they read required keys without testing them
 * again. A new required key therefore needs its test in table_problem before either reads it. With
 * a refused table both return default-built results, and check_level_table runs the same test to
 * put the reason into words.
 */
#include "core/levels.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/content/resources.h"
#include "platform/loop/world.h"

namespace dg {

const char* builtin_levels_json();

namespace {

using nlohmann::json;

// Registration and both ways of reading use this one name, so they all reach the same document.
constexpr const char* kDocument = "levels";

// Accepts a whole number written with a fraction part too: 8.0 passes because it survives the
// round trip through long long, 8.5 does not.
bool is_int(const json& j) {
    return j.is_number_integer() || (j.is_number() && j.get<double>() == double(j.get<long long>()));
}

// Exactly three numbers, each within 0 to 1 with both ends allowed; an alpha value would make the
// array too long and is refused.
bool is_colour(const json& j) {
    if (!j.is_array() || j.size() != 3) return false;
    for (const json& c : j)
        if (!c.is_number() || c.get<double>() < 0 || c.get<double>() > 1) return false;
    return true;
}

/// What is wrong with one entry of "looks", or empty.
std::string look_problem(const json& e, const std::string& at) {
    if (!e.is_object()) return at + " must be an object";
    // Together these two lists are the complete set of keys in a look. Each one is both permitted
    // and required, since level_look reads them all without a fallback.
    static const char* const colours[] = {"sunColor", "ambient", "skyZenith", "skyHorizon"};
    struct Range {
        const char* key;
        double lo, hi;
    };
    static const Range numbers[] = {{"sunElevation", 0, 90}, {"sunAzimuth", -360, 360}, {"sunIntensity", 0, 4},
                                    {"sunSize", 0, 20},      {"fogStart", 0, 10000},    {"fogEnd", 0, 10000},
                                    {"shadowStrength", 0, 1}};
    // Unknown keys are looked for first, so a misspelt "fogEnd" is reported under the spelling in
    // the table and not as a missing value.
    for (auto it = e.begin(); it != e.end(); ++it) {
        bool ok = false;
        for (const char* k : colours) ok |= it.key() == k;
        for (const Range& r : numbers) ok |= it.key() == r.key;
        if (!ok) return at + ": unknown key \"" + it.key() + "\"";
    }
    for (const char* k : colours)
        if (!e.contains(k) || !is_colour(e[k])) return at + "." + k + " must be [r, g, b], each from 0 to 1";
    // Both ends of a range are allowed. The presence test has to come first, because indexing a
    // const json object with an absent key is undefined.
    for (const Range& r : numbers) {
        if (!e.contains(r.key) || !e[r.key].is_number() || e[r.key].get<double>() < r.lo ||
            e[r.key].get<double>() > r.hi) {
            char range[64];
            std::snprintf(range, sizeof range, " must be a number from %g to %g", r.lo, r.hi);
            return at + "." + r.key + range;
        }
    }
    // Equal distances are refused as well: start 45 with end 200 passes, 45 with 45 does not.
    if (!(e["fogEnd"].get<double>() > e["fogStart"].get<double>())) return at + ".fogEnd must lie beyond fogStart";
    return {};
}

/// What is wrong with a "look" naming an entry of `looks`, or empty.
std::string look_name_problem(const json& e, const json* looks, const std::string& at) {
    // A look is optional, but a name that is given must exist: without "looks" in the table, any
    // "look" is an error. level_look relies on this when it indexes "looks" by that name.
    if (!e.contains("look")) return {};
    if (!e["look"].is_string()) return at + ".look must be a string";
    if (!looks || !looks->contains(e["look"].get<std::string>()))
        return at + ".look \"" + e["look"].get<std::string>() + "\" is not one of \"looks\"";
    return {};
}

/// One line naming what is wrong with the table, or empty when it reads well.
std::string table_problem(const json& doc) {
    if (!doc.is_object()) return "the table must be a JSON object";
    // "comment" is let through with any value, as nothing below tests it.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "comment" && it.key() != "beyondTable" && it.key() != "levels" && it.key() != "looks")
            return "unknown key \"" + it.key() + "\"";
    // The looks are tested before the entries that name them, so later messages about a "look" can
    // assume a well-formed palette list.
    const json* looks = doc.contains("looks") ? &doc["looks"] : nullptr;
    if (looks) {
        if (!looks->is_object()) return "\"looks\" must be an object";
        for (auto it = looks->begin(); it != looks->end(); ++it)
            if (std::string p = look_problem(it.value(), "looks." + it.key()); !p.empty()) return p;
    }
    const json* beyond = doc.contains("beyondTable") ? &doc["beyondTable"] : nullptr;
    if (!beyond || !beyond->is_object()) return "\"beyondTable\" must be an object";
    for (const char* k : {"killTargetPerLevel", "killTargetBase"})
        if (!beyond->contains(k) || !is_int((*beyond)[k]))
            return std::string("beyondTable.") + k + " must be an integer";
    if (std::string p = look_name_problem(*beyond, looks, "beyondTable"); !p.empty()) return p;
    if (!doc.contains("levels") || !doc["levels"].is_array()) return "\"levels\" must be an array";
    const json& levels = doc["levels"];
    for (size_t i = 0; i < levels.size(); ++i) {
        const json& e = levels[i];
        const std::string at = "levels[" + std::to_string(i) + "]";
        if (!e.is_object()) return at + " must be an object";
        // "introAngle" is checked by name only; its value gets no test in this function.
        for (auto it = e.begin(); it != e.end(); ++it) {
            static const char* const known[] = {"level", "intro", "introAngle", "introScenery", "killTarget",
                                                "briefing", "troops", "sortie", "look"};
            bool ok = false;
            for (const char* k : known) ok |= it.key() == k;
            if (!ok) return at + ": unknown key \"" + it.key() + "\"";
        }
        // The number must match the position, so the third entry has to say "level": 3.
        // level_facts and level_look depend on it, fetching a level by index level - 1 without
        // searching.
        if (!e.contains("level") || !is_int(e["level"]) || e["level"].get<long long>() != long(i + 1))
            return at + ".level must be " + std::to_string(i + 1) + " (levels are listed in order)";
        // Zero is refused because LevelFacts uses an intro of 0 to mean that the table has no such
        // level.
        if (!e.contains("intro") || !e["intro"].is_number() || !(e["intro"].get<double>() > 0))
            return at + ".intro must be a number of seconds above 0";
        // These are the three names level_facts can map; an absent key means no extra scenery.
        if (e.contains("introScenery")) {
            const json& s = e["introScenery"];
            if (!s.is_string() || (s != "level4" && s != "level5" && s != "level6"))
                return at + ".introScenery must be \"level4\", \"level5\" or \"level6\"";
        }
        // The bounds also keep the value within what level_facts reads as an int.
        if (!e.contains("killTarget") || !is_int(e["killTarget"]) || e["killTarget"].get<long long>() < 1 ||
            e["killTarget"].get<long long>() > 100000)
            return at + ".killTarget must be an integer from 1 to 100000";
        if (!e.contains("briefing") || !e["briefing"].is_string()) return at + ".briefing must be a string";
        if (e.contains("sortie") && !e["sortie"].is_boolean()) return at + ".sortie must be a boolean";
        if (e.contains("troops") && !e["troops"].is_object()) return at + ".troops must be an object";
        if (std::string p = look_name_problem(e, looks, at); !p.empty()) return p;
    }
    return {};
}

/// The World's table when it reads well; nullptr otherwise (checked once per read).
const json* table(World& w) { return w.resources().checked_document(kDocument, table_problem); }

// Replaces each occurrence of the marker. The search resumes at the inserted number, which holds
// no brace and so cannot match again; that lets the loop end.
std::string with_kill_target(std::string text, int target) {
    const std::string key = "{killTarget}";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
        text.replace(at, key.size(), std::to_string(target));
    return text;
}

}  // namespace

LevelFacts level_facts(World& w, int level) {
    LevelFacts f;
    const json* doc = table(w);
    if (!doc) return f;
    const json& levels = (*doc)["levels"];
    // Levels below 1 take the beyondTable rule too. With 4 per level and a base of 4, level 11
    // gets 4 * 11 + 4 = 48 kills.
    if (level < 1 || size_t(level) > levels.size()) {
        const json& rule = (*doc)["beyondTable"];
        f.killTarget = rule["killTargetPerLevel"].get<int>() * level + rule["killTargetBase"].get<int>();
        return f;
    }
    const json& e = levels[size_t(level - 1)];
    f.intro = e["intro"].get<float>();
    const std::string scenery = e.value("introScenery", "");
    f.scenery = scenery == "level4"   ? LevelFacts::Level4
                : scenery == "level5" ? LevelFacts::Level5
                : scenery == "level6" ? LevelFacts::Level6
                                      : LevelFacts::None;
    f.killTarget = e["killTarget"].get<int>();
    f.briefing = with_kill_target(e["briefing"].get<std::string>(), f.killTarget);
    return f;
}

// The vector points away from the sun, hence the minus signs. At elevation 0 and azimuth 90 the
// sun stands towards +x and the light travels along -x; at elevation 90 it goes straight down. The
// length is 1 for any pair of angles.
Vec3 LevelLook::light_direction() const {
    float el = sunElevation * kDeg2Rad, az = sunAzimuth * kDeg2Rad;
    return Vec3{-std::cos(el) * std::sin(az), -std::sin(el), -std::cos(el) * std::cos(az)};
}

LevelLook level_look(World& w, int level) {
    LevelLook look;
    const json* doc = table(w);
    if (!doc || !doc->contains("looks")) return look;
    const json& levels = (*doc)["levels"];
    // Picks the entry by the same bounds as level_facts, so a level past the table takes the look
    // of beyondTable, if that names one.
    const json& entry = level >= 1 && size_t(level) <= levels.size() ? levels[size_t(level - 1)] : (*doc)["beyondTable"];
    if (!entry.contains("look")) return look;
    look.time = entry["look"].get<std::string>();
    const json& p = (*doc)["looks"][look.time];
    auto colour = [&](const char* k) {
        const json& c = p[k];
        return Color{c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), 1.0f};
    };
    look.sunElevation = p["sunElevation"].get<float>();
    look.sunAzimuth = p["sunAzimuth"].get<float>();
    look.sunColor = colour("sunColor");
    look.sunIntensity = p["sunIntensity"].get<float>();
    look.sunSize = p["sunSize"].get<float>();
    look.ambient = colour("ambient");
    look.skyZenith = colour("skyZenith");
    look.skyHorizon = colour("skyHorizon");
    look.fogStart = p["fogStart"].get<float>();
    look.fogEnd = p["fogEnd"].get<float>();
    look.shadowStrength = p["shadowStrength"].get<float>();
    return look;
}

bool check_level_table(World& w, std::string& error) {
    // Takes the document without the check that table() applies, so that a faulty table can still
    // be examined and its problem named.
    const json* doc = w.resources().document(kDocument);
    std::string file = w.resources().content_dir() + "/levels.json";
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing, and the
    // message then names the built-in copy.
    if (!std::filesystem::is_regular_file(file, ec)) file = "the built-in levels.json";
    if (!doc) {
        error = w.resources().last_error().empty() ? "no level table" : w.resources().last_error();
        return false;
    }
    std::string problem = table_problem(*doc);
    if (problem.empty()) return true;
    error = file + ": " + problem;
    return false;
}

void register_level_table(Resources& r) {
    r.add_document_maker(kDocument, [] { return std::string(builtin_levels_json()); });
}

}  // namespace dg
