// Hostile content, scripts and command lines: each gives one clear line on stderr and
// status 2, quickly, instead of a crash, a hang or a silent run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/test_world.h"

using dg::test::run_binary;
namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, so cases can name nested paths freely. Binary mode writes the
// bytes as given, which the garbage script relies on.
void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

/// {"objects": [a {children: [a {children: [... "leaf"]}]}]} with `levels` objects in the chain.
std::string nested_scene(int levels) {
    std::string open, close;
    // Starts at 1 because the leaf is itself a level: 3 levels give two wrappers and the leaf.
    // Each wrapper costs two levels of JSON, an object and an array, so 65 objects reach a JSON
    // depth of 131. That is below 256, and the object limit is the one that answers.
    for (int i = 1; i < levels; ++i) {
        open += R"({"name": "a", "children": [)";
        close += "]}";
    }
    return R"({"objects": [)" + open + R"({"name": "leaf"})" + close + "]}";
}

/// Template `<prefix><i>` holds `fan` copies of template i+1, down to `levels` templates.
void template_tree(const std::string& dir, const std::string& prefix, int levels, int fan) {
    for (int i = 0; i < levels; ++i) {
        std::string children;
        // The test on i leaves the last template without children, which ends the tree. With 4
        // copies over 3 levels, one load makes 1 + 4 + 16 = 21 objects from three small files.
        for (int k = 0; i + 1 < levels && k < fan; ++k)
            children += std::string(k ? ", " : "") + R"({"template": ")" + prefix +
                        std::to_string(i + 1) + R"(", "name": "c)" + std::to_string(k) + "\"}";
        write(dir + "/templates/" + prefix + std::to_string(i) + ".json",
              R"({"name": ")" + prefix + std::to_string(i) + R"(", "children": [)" + children + "]}");
    }
}

struct Case {
    const char* what;
    std::function<void(const std::string& dir)> make;  ///< fills the content folder
    // A leading "@" stands for the case's content folder, whose name is not known until the loop
    // creates it.
    std::vector<std::string> args;                     ///< after --headless --content DIR
    std::string message;                               ///< part of the one stderr line
};

}  // namespace

