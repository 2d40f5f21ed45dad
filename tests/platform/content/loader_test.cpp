/*
 * Feeds scene text, order files and templates to the content loader and checks both what gets
 * built and how bad input is refused. Most tests make a world that knows the Fielded component,
 * load a scene from a string, and then compare the component's members or the returned error. An
 * empty error means success; a refusal is one line that says where the fault is, and it must leave
 * no objects in the world. The later tests write real files to a temporary folder or go through
 * the shipped scenes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/content/loader.h"
#include "platform/loop/world.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

namespace {
// A component with a field of each kind the tests set: numbers, a flag, text, a vector, a colour,
// references to an object and to a component, and a list. The starting values differ from those in
// the scene below, so a field that was skipped would be noticed.
class Fielded : public Component {
    DG_COMPONENT(Fielded, "Fielded")
public:
    int count = 3;
    float speed = 1;
    bool on = false;
    std::string words;
    Vec3 where;
    Color tint;
    ObjectRef other;
    Ref<Fielded> peer;
    std::vector<ObjectRef> many;
    int secret = 1;
    // Content reaches the members through this visit, and the member's name is also the key in the
    // scene text: "count" sets count. A member left out here would be refused as an unknown field.
    // The kPrivate mark on secret keeps it known but closed to content, which gives it a different
    // error.
    void fields(FieldVisitor& v) override {
        DG_FIELD(v, count);
        DG_FIELD(v, speed);
        DG_FIELD(v, on);
        DG_FIELD(v, words);
        DG_FIELD(v, where);
        DG_FIELD(v, tint);
        DG_FIELD(v, other);
        DG_FIELD(v, peer);
        DG_FIELD(v, many);
        DG_FIELD(v, secret, kPrivate);
    }
};

// The type is registered in this world's own registry, so it has to be done for each new world
// before loading. Otherwise "Fielded" would be an unknown component type.
TestWorld make() {
    TestWorld t;
    t->registry().add<Fielded>();
    return t;
}
}  // namespace

TEST(ContentLoader, SetsFieldsOfEveryKind) {
    TestWorld t = make();
    // A comes first but refers to B and B/C, which stand later in the text, so references cannot
    // be settled while the objects are being read in order. B is also inactive, which must not
    // hide it from references.
    t.load(R"({"objects": [
      {"name": "A", "tag": "Metal", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
       "components": [{"type": "Fielded", "count": 5, "speed": 0.5, "on": true, "words": "hi",
                       "where": [1, 0, -1], "tint": [1, 0, 0], "other": {"ref": "B/C"},
                       "peer": {"ref": "B"}, "many": [{"ref": "B"}, null, {"ref": "B/C"}]}]},
      {"name": "B", "active": false, "components": [{"type": "Fielded"}],
       "children": [{"name": "C"}]}
    ]})");
    ObjectRef a = t.find("A");
    ASSERT_TRUE(a);
    auto* f = a->get_component<Fielded>();
    EXPECT_EQ(f->count, 5);
    EXPECT_FLOAT_EQ(f->speed, 0.5f);
    EXPECT_TRUE(f->on);
    EXPECT_EQ(f->words, "hi");
    EXPECT_EQ(f->where, Vec3(1, 0, -1));
    // The scene gives three numbers; the missing alpha becomes 1.
    EXPECT_EQ(f->tint, (Color{1, 0, 0, 1}));
    EXPECT_EQ(f->other, t.path("B/C"));
    // The scene names just the object B. The type of the field decides that B's Fielded component
    // is what gets stored.
    EXPECT_EQ(f->peer.get(), t.path("B")->get_component<Fielded>());
    // The null keeps its place as an empty reference, so the entry after it stays at index 2.
    ASSERT_EQ(f->many.size(), 3u);
    EXPECT_FALSE(f->many[1]);
    EXPECT_EQ(a->tag(), "Metal");
    // Compared with a tolerance because the angle is computed back from the stored rotation.
    EXPECT_NEAR(a->transform().euler_angles().y, 90, 1e-3f);
    EXPECT_FALSE(t.path("B")->active_self());
}

TEST(ContentLoader, RefusesBadContentWithOneClearLine) {
    // The message is the full line expected, not a part of it. It runs from the outside in: the
    // name of the text, the object's path, the component, the field, then the fault. A list adds
    // its index, as in many[1], and a nested object gives its whole path, as in A/B. Changing the
    // wording in the loader means changing it here.
    struct Case {
        const char* scene;
        const char* message;
    } cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "test scene: object A: unknown component type \"Nope\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "cuont": 1}]}]})",
         "test scene: object A, component Fielded, field cuont: unknown field"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "count": "x"}]}]})",
         "test scene: object A, component Fielded, field count: expected an integer, got a string"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "count": 1.5}]}]})",
         "test scene: object A, component Fielded, field count: expected an integer, got a number"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "secret": 2}]}]})",
         "test scene: object A, component Fielded, field secret: is private and cannot be set by content"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "other": {"ref": "Gone"}}]}]})",
         "test scene: object A, component Fielded, field other: missing reference \"Gone\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "other": {"ref": "B/C"}}]},
                         {"name": "B", "children": [{"name": "C"}, {"name": "C"}]}]})",
         "test scene: object A, component Fielded, field other: reference \"B/C\" is ambiguous: duplicate sibling names"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "other": {"ref": "B"}}]},
                         {"name": "B"}, {"name": "B"}]})",
         "test scene: object A, component Fielded, field other: reference \"B\" is ambiguous: duplicate sibling names"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "peer": {"ref": "B"}}]}, {"name": "B"}]})",
         "test scene: object A, component Fielded, field peer: object B has no component Fielded"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "where": [1, 2]}]}]})",
         "test scene: object A, component Fielded, field where: expected [x, y, z], got an array"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "many": [{"ref": "A"}, 3]}]}]})",
         "test scene: object A, component Fielded, field many[1]: expected {\"ref\": \"Path/To/Object\"}, got a number"},
        {R"({"objects": [{"name": "A", "colour": 1}]})", "test scene: object A: unknown key \"colour\""},
        {R"({"objects": [{"tag": "x"}]})", "test scene: object /?: every object needs a non-empty name"},
        {R"({"objects": [{"name": "A", "position": [0, "1", 0]}]})", "test scene: object A: position must be [x, y, z]"},
        {R"({"objects": {}})", "test scene: a scene file must be an object with an \"objects\" array"},
        {R"([1, 2])", "test scene: a scene file must be an object with an \"objects\" array"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Fielded", "tint": {"texture": 3}}]}]})",
         "test scene: object A, component Fielded, field tint: expected [r, g, b(, a)], got an object"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Fielded", "on": 1}]}]}]})",
         "test scene: object A/B, component Fielded, field on: expected a boolean, got a number"},
        {R"({"objects": [{"template": "NoSuchTemplate"}]})",
         "test scene: object NoSuchTemplate: unknown template \"NoSuchTemplate\""},
    };
    for (const auto& c : cases) {
        // Each case gets an empty world, so the zero object count below speaks for this scene
        // alone.
        TestWorld t = make();
        EXPECT_EQ(t.try_load(c.scene), c.message) << c.scene;
        EXPECT_EQ(t->object_count(), 0u) << "nothing of a refused scene is left behind";
    }
}

TEST(ContentLoader, InvalidJsonNamesTheByte) {
    TestWorld t = make();
    std::string err = t.try_load("{\"objects\": [}");
    // Bytes are counted from 1: the opening bracket is byte 13 and the brace that should not
    // follow it is byte 14. Only the start is compared, since further detail may follow.
    EXPECT_EQ(err.rfind("test scene: invalid JSON at byte 14", 0), 0u) << err;
}

TEST(ContentLoader, GarbageNeverCrashes) {
    // A crude corpus of mangled scenes: every cut of a good one (never valid JSON) is
    // refused; byte flips are refused or load. A refusal is one line naming the file and
    // leaves nothing of the file behind.
    std::string good = R"({"objects": [{"name": "A", "tag": "t", "components": [{"type": "Fielded",
        "count": 2, "many": [{"ref": "A"}], "other": {"ref": "A"}}], "children": [{"name": "B"}]}]})";
    // Shared by both kinds of damage. The good scene itself contains a line break, so a message
    // that repeated the input as it stands could fail the one-line check.
    auto expect_clean_refusal = [](TestWorld& t, const std::string& err, const std::string& text) {
        EXPECT_NE(err.find("test scene"), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), std::string::npos) << err;
        EXPECT_EQ(t->object_count(), 0u) << text;
    };
    for (size_t n = 0; n < good.size(); n += 3) {
        SCOPED_TRACE(n);
        // The first round has n = 0, so the empty text is covered as well.
        TestWorld cut = make();
        std::string err = cut.try_load(good.substr(0, n));
        EXPECT_FALSE(err.empty()) << good.substr(0, n);
        expect_clean_refusal(cut, err, good.substr(0, n));

        TestWorld flip = make();
        std::string flipped = good;
        // The byte changes in either case: a quote becomes a 1 and anything else becomes a quote.
        // At n = 3 the key "objects" turns into "o" followed by stray letters.
        flipped[n] = flipped[n] == '"' ? '1' : '"';
        err = flip.try_load(flipped);
        // A flip that still loads is not looked at further; it is enough that the loader came
        // back.
        if (!err.empty()) expect_clean_refusal(flip, err, flipped);
    }
}

TEST(ContentLoader, SceneOrderEntriesArePlainFileNames) {
    std::string dir = dg::test::temp_dir("content");
    std::filesystem::create_directories(dir + "/scenes");
    std::ofstream(dir + "/scenes/order.json") << R"({"scenes": ["../../etc/passwd"]})";
    std::vector<std::string> files;
    std::string err;
    EXPECT_FALSE(read_scene_order(dir, files, err));
    // The refusal is about the form of the entry, not about a file that could not be found.
    EXPECT_NE(err.find("must be a plain file name"), std::string::npos) << err;
}

TEST(ContentLoader, EveryShippedSceneLoads) {
    std::vector<std::string> files;
    std::string err;
    ASSERT_TRUE(read_scene_order(dg::test::content_dir(), files, err)) << err;
    // Keeps the loop below from passing on an empty or nearly empty list.
    ASSERT_GE(files.size(), 3u);
    for (size_t i = 0; i < files.size(); ++i) {
        TestWorld t;
        std::string e;
        // Scenes are loaded by their index in the order file, so files[i] is the name that belongs
        // to the message.
        EXPECT_TRUE(t->load_scene_now(int(i), e)) << files[i] << ": " << e;
        // Runs the scene on for a while, so that a fault that shows up after loading is caught
        // too.
        t.step(10);
    }
}

TEST(ContentLoader, ABrokenTemplateNamesItsOwnFault) {
    std::string dir = dg::test::temp_dir("content");
    std::filesystem::create_directories(dir + "/scenes");
    std::filesystem::create_directories(dir + "/templates");
    std::ofstream(dir + "/scenes/order.json") << R"({"scenes": ["s.json"]})";
    std::ofstream(dir + "/templates/Bad.json") << R"({"name": "Bad", "components": [{"type": "Nope"}]})";
    TestWorld t;
    std::string err;
    // Installing succeeds although the folder holds a broken template and lists a scene file that
    // was not written. The template's fault comes out when a scene uses it.
    ASSERT_TRUE(install_content(t.world(), dir, err)) << err;
    // The outer part of the line says where the template was used, under the name B1 given there.
    // The part in brackets is the template file's own error with its path, so both places can be
    // found.
    EXPECT_EQ(t.try_load(R"({"objects": [{"template": "Bad", "name": "B1"}]})"),
              "test scene: object B1: unknown template \"Bad\" (" + dir +
                  "/templates/Bad.json: object Bad: unknown component type \"Nope\")");
    // Asks again after the failure: the first attempt must not have left an entry that a second
    // request would find.
    EXPECT_FALSE(t->template_ref("Bad")) << "a refused template is not kept half-built";
}
