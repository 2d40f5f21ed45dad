#include "support/test_world.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/MatchState.h"
#include "core/Settings.h"
#include "platform/content/loader.h"
#include "platform/prefs/prefs.h"
#include "platform/reflect/dump.h"

namespace dg::test {

namespace fs = std::filesystem;

std::string content_dir() { return std::string(DG_SOURCE_DIR) + "/content"; }

namespace {

bool stored_defaults() {
    const char* v = std::getenv("DG_TEST_STORED_DEFAULTS");
    return v && std::string(v) == "1";
}

/// Adds every setting the preference file in `dir` lacks, at its default (the file is made
/// when there is none). A folder that is not one, and a file that does not parse, are left
/// for the test to see.
void add_default_settings(const std::string& dir) {
    std::error_code ec;
    if (dir.empty() || (fs::exists(dir, ec) && !fs::is_directory(dir, ec))) return;
    Prefs defaults;
    defaults.open_in_memory();
    store_settings(defaults, Settings{});
    const std::string path = dir + "/prefs.json";
    nlohmann::json file = nlohmann::json::object();
    if (fs::exists(path, ec)) {
        file = nlohmann::json::parse(slurp(path), nullptr, false);
        if (!file.is_object()) return;
    }
    for (const auto& [key, value] : defaults.values()) {
        if (file.contains(key)) continue;
        if (const int* i = std::get_if<int>(&value)) file[key] = *i;
        else file[key] = std::get<std::string>(value);
    }
    fs::create_directories(dir, ec);
    std::ofstream(path) << file.dump(1);
}

}  // namespace

WorldOptions TestWorld::default_options() {
    WorldOptions o;
    o.content_dir = content_dir();
    o.seed = 12345;
    return o;
}

TestWorld::TestWorld(WorldOptions o) : world_(std::make_unique<World>()) {
    register_everything(*world_, o);
    std::string err;
    // The content folder gives templates and scenes by index; tests of bad content use their
    // own strings, so a broken checkout content folder shows up in the content tests only.
    install_content(*world_, o.content_dir, err);
    world_->prefs().open_in_memory();
    if (stored_defaults()) store_settings(world_->prefs(), Settings{});
}

void TestWorld::load(const std::string& json) {
    std::string err = try_load(json);
    ASSERT_EQ(err, "") << "scene did not load";
}

std::string TestWorld::try_load(const std::string& json) {
    std::string err;
    if (!load_scene_text(*world_, json, "test scene", err)) return err;
    return "";
}

void TestWorld::load_scene(int index) {
    std::string err;
    ASSERT_TRUE(world_->load_scene_now(index, err)) << err;
}

void TestWorld::step(int n, float dt, const std::function<void(InputState&)>& feed) {
    for (int i = 0; i < n; ++i) {
        world_->begin_input_frame();
        if (feed) feed(world_->input());
        world_->step(dt);
    }
}

void TestWorld::run_for(float seconds, float dt) {
    double end = world_->real_time() + seconds - 1e-6;
    while (world_->real_time() < end) step(1, dt);
}

nlohmann::json TestWorld::fields(const std::string& p, const std::string& type) {
    ObjectRef o = world_->find_path(p);
    if (!o) return nullptr;
    Component* c = o->get_component_by_name(type);
    if (!c) return nullptr;
    nlohmann::json j;
    dump_fields(*c, j);
    return j;
}

namespace {

/// Removes the folders temp_dir() made for a test once it has ended without failing (a
/// failed test's are kept to look into): the suite makes thousands a run, and left behind
/// they would fill the disk.
class TempDirCleaner : public ::testing::EmptyTestEventListener {
public:
    static TempDirCleaner& installed() {
        static TempDirCleaner* cleaner = [] {
            auto* c = new TempDirCleaner;  // the listener list owns it from here
            ::testing::UnitTest::GetInstance()->listeners().Append(c);
            return c;
        }();
        return *cleaner;
    }
    void made(const std::string& dir) { dirs_.push_back(dir); }
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (!info.result() || !info.result()->Failed())
            for (const std::string& d : dirs_) {
                std::error_code ec;
                fs::remove_all(d, ec);
            }
        dirs_.clear();
    }

private:
    std::vector<std::string> dirs_;
};

}  // namespace

std::string temp_dir(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // One folder per test process: checkouts side by side may run the same test at once.
    std::string base = fs::temp_directory_path().string() + "/dg-tests/" +
                       (info ? std::string(info->test_suite_name()) + "." + info->name() : "x") +
                       "-" + name + "-" + std::to_string(::getpid());
    std::error_code ec;
    fs::remove_all(base, ec);
    fs::create_directories(base, ec);
    if (info) TempDirCleaner::installed().made(base);
    return base;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

nlohmann::json snapshot_fields(const nlohmann::json& snapshot, const std::string& path,
                               const std::string& type) {
    for (const auto& o : snapshot["objects"])
        if (o["path"] == path)
            for (const auto& c : o["components"])
                if (c["type"] == type) return c["fields"];
    return nullptr;
}

static std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

BinaryRun run_binary(const std::vector<std::string>& args, const std::string& script,
                     bool want_report) {
    std::string dir = temp_dir("run");
    std::string cmd = quote(DG_BINARY);
    for (auto& a : args) cmd += " " + quote(a);
    if (!script.empty()) {
        std::ofstream(dir + "/script.txt") << script;
        cmd += " --script " + quote(dir + "/script.txt");
    }
    std::string prefs_dir = dir + "/prefs";
    bool has_prefs = false;
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--prefs-dir") {
            has_prefs = true;
            prefs_dir = args[i + 1];
        }
    if (!has_prefs) cmd += " --prefs-dir " + quote(prefs_dir);
    if (stored_defaults()) add_default_settings(prefs_dir);
    std::string report = dir + "/report.json";
    if (want_report) cmd += " --report " + quote(report);
    cmd += " >" + quote(dir + "/out.txt") + " 2>" + quote(dir + "/err.txt");
    BinaryRun r;
    int status = std::system(cmd.c_str());
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(dir + "/out.txt");
    r.err = slurp(dir + "/err.txt");
    std::error_code ec;
    if (want_report && fs::exists(report, ec)) {
        r.report = nlohmann::json::parse(slurp(report), nullptr, false);
        if (r.report.is_discarded()) r.report = nullptr;
    }
    return r;
}

}  // namespace dg::test
