// Template inheritance and named clips, through the loader of a content folder.
#include "platform/content/expand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/content/loader.h"
#include "platform/loop/world.h"
#include "support/test_world.h"

namespace dg {
namespace {

using test::TestWorld;

/// A content folder with an empty scene and the given templates and clips.
struct Folder {
    // Set before the constructor body runs, so the body can already build paths from it.
    std::string dir = test::temp_dir("content");
    explicit Folder(const std::map<std::string, std::string>& files) {
        std::filesystem::create_directories(dir + "/scenes");
        std::filesystem::create_directories(dir + "/templates");
        std::filesystem::create_directories(dir + "/clips");
        // The one listed scene has no objects, so what the tests find by path comes from their own
        // instantiate calls.
        std::ofstream(dir + "/scenes/order.json") << R"({"scenes": ["empty.json"]})";
        std::ofstream(dir + "/scenes/empty.json") << R"({"objects": []})";
        // Keys are paths relative to dir, such as "templates/Base.json". They must start with one
        // of the folders made above, because ofstream does not create folders and a failed open
        // would pass unnoticed here. The temporary stream closes at the end of the statement, so
        // the text is on disk before a world reads it.
        for (const auto& [path, text] : files) std::ofstream(dir + "/" + path) << text;
    }
    WorldOptions options() const {
        WorldOptions o = TestWorld::default_options();
        o.content_dir = dir;
        return o;
    }
};

// A chain of three templates: Grandchild builds on Derived, which builds on Base. Base refers to
// the clip both as "Idle", the name inside the clip file, and as "idle", the name of the file, so
// both spellings have to resolve.
const std::map<std::string, std::string> kFamily = {
    {"clips/idle.json", R"({"name": "Idle", "length": 2, "wrapMode": "Loop",
                            "tracks": [{"path": "Arm", "rotation": [{"time": 0, "value": [10, 0, 0]}]}]})"},
    {"templates/Base.json", R"({"name": "Base", "tag": "Enemy1",
        "components": [{"type": "AutoDestroy", "time": 5},
                       {"type": "HeliMainWing", "topfan": {"ref": "Base/Arm/Hand"}, "wingsSpeed": 10},
                       {"type": "Animation", "clip": {"clip": "Idle"},
                        "clips": [{"clip": "idle"}, {"clip": "idle", "name": "Rest", "length": 4}]}],
        "children": [{"name": "Arm", "position": [1, 0, 0], "children": [{"name": "Hand"}]},
                     {"name": "Leg"}]})"},
    {"templates/Derived.json", R"({"base": "Base", "name": "Derived", "tag": "Enemy2",
        "components": [{"type": "AutoDestroy", "time": 7}, {"type": "AutoDestroy", "time": 9}],
        "children": [{"name": "Arm", "position": [2, 0, 0]}, {"name": "Tail"}]})"},
    {"templates/Grandchild.json", R"({"base": "Derived", "name": "Grandchild",
        "children": [{"name": "Arm", "children": [{"name": "Hand", "position": [0, 1, 0]}]}]})"},
};

