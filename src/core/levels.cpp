#include "core/levels.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/content/resources.h"
#include "platform/loop/world.h"

namespace dg {

const char* builtin_levels_json();

namespace {

using nlohmann::json;

constexpr const char* kDocument = "levels";

bool is_int(const json& j) {
    return j.is_number_integer() || (j.is_number() && j.get<double>() == double(j.get<long long>()));
}

/// One line naming what is wrong with the table, or empty when it reads well.
std::string table_problem(const json& doc) {
    if (!doc.is_object()) return "the table must be a JSON object";
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "comment" && it.key() != "beyondTable" && it.key() != "levels")
            return "unknown key \"" + it.key() + "\"";
    const json* beyond = doc.contains("beyondTable") ? &doc["beyondTable"] : nullptr;
    if (!beyond || !beyond->is_object()) return "\"beyondTable\" must be an object";
    for (const char* k : {"killTargetPerLevel", "killTargetBase"})
        if (!beyond->contains(k) || !is_int((*beyond)[k]))
            return std::string("beyondTable.") + k + " must be an integer";
    if (!doc.contains("levels") || !doc["levels"].is_array()) return "\"levels\" must be an array";
    const json& levels = doc["levels"];
    for (size_t i = 0; i < levels.size(); ++i) {
        const json& e = levels[i];
        const std::string at = "levels[" + std::to_string(i) + "]";
        if (!e.is_object()) return at + " must be an object";
        for (auto it = e.begin(); it != e.end(); ++it) {
            static const char* const known[] = {"level", "intro", "introAngle", "introScenery", "killTarget",
                                                "briefing", "troops", "sortie"};
            bool ok = false;
            for (const char* k : known) ok |= it.key() == k;
            if (!ok) return at + ": unknown key \"" + it.key() + "\"";
        }
        if (!e.contains("level") || !is_int(e["level"]) || e["level"].get<long long>() != long(i + 1))
            return at + ".level must be " + std::to_string(i + 1) + " (levels are listed in order)";
        if (!e.contains("intro") || !e["intro"].is_number() || !(e["intro"].get<double>() > 0))
            return at + ".intro must be a number of seconds above 0";
        if (e.contains("introScenery")) {
            const json& s = e["introScenery"];
            if (!s.is_string() || (s != "level4" && s != "level5" && s != "level6"))
                return at + ".introScenery must be \"level4\", \"level5\" or \"level6\"";
        }
        if (!e.contains("killTarget") || !is_int(e["killTarget"]) || e["killTarget"].get<long long>() < 1 ||
            e["killTarget"].get<long long>() > 100000)
            return at + ".killTarget must be an integer from 1 to 100000";
        if (!e.contains("briefing") || !e["briefing"].is_string()) return at + ".briefing must be a string";
        if (e.contains("sortie") && !e["sortie"].is_boolean()) return at + ".sortie must be a boolean";
        if (e.contains("troops") && !e["troops"].is_object()) return at + ".troops must be an object";
    }
    return {};
}

/// The World's table when it reads well; nullptr otherwise.
const json* table(World& w) {
    const json* doc = w.resources().document(kDocument);
    return doc && table_problem(*doc).empty() ? doc : nullptr;
}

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

bool check_level_table(World& w, std::string& error) {
    const json* doc = w.resources().document(kDocument);
    std::string file = w.resources().content_dir() + "/levels.json";
    std::error_code ec;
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