TEST(HostileInput, EachGivesOneClearLineAndStatus2) {
    const std::string one_scene = R"({"scenes": ["s.json"]})";
    // Returns a function that writes a one-scene folder later. It captures both texts by value,
    // since the parameter is gone by the time the loop calls it.
    auto scene = [one_scene](std::string text) {
        return [one_scene, text](const std::string& d) {
            write(d + "/scenes/order.json", one_scene);
            write(d + "/scenes/s.json", text);
        };
    };
    const Case cases[] = {
        {"a number past double range in the scene order",
         [](const std::string& d) { write(d + "/scenes/order.json", R"({"scenes": [1e999]})"); },
         {}, "order.json: invalid JSON: number overflow parsing '1e999'"},
        {"a number past double range in a position",
         scene(R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})"), {},
         "s.json: invalid JSON: number overflow"},
        {"a scene file that is /dev/zero",
         [one_scene](const std::string& d) {
             write(d + "/scenes/order.json", one_scene);
             // Reading this to its end would never finish, so the type of the link's target has to
             // be checked before the content is read.
             fs::create_symlink("/dev/zero", d + "/scenes/s.json");
         },
         {}, "s.json: is not a regular file, cannot be read"},
        {"a scene file that is a FIFO",
         [one_scene](const std::string& d) {
             write(d + "/scenes/order.json", one_scene);
             // Opening a FIFO for reading normally blocks until a writer appears, and none does
             // here. A failed ASSERT leaves only this lambda, not the whole test.
             ASSERT_EQ(::mkfifo((d + "/scenes/s.json").c_str(), 0600), 0);
         },
         {}, "s.json: is not a regular file, cannot be read"},
        {"a scene file past the size cap",
         [one_scene](const std::string& d) {
             write(d + "/scenes/order.json", one_scene);
             write(d + "/scenes/s.json", "{}");
             // Grows the file to 16,777,217 bytes, a single byte past the cap, so the case tests
             // the boundary itself.
             fs::resize_file(d + "/scenes/s.json", (size_t(16) << 20) + 1);
         },
         {}, "s.json: larger than the limit of 16 MiB, not read"},
        {"children nested 20,000 deep", scene(nested_scene(20000)), {},
         "s.json: JSON nested deeper than the limit of 256 levels"},
        {"children nested 65 deep", scene(nested_scene(65)), {},
         "objects nest deeper than the limit of 64 levels"},
        {"a template copy that takes the nesting past the limit",
         [scene](const std::string& d) {
             std::string open, close;
             for (int i = 0; i < 40; ++i) {
                 open += R"({"name": "t", "children": [)";
                 close += "]}";
             }
             // The template is 42 levels tall: its root, 40 wrappers and the leaf. Placed under
             // the 29 wrappers of the scene it makes 71, past 64, although neither part breaks the
             // limit alone.
             write(d + "/templates/Tall.json", R"({"name": "Tall", "children": [)" + open +
                                                   R"({"name": "leaf"})" + close + "]}");
             std::string s = nested_scene(30);
             // 16 is the length of the leaf's text, which must match what nested_scene writes to
             // the character.
             s.replace(s.find(R"({"name": "leaf"})"), 16, R"({"template": "Tall"})");
             scene(s)(d);
         },
         {}, "objects nest deeper than the limit of 64 levels"},
        {"a template chain 3,000 deep",
         [scene](const std::string& d) {
             // Chain0 to Chain15 use up the 16 levels allowed, so the message names Chain16, the
             // first one over.
             template_tree(d, "Chain", 3000, 1);
             scene(R"({"objects": [{"template": "Chain0"}]})")(d);
         },
         {}, "Chain16.json: templates nest deeper than the limit of 16 levels"},
        {"a template fan-out (each holds four copies of the next, 12 levels)",
         [scene](const std::string& d) {
             // Twelve levels stay within the template limit, but four copies each would make
             // 5,592,405 objects, so the cap on the count must stop the load.
             template_tree(d, "Fan", 12, 4);
             scene(R"({"objects": [{"template": "Fan0"}]})")(d);
         },
         {}, "one load may create at most 100000 objects (the limit)"},
        {"a script that names a directory", scene(R"({"objects": []})"),
         {"--script", "/tmp"}, "/tmp: is a directory, cannot be read"},
        {"binary garbage in a script",
         [scene](const std::string& d) {
             scene(R"({"objects": []})")(d);
             // The message must show these bytes as escapes spelled out in plain characters, which
             // is why the expected text is a raw string.
             write(d + "/garbage.txt", "\x1b[2J\xff\xfe key a down\n");
         },
         {"--script", "@/garbage.txt"}, R"(got "\x1b[2J\xff\xfe")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = dg::test::temp_dir("hostile");
        c.make(dir);
        // The short run time ends the run soon if the content is accepted by mistake.
        std::vector<std::string> args = {"--headless", "--seconds", "1", "--content", dir};
        for (std::string a : c.args) args.push_back(a.rfind("@", 0) == 0 ? dir + a.substr(1) : a);
        auto r = run_binary(args, "", false);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above
        // 0x7f.
        for (char ch : r.err) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << "raw byte in " << r.err;
    }
}

TEST(HostileInput, ContentJustInsideTheLimitsLoads) {
    std::string dir = dg::test::temp_dir("hostile");
    write(dir + "/scenes/order.json", R"({"scenes": ["s.json"]})");
    template_tree(dir, "Fan", 8, 4);  // 21,845 objects, 8 templates deep
    // The 55 wrappers plus the 8 levels of the fan give 63, one below the limit, and the total of
    // 21,900 objects stays under 100,000.
    std::string s = nested_scene(56);
    s.replace(s.find(R"({"name": "leaf"})"), 16, R"({"template": "Fan0"})");  // 63 levels
    write(dir + "/scenes/s.json", s);
    auto r = run_binary({"--headless", "--seconds", "0.1", "--content", dir}, "", false);
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(HostileInput, CommandLineValuesThatCannotWork) {
    std::string dir = dg::test::temp_dir("hostile");
    write(dir + "/a-file", "x");
    // "inf", "nan" and "1e300" all read as valid doubles, so parsing alone does not reject them;
    // the value itself has to be checked. Nothing creates the "missing" folder, so files named
    // inside it have nowhere to go.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--seconds", "inf"}, "--seconds needs"},
        {{"--seconds", "1e300"}, "--seconds needs"},
        {{"--seconds", "nan"}, "--seconds needs"},
        {{"--prefs-dir", ""}, "--prefs-dir needs a folder"},
        {{"--prefs-dir", dir + "/a-file"}, "is not a folder"},
        {{"--screenshot", dir + "/missing/shot.png"}, "does not exist"},
        // Refused before the run, not after it when the report has nowhere to go.
        {{"--report", dir + "/missing/report.json"}, "cannot write the report"},
        {{"--report", dir}, "cannot write the report " + dir + ": it is a folder"},
        {{"--report", ""}, "--report needs a file, got an empty name"},
        {{"--script", ""}, "--script needs a file"},
        {{"--content", ""}, "--content needs a folder"},
        {{"--screenshot", ""}, "--screenshot needs a file"},
    };
    for (const auto& c : cases) {
        // Scene 1 is a valid choice, so the refusal must come from the option appended after it.
        std::vector<std::string> args = {"--headless", "--scene", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = run_binary(args, "", false);
        EXPECT_EQ(r.exit_code, 2) << c.args.back();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}
