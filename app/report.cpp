/*
 * Gathers the world's state into JSON and writes it to disk. take_snapshot captures one moment
 * under a label; the caller collects these in an array, which build_report places whole beside the
 * counters, log, preferences and shared state. Each engine system then adds to that same object
 * before write_json_file stores the result.
 */
#include "report.h"

#include <fstream>

#include "platform/loop/world.h"
#include "platform/reflect/dump.h"

namespace dg {

using nlohmann::json;

json take_snapshot(World& w, const std::string& label) {
    json s;
    s["label"] = label;
    s["frame"] = w.frame_count();
    s["game_clock"] = w.time_precise();
    s["time_scale"] = w.time_scale();
    dump_scene(w.scene(), s["objects"]);
    return s;
}

json build_report(World& w, const json& snapshots) {
    json r;
    r["frames"] = w.frame_count();
    r["real_seconds"] = w.real_time();
    r["game_clock"] = w.time_precise();
    r["time_scale"] = w.time_scale();
    r["scene"] = w.scene_index();
    r["log"] = w.log().lines();
    // Created empty so that a reader finds both keys even when no system below fills them.
    r["adverts"] = json::array();
    r["sounds"] = json::array();
    json prefs = json::object();
    for (const auto& [k, v] : w.prefs().values()) {
        // Anything but an int is taken as a string; std::get would throw if Prefs::Value held a
        // third type.
        if (std::holds_alternative<int>(v)) prefs[k] = std::get<int>(v);
        else prefs[k] = std::get<std::string>(v);
    }
    r["prefs"] = std::move(prefs);
    r["statics"] = json::object();
    if (SharedState* s = w.shared_state()) dump_fields(*s, r["statics"]);
    r["snapshots"] = snapshots;
    if (w.profiler().enabled()) w.profiler().report(r["profile"], w.frame_count());
    for (const auto& sys : w.systems()) sys->report(w, r);
    return r;
}

bool write_json_file(const std::string& path, const json& report, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    // Replace invalid UTF-8 rather than fail: log lines may carry content text.
    out << report.dump(1, ' ', false, json::error_handler_t::replace) << "\n";
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace dg