TEST(TemplateInheritance, TheBaseGivesWhatTheDerivedTemplateDoesNotChange) {
    Folder f(kFamily);
    TestWorld t{f.options()};
    // Asking for the last template of the chain is enough: its bases are found in the folder
    // through their "base" names.
    TemplateRef d = t->template_ref("Grandchild");
    ASSERT_TRUE(d) << t->last_template_error();
    ObjectRef copy = t->instantiate(d, {}, Quat{});
    // Grandchild sets no tag, so the nearest base that does wins: Enemy2 from Derived, not Enemy1
    // from Base.
    EXPECT_EQ(copy->tag(), "Enemy2");
    const std::string root = "Grandchild(Clone)";
    ASSERT_TRUE(t.path(root + "/Leg")) << "kept from the base";
    ASSERT_TRUE(t.path(root + "/Tail")) << "added by the derived template";
    // Children are matched by name down the chain. Base puts Arm at x = 1, Derived moves it to 2,
    // and Grandchild names Arm without a position, so 2 stays. Grandchild's Hand is merged into
    // Base's Hand in the same way and gets (0, 1, 0).
    EXPECT_EQ(t.path(root + "/Arm")->transform().local_position(), Vec3(2, 0, 0));
    EXPECT_EQ(t.path(root + "/Arm/Hand")->transform().local_position(), Vec3(0, 1, 0));
    // The first AutoDestroy overrides the base's, the second is added; the rest is the base's.
    int destroys = 0;
    for (auto& c : copy->components()) destroys += std::string(c->type_name()) == "AutoDestroy";
    EXPECT_EQ(destroys, 2);
    // Base says 5 and Derived says 7 and 9. The 7 took the place of the 5, and the 9 belongs to
    // the added component.
    EXPECT_EQ(t.fields(root, "AutoDestroy")["time"], 7.0);
    nlohmann::json wing = t.fields(root, "HeliMainWing");
    EXPECT_EQ(wing["wingsSpeed"], 10.0);
    // Base wrote this path with its own name as the root. After two derivations and the copying it
    // must lead to the Hand of this copy, under the copy's name.
    EXPECT_EQ(wing["topfan"], root + "/Arm/Hand") << "references into the base follow the new root";
    // Named clips: the file's clip, and the same clip under another name and length.
    nlohmann::json anim = t.fields(root, "Animation");
    ASSERT_EQ(anim["clips"].size(), 2u);
    EXPECT_EQ(anim["clips"][0]["name"], "Idle");
    EXPECT_EQ(anim["clips"][0]["wrapMode"], "Loop");
    EXPECT_EQ(anim["clips"][0]["tracks"][0]["path"], "Arm");
    EXPECT_EQ(anim["clips"][1]["name"], "Rest");
    EXPECT_EQ(anim["clips"][1]["length"], 4.0);

    // A template given as text may name a base from the folder too.
    std::string err;
    ASSERT_TRUE(load_template_text(t.world(), R"({"base": "Base", "name": "FromText", "tag": "Metal"})",
                                   "text", err)) << err;
    // The text's own tag beats the Enemy1 it would inherit from Base. The template is found by the
    // "name" in the text, since it has no file in the folder.
    EXPECT_EQ(t->instantiate(t->template_ref("FromText"), {}, Quat{})->tag(), "Metal");
}

TEST(TemplateInheritance, BadBasesAndClipsAreRefusedWithOneLine) {
    // The name serves both as the file name and as the template name, and says is a part that the
    // error must contain. The Escaping case points from the clips folder at a template file that
    // does exist, so its refusal shows that a clip name may not lead out of its folder.
    struct Case {
        std::string name, text, says;
    } cases[] = {
        {"Orphan", R"({"base": "Nobody", "name": "Orphan"})", "unknown base template \"Nobody\""},
        {"LoopA", R"({"base": "LoopB", "name": "LoopA"})", "loops (LoopA -> LoopB -> LoopA)"},
        {"Odd", R"({"base": "Base", "name": "Odd", "colour": [1, 0, 0]})", "unknown key \"colour\""},
        {"NoType", R"({"base": "Base", "name": "NoType", "components": [{"time": 1}]})",
         "each component needs a \"type\" name"},
        {"Unclipped", R"({"name": "Unclipped", "components": [{"type": "Animation",
                          "clips": [{"clip": "missing"}]}]})",
         "object Unclipped, component Animation, field clips: unknown clip \"missing\""},
        {"Escaping", R"({"name": "Escaping", "components": [{"type": "Animation",
                         "clips": [{"clip": "../templates/Base"}]}]})", "unknown clip"},
        {"BadMerge", R"({"base": "Base", "name": "BadMerge",
                         "components": [{"type": "AutoDestroy", "time": "soon"}]})",
         "component AutoDestroy, field time: expected a number"},
    };
    std::map<std::string, std::string> files = kFamily;
    // The other half of the loop, not a case of its own. Without this file LoopA would fail with
    // an unknown base instead of a loop.
    files["templates/LoopB.json"] = R"({"base": "LoopA", "name": "LoopB"})";
    // The bad files lie in one folder together with the good family, so each case also shows that
    // its neighbours' faults do not get into its message.
    for (const Case& c : cases) files["templates/" + c.name + ".json"] = c.text;
    Folder f(files);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, so that last_template_error and the templates already
        // loaded cannot come from the case before.
        TestWorld t{f.options()};
        EXPECT_FALSE(t->template_ref(c.name));
        const std::string& err = t->last_template_error();
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_NE(err.find(".json: "), std::string::npos) << "names the file: " << err;
        EXPECT_NE(err.find(c.name), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), std::string::npos);
        EXPECT_TRUE(t->template_ref("Base")) << "a bad template leaves the others usable";
    }
}

}  // namespace
}  // namespace dg
