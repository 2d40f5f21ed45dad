// The JSON report written at exit: what the run did, for tests and for people.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace dg {

class World;

/// A state dump taken during the run ("dump <label>" in a script).
nlohmann::json take_snapshot(World& w, const std::string& label);

/// {"frames", "real_seconds", "game_clock", "scene", "log", "adverts", "sounds", "prefs",
///  "statics", "snapshots", ...} plus what each engine system adds.
nlohmann::json build_report(World& w, const nlohmann::json& snapshots);

/// Writes `report` to `path`; false with error on failure.
bool write_json_file(const std::string& path, const nlohmann::json& report, std::string& error);

}  // namespace dg
