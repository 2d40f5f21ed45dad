// The replay file, the input seam it records at, and the last-minute ring that resumes at a
// scene load.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "platform/anim/anim.h"
#include "platform/anim/renderers.h"
#include "platform/replay/append_file.h"
#include "platform/replay/number_text.h"
#include "platform/replay/player.h"
#include "platform/replay/recorder.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/state.h"
#include "support/test_world.h"

namespace dg {
namespace {

using K = InputOp::Kind;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// A small replay with every kind of line, as the recorder writes them.
std::string sample_text() {
    ReplayHeader h;
    h.version = "test";
    h.seed = 77;
    h.scene = 2;
    h.level = 3;
    h.platform = Platform::Mobile;
    h.width = 640;
    h.height = 360;
    h.fps = true;
    h.content = "my content";
    h.prefs = {{"bestScore", 40}, {"name", std::string("a \"quoted\"\nname")}};
    std::string t = format_header(h);
    append_hash(t, 0, 0x0123456789abcdefull);
    const InputOp ops[] = {
        {K::Mouse, {}, 0, false, 10.5f, 20.25f},
        {K::Axis, "Mouse X", 0, false, -0.1f, 0},
        {K::Button, {}, 1, true},
        {K::Key, "left shift", 0, true},
        {K::TouchBegin, {}, 3, false, 1, 2},
        {K::TouchMove, {}, 3, false, 1.5f, 2.5f},
        {K::TouchEnd, {}, 3, false, 3, 4},
        {K::Accel, {}, 0, false, 0.1f, 0.2f, -0.9f},
    };
    for (const auto& op : ops) append_op(t, op);
    t += "focus off\nscreen 800 600\n";
    append_frame_end(t, 1, 0.0166f);
    t += "idle\n";
    append_op(t, {K::Key, "left shift", 0, false});
    append_frame_end(t, 2, 1.0f / 3.0f);
    t += "state \"A/B\" \"GameManager.kilenemy\" \"3\" \"position\" \"1 2 3\"\n";
    t += "new \"C #4\" 00000000000000ff 00000001 fffffffe\n";
    t += "gone \"D\"\n";
    append_hash(t, 2, 42);
    t += "end 2\n";
    return t;
}

TEST(ReplayFile, EveryLineReadsBackAsWritten) {
    Replay r;
    std::string err;
    ASSERT_TRUE(parse_replay(sample_text(), "sample", r, err)) << err;
    const ReplayHeader& h = r.header;
    EXPECT_EQ(h.version, "test");
    EXPECT_EQ(h.seed, 77u);
    EXPECT_EQ(h.level, 3);
    EXPECT_EQ(h.platform, Platform::Mobile);
    EXPECT_EQ(h.width, 640);
    EXPECT_TRUE(h.fps);
    EXPECT_EQ(h.content, "my content");
    EXPECT_EQ(std::get<int>(h.prefs.at("bestScore")), 40);
    EXPECT_EQ(std::get<std::string>(h.prefs.at("name")), "a \"quoted\"\nname");
    EXPECT_FALSE(h.resume.present);
    ASSERT_TRUE(r.has_start_check);
    EXPECT_EQ(r.start_check.hash, 0x0123456789abcdefull);
    ASSERT_EQ(r.frames.size(), 3u);

    const ReplayFrame& f = r.frames[0];
    ASSERT_EQ(f.ops.size(), 8u);
    EXPECT_EQ(f.ops[0].kind, K::Mouse);
    EXPECT_EQ(f.ops[0].x, 10.5f);
    EXPECT_EQ(f.ops[1].name, "Mouse X");
    EXPECT_EQ(f.ops[1].x, -0.1f) << "floats come back bit for bit";
    EXPECT_TRUE(f.ops[2].down);
    EXPECT_EQ(f.ops[2].id, 1);
    EXPECT_EQ(f.ops[3].name, "left shift");
    EXPECT_EQ(f.ops[5].kind, K::TouchMove);
    EXPECT_EQ(f.ops[6].kind, K::TouchEnd);
    EXPECT_EQ(f.ops[7].z, -0.9f);
    EXPECT_EQ(f.focus, 0);
    EXPECT_EQ(f.screen_w, 800);
    EXPECT_EQ(f.dt, 0.0166f);
    EXPECT_EQ(f.number, 1u);
    EXPECT_FALSE(r.frames[1].stepped);
    EXPECT_EQ(r.frames[2].dt, 1.0f / 3.0f);

    const ReplayFrame& last = r.frames[2];
    ASSERT_TRUE(last.has_check);
    EXPECT_EQ(last.check.hash, 42u);
    ASSERT_EQ(last.check.deltas.size(), 3u);
    EXPECT_EQ(last.check.deltas[0].fields.size(), 2u);
    EXPECT_EQ(last.check.deltas[0].fields[1].second, "1 2 3");
    EXPECT_EQ(last.check.deltas[1].kind, StateDelta::Kind::New);
    EXPECT_EQ(last.check.deltas[1].values, (std::vector<uint32_t>{1, 0xfffffffe}));
    EXPECT_EQ(last.check.deltas[2].kind, StateDelta::Kind::Gone);
    EXPECT_TRUE(r.complete);
}

// Floats are written as the fewest "%g" digits that read back to the same bits. The native
// build takes them from the library in one step; the web build searches digit counts with
// printf. Both must give the same text, and it must read back exactly.
TEST(ReplayFile, FloatTextIsTheShortestGeneralFormOnEveryBuild) {
    auto searched = [](float f) {
        char buf[32];
        for (int digits = 1; digits <= 9; ++digits) {
            std::snprintf(buf, sizeof buf, "%.*g", digits, double(f));
            if (std::strtof(buf, nullptr) == f) break;
        }
        return std::string(buf);
    };
    std::vector<float> cases = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 100.0f, 123.5f, 1e20f, 1e-5f, 1e-4f,
                                0.0001234f, 123456.0f, 1234567.0f, 16777216.0f, 3.4028235e38f,
                                1.17549435e-38f, 1e-45f, 1.0f / 60.0f, 0.016666668f};
    for (uint32_t bits = 0x00000001u; bits < 0x7f800000u; bits += 40009u) {  // a sweep of magnitudes
        float f;
        std::memcpy(&f, &bits, 4);
        cases.push_back(f);
        cases.push_back(-f);
    }
    for (float f : cases) {
        std::string text;
        append_float(text, f);
        ASSERT_EQ(text, searched(f)) << "bits " << std::hex << std::bit_cast<uint32_t>(f);
        float back = 0;
        ASSERT_TRUE(parse_number(text, back)) << text;
        ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(f)) << text;
    }
}

TEST(ReplayFile, ResumePointReadsBack) {
    ReplayHeader h;
    h.resume.present = true;
    h.resume.scene = 2;
    h.resume.clock = {12.5, 13.25, 0.0125, 799, 0.5f};
    h.resume.random = "1 2 3";
    h.resume.statics = {{"GameManager.MAX_HEALTH", "899.5"}};
    h.held = {{K::Key, "space", 0, true}, {K::Mouse, {}, 0, false, 3, 4}};
    std::string t = format_header(h);
    append_frame_end(t, 800, 0.02f);
    Replay r;
    std::string err;
    ASSERT_TRUE(parse_replay(t, "resume", r, err)) << err;
    const ReplayResume& rs = r.header.resume;
    EXPECT_TRUE(rs.present);
    EXPECT_EQ(rs.clock.clock, 12.5);
    EXPECT_EQ(rs.clock.fixed_accum, 0.0125);
    EXPECT_EQ(rs.clock.frame, 799u);
    EXPECT_EQ(rs.clock.time_scale, 0.5f);
    EXPECT_EQ(rs.random, "1 2 3");
    EXPECT_EQ(rs.statics.at(0).second, "899.5");
    ASSERT_EQ(r.header.held.size(), 2u);
    EXPECT_EQ(r.header.held[0].name, "space");
    ASSERT_EQ(r.frames.size(), 1u) << "numbering goes on from the resumed frame";
    EXPECT_FALSE(r.complete);
}

TEST(ReplayFile, CutAnywhereKeepsTheWholeFramesBeforeTheCut) {
    const std::string full = sample_text();
    const size_t header_end = full.find("begin\n") + 6;
    for (size_t cut = 0; cut < full.size(); ++cut) {
        Replay r;
        std::string err;
        bool ok = parse_replay(full.substr(0, cut), "cut", r, err);
        if (cut < header_end) {
            EXPECT_FALSE(ok) << "cut at " << cut << " is inside the header";
            continue;
        }
        ASSERT_TRUE(ok) << "cut at " << cut << ": " << err;
        // Whole frames are those whose closing line (with its newline) lies before the cut.
        size_t closed = 0;
        for (size_t p = full.find('\n', header_end); p != std::string::npos && p < cut;
             p = full.find('\n', p + 1)) {
            size_t start = full.rfind('\n', p - 1) + 1;
            std::string line = full.substr(start, p - start);
            closed += line.rfind("frame ", 0) == 0 || line == "idle";
        }
        EXPECT_EQ(r.frames.size(), closed) << "cut at " << cut;
        EXPECT_FALSE(r.complete);
        if (r.frames.size() == 3) {
            EXPECT_EQ(r.frames[2].has_check, full.substr(0, cut).find("hash 2 ") != std::string::npos &&
                                                 full.find('\n', full.find("hash 2 ")) < cut)
                << "a check counts only with its hash line";
        }
    }
}

// What a kill leaves is what is on disk while the file is open: the frames so far and zero
// bytes after them, past a stretch's end too; that reads as a replay cut off after its last
// frame. Closing cuts the zeros.
TEST(ReplayFile, AppendedFramesAreOnDiskAtEveryMomentAndReadAsCutOff) {
    std::string path = test::temp_dir("append") + "/a.replay";
    AppendFile f;
    std::string err;
    ASSERT_TRUE(f.open(path, err)) << err;
    EXPECT_TRUE(f.mapped()) << "a regular file is written through its mapping";
    std::string text = format_header(ReplayHeader{});
    ASSERT_TRUE(f.append(text.data(), text.size(), err)) << err;
    std::string frame;
    for (uint64_t n = 1; text.size() < (600u << 10); ++n) {  // past the first stretches
        frame.clear();
        append_op(frame, {K::Axis, "Mouse X", 0, false, float(n) * 0.25f, 0});
        append_frame_end(frame, n, 1.0f / 60.0f);
        ASSERT_TRUE(f.append(frame.data(), frame.size(), err)) << err;
        text += frame;
    }
    std::string disk = slurp(path);
    ASSERT_GE(disk.size(), text.size());
    EXPECT_EQ(disk.substr(0, text.size()), text);
    EXPECT_EQ(disk.find_first_not_of('\0', text.size()), std::string::npos) << "zeros after the text";
    Replay r;
    ASSERT_TRUE(parse_replay(disk, "killed", r, err)) << err;
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.frames.back().number, r.frames.size()) << "every frame appended is there";
    std::string back;
    ASSERT_TRUE(f.text(back, err)) << err;
    EXPECT_EQ(back, text);
    f.close();
    EXPECT_EQ(slurp(path), text);
}

TEST(ReplayInput, EveryWriteIsSeenAndReplaysToTheSameState) {
    struct Log : InputObserver {
        std::vector<InputOp> ops;
        void on_input(const InputOp& op) override { ops.push_back(op); }
    } log;
    InputState live;
    live.set_observer(&log);
    live.set_mouse_position({5, 6});
    live.add_axis("Mouse ScrollWheel", 0.1f);
    live.set_mouse_button(MouseButton::Right, true);
    live.set_key("q", true);
    live.set_key("q", false);  // pressed and released inside one frame
    live.touch_begin(0, {1, 1});
    live.touch_move(0, {2, 3});
    live.set_acceleration({0, -1, 0});
    ASSERT_EQ(log.ops.size(), 8u);

    InputState again;
    for (const auto& op : log.ops) again.apply_op(op);
    EXPECT_EQ(again.mouse_position().x, 5);
    EXPECT_EQ(again.axis("Mouse ScrollWheel"), 0.1f);
    EXPECT_TRUE(again.mouse_button_down(MouseButton::Right));
    EXPECT_TRUE(again.key_down("q"));
    EXPECT_TRUE(again.key_up("q"));
    EXPECT_FALSE(again.key("q"));
    ASSERT_EQ(again.touch_count(), 1);
    EXPECT_EQ(again.touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(again.touch(0).delta_position.y, 2);
    EXPECT_EQ(again.acceleration().y, -1);
}

// The recorder takes hashes only and names and text afterwards for the fields that changed;
// playback takes everything. Both must give the same hashes, names and values, slice by
// slice and all at once, while the level changes.
TEST(ReplayState, HashesOnlyAndDescribedFieldsMatchTheFullState) {
    test::TestWorld world;
    world.load_scene(2);
    StateSnapshot quick(StateDetail::Hashes), full(StateDetail::Text);
    std::vector<uint32_t> all, some, sparse, own = {2};  // own: the position alone
    size_t objects = 0;
    auto same = [&](uint32_t s) {
        std::span<StateObject> qs = quick.slice(s);
        std::span<const StateObject> fs = full.slice(s);
        ASSERT_EQ(qs.size(), fs.size());
        objects += fs.size();
        for (size_t k = 0; k < fs.size(); ++k) {
            StateObject& q = qs[k];
            const StateObject& f = fs[k];
            ASSERT_EQ(f.serial % kStateSlices, s) << f.key;
            if (k > 0) ASSERT_LT(fs[k - 1].serial, f.serial) << "in number order";
            ASSERT_EQ(q.names, f.names) << f.key;
            ASSERT_EQ(q.hash, f.hash) << f.key;
            ASSERT_EQ(q.count, f.count) << f.key;
            // Every field, every third one and a sparse few (names inside arrays count their
            // elements even when skipped; arrays holding none of them are passed over).
            all.clear();
            some.clear();
            sparse.clear();
            for (uint32_t j = 0; j < f.count; ++j) {
                all.push_back(j);
                if (j % 3 == 1) some.push_back(j);
                if (j % 97 == 60 || j + 1 == f.count) sparse.push_back(j);
            }
            for (const auto* which : {&own, &sparse, &some, &all}) {
                quick.describe(world.world(), q, *which);
                ASSERT_EQ(q.key, f.key);
                ASSERT_EQ(q.names, f.names) << f.key << ": components passed over whole";
                for (uint32_t j : *which) {
                    ASSERT_EQ(q.fields[j].name, f.fields[j].name) << f.key;
                    ASSERT_EQ(q.fields[j].value, f.fields[j].value) << f.key << " " << f.fields[j].name;
                }
            }
            ASSERT_EQ(q.hash, f.hash) << "describing keeps the hashes";
        }
    };
    quick.take_all(world.world());
    full.take_all(world.world());
    for (uint32_t s = 0; s < kStateSlices; ++s) same(s);
    ASSERT_GT(objects, 100u);
    ASSERT_EQ(quick.check(world.world()), full.check(world.world()));
    for (int frame = 1; frame <= 4 * 60; ++frame) {
        world->step(1.0f / 60.0f);
        quick.take_slice(world.world(), uint64_t(frame));
        full.take_slice(world.world(), uint64_t(frame));
        same(uint32_t(frame) % kStateSlices);
        if (frame % 60 == 0) ASSERT_EQ(quick.check(world.world()), full.check(world.world())) << frame;
    }
    for (int p = 0; p < StateSnapshot::kPseudo; ++p) ASSERT_EQ(quick.pseudo(p).hash, full.pseudo(p).hash);
}

// The recorder keeps an Animation's clip hashes from one take to the next; a clip replaced
// or added through the component is hashed again, so its hashes stay those of a full visit.
TEST(ReplayState, KeptClipHashesFollowAClipReplacedOrAdded) {
    test::TestWorld world;
    world.load_scene(2);
    Animation* anim = nullptr;
    const Scene& scene = world->scene();
    for (uint32_t n = 0; n < scene.serial_count() && !anim; ++n)
        if (SceneObject* o = scene.object_by_serial(n))
            if (auto* a = o->get_component<Animation>(); a && !a->clips.empty() && !a->clips[0].tracks.empty())
                anim = a;
    ASSERT_NE(anim, nullptr) << "the level has an animated object";
    const uint32_t serial = anim->object().serial(), s = serial % kStateSlices;
    StateSnapshot quick(StateDetail::Hashes), full(StateDetail::Text);
    auto hashes = [&](StateSnapshot& snap) {
        for (const StateObject& o : snap.slice(s))
            if (o.serial == serial) return std::make_pair(o.hash, o.count);
        return std::make_pair(uint64_t(0), size_t(0));
    };
    auto take = [&] {
        quick.take_slice(world.world(), s);
        full.take_slice(world.world(), s);
        EXPECT_EQ(hashes(quick), hashes(full));
        return hashes(full).first;
    };
    take();
    uint64_t before = take();  // the second take keeps the clips' hashes
    ClipDef moved = anim->clips[0];
    ClipTrack& t = moved.tracks[0];
    Vec3Key key;
    key.time = 9;
    key.value = {1, 2, 3};
    (t.position.empty() ? t.rotation : t.position).push_back(key);
    anim->add_clip(moved);  // replaces the clip of that name
    uint64_t replaced = take();
    EXPECT_NE(replaced, before);
    ClipDef extra;
    extra.name = "Extra";
    anim->add_clip(extra);
    EXPECT_NE(take(), replaced);
    take();
}

/// A component whose field list shows values that are not its own members: an enum (read
/// through a copy) and a number kept elsewhere.
class ShownElsewhere final : public Component {
    DG_COMPONENT(ShownElsewhere, "ShownElsewhere")
public:
    enum class Mode { Calm, Alert };
    float speed = 1;
    Mode mode = Mode::Calm;
    const int* source = nullptr;
    void fields(FieldVisitor& v) override {
        DG_FIELD(v, speed);
        DG_FIELD(v, mode);
        int shown = source ? *source : 0;
        v.field("shown", shown, kPrivate);
    }
};

// The recorder passes over objects whose members are as they were at the last take; every
// write to what a field is made from must still change the object's hash, in step with a
// full visit.
TEST(ReplayState, EveryWriteBetweenTakesIsSeen) {
    test::TestWorld world;
    world.load_scene(2);
    const auto& textures = world->resources().textures();
    ASSERT_GE(textures.size(), 2u);
    const Texture* tex[2] = {textures.begin()->second.get(),
                             std::next(textures.begin())->second.get()};
    ObjectRef prop = world->create_object("Crate"), shed = world->create_object("Shed");
    auto* mesh = prop->add_component<MeshRenderer>();
    int elsewhere = 0;
    auto* shown = shed->add_component<ShownElsewhere>();
    shown->source = &elsewhere;
    const struct {
        const char* what;
        SceneObject* obj;
        std::function<void()> write;
    } writes[] = {
        {"colour", prop.get(), [&] { mesh->color.g = 0.5f; }},
        {"mesh name in place", prop.get(), [&] { mesh->mesh[0] = 'F'; }},
        {"mesh name", prop.get(), [&] { mesh->mesh = "Sphere, longer than a short string"; }},
        {"long name in place", prop.get(), [&] { mesh->mesh[3] = 'i'; }},
        {"texture", prop.get(), [&] { mesh->texture.tex = tex[0]; }},
        {"other texture", prop.get(), [&] { mesh->texture.tex = tex[1]; }},
        {"no texture", prop.get(), [&] { mesh->texture.tex = nullptr; }},
        {"flag", prop.get(), [&] { mesh->lit = !mesh->lit; }},
        {"layer", prop.get(), [&] { mesh->layer = 3; }},
        {"last member", prop.get(), [&] { mesh->rim = true; }},
        {"enabled", prop.get(), [&] { mesh->set_enabled(false); }},
        {"tag", prop.get(), [&] { prop->set_tag("Enemy"); }},
        {"active", prop.get(), [&] { prop->set_active(false); }},
        {"sign of a zero", prop.get(),
         [&] { prop->transform().set_local_position({-0.0f, 0, 0}); }},
        {"rotation", prop.get(), [&] { prop->transform().set_local_rotation({0, 0.6f, 0, 0.8f}); }},
        {"name", prop.get(), [&] { prop->set_name("Crate2"); }},
        {"parent", prop.get(), [&] { prop->transform().set_parent(shed, false); }},
        {"component added", prop.get(), [&] { prop->add_component<ShownElsewhere>(); }},
        {"member", shed.get(), [&] { shown->speed = 2; }},
        {"enum", shed.get(), [&] { shown->mode = ShownElsewhere::Mode::Alert; }},
        {"value kept elsewhere", shed.get(), [&] { elsewhere = 7; }},
    };
    StateSnapshot quick(StateDetail::Hashes), full(StateDetail::Text);
    auto take = [&](const SceneObject& obj) {
        const uint32_t s = obj.serial() % kStateSlices;
        quick.take_slice(world.world(), s);
        full.take_slice(world.world(), s);
        uint64_t q = 0, f = 1;
        for (const StateObject& o : quick.slice(s)) q = o.serial == obj.serial() ? o.hash : q;
        for (const StateObject& o : full.slice(s)) f = o.serial == obj.serial() ? o.hash : f;
        EXPECT_EQ(q, f) << "the same hash as a full visit";
        return q;
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        take(*w.obj);
        const uint64_t before = take(*w.obj);  // nothing written: passed over
        w.write();
        EXPECT_NE(take(*w.obj), before);
    }
}

// A recording takes nothing before its first frame: its first check lists every object as
// new, and playback compares against that, so a change within the first second is named by
// object and field like any later one.
TEST(ReplayState, FirstCheckNamesTheFieldWithoutAStartHash) {
    std::string path = test::temp_dir("first") + "/level.replay";
    {
        test::TestWorld a;
        a.load_scene(2);
        ReplayRecorder rec;
        RecorderConfig rc;
        rc.path = path;
        std::string err;
        ASSERT_TRUE(rec.start(a.world(), ReplayHeader{}, rc, err)) << err;
        for (int i = 0; i < 130; ++i) {
            a->begin_input_frame();
            rec.before_step(a.world());
            a->step(1.0f / 60.0f);
            rec.after_step(a.world(), 1.0f / 60.0f);
        }
        rec.finish();
    }
    Replay r;
    std::string err;
    ASSERT_TRUE(parse_replay(slurp(path), "level", r, err)) << err;
    EXPECT_FALSE(r.has_start_check);
    ASSERT_TRUE(r.frames[59].has_check);
    EXPECT_GT(r.frames[59].check.deltas.size(), 100u) << "every object of the level as new";

    // Played back twice: untouched it meets both checks; with one object stretched at frame
    // 30 the first check names it.
    for (bool nudge : {false, true}) {
        test::TestWorld b;
        b.load_scene(2);
        ReplayPlayer p;
        p.use(r, "level");
        std::string line;
        ASSERT_TRUE(p.begin(b.world(), line)) << line;
        bool ok = true;
        for (const ReplayFrame* f = p.next(b.world()); f && ok; f = p.next(b.world())) {
            b->step(f->dt);
            if (nudge && f->number == 30) {
                ObjectRef heli = b->find("Helicopter");
                ASSERT_TRUE(heli);
                heli->transform().set_local_scale({1, 2, 1});
            }
            ok = p.check(b.world(), *f, line);
            b->begin_input_frame();
        }
        if (!nudge) {
            EXPECT_TRUE(ok) << line;
            continue;
        }
        EXPECT_FALSE(ok);
        // (The first object by number that differs: the stretch moves what the gun aims at.)
        EXPECT_TRUE(std::regex_search(line, std::regex("desync at frame 60: object \"[^\"]+ #\\d+\", "
                                                       "field \\S+ is .+ here, another value in the recording")))
            << line;
    }
}

/// A session in the content's menu and level driven through a recorder with a short ring.
struct RingSession {
    test::TestWorld world;
    ReplayRecorder recorder;
    int frames = 0;

    explicit RingSession(RecorderConfig rc) {
        world.load_scene(1);
        ReplayHeader h;
        h.scene = 1;
        std::string err;
        EXPECT_TRUE(recorder.start(world.world(), h, rc, err)) << err;
    }
    void run(int n) {
        for (int i = 0; i < n; ++i, ++frames) {
            World& w = world.world();
            w.begin_input_frame();
            // Sweep the pointer and press keys now and then, so the held input matters.
            w.input().set_mouse_position({float(300 + (frames * 7) % 400), float(200 + frames % 90)});
            w.input().add_axis("Mouse X", frames % 3 == 0 ? 0.4f : -0.1f);
            if (frames % 50 == 0) w.input().set_key("r", true);
            if (frames % 50 == 20) w.input().set_key("r", false);
            recorder.before_step(w);
            w.step(1.0f / 60.0f);
            recorder.after_step(w, 1.0f / 60.0f);
        }
    }
};

TEST(ReplayRing, SavesFromTheLatestSceneLoadAMinuteBackAndPlaysBackExactly) {
    RecorderConfig rc;
    rc.ring = true;
    rc.ring_seconds = 1.0;  // stands for the window's minute
    RingSession s(rc);
    s.run(90);
    s.world->load_scene(2);  // loaded by frame 91
    s.run(100);
    s.world->load_scene(2);  // loaded by frame 191
    s.run(30);               // frame 220: the second load is only half a second back

    std::string dir = test::temp_dir("ring");
    std::string err;
    ASSERT_TRUE(s.recorder.save_recent(dir + "/a.replay", err)) << err;
    Replay r;
    ASSERT_TRUE(parse_replay(slurp(dir + "/a.replay"), "a", r, err)) << err;
    EXPECT_EQ(r.header.resume.clock.frame, 90u) << "starts at the first load";
    EXPECT_TRUE(r.complete);

    s.run(100);  // frame 320: now the second load is far enough back
    ASSERT_TRUE(s.recorder.save_recent(dir + "/b.replay", err)) << err;
    ASSERT_TRUE(parse_replay(slurp(dir + "/b.replay"), "b", r, err)) << err;
    ASSERT_TRUE(r.header.resume.present);
    EXPECT_EQ(r.header.resume.clock.frame, 190u);
    EXPECT_EQ(r.header.resume.scene, 2);
    EXPECT_FALSE(r.header.held.empty()) << "the pointer at least is held";

    // A fresh world plays it from the load on and meets every recorded hash (frames 240
    // and 300), so the resumed state was complete.
    test::TestWorld b;
    for (const auto& [k, v] : r.header.prefs) {
        if (std::holds_alternative<int>(v)) b->prefs().set_int(k, std::get<int>(v));
        else b->prefs().set_string(k, std::get<std::string>(v));
    }
    ReplayPlayer p;
    p.use(r, "b");
    std::string line;
    ASSERT_TRUE(p.begin(b.world(), line)) << line;
    int checks = 0;
    while (const ReplayFrame* f = p.next(b.world())) {
        if (!f->stepped) continue;
        b->step(f->dt);
        checks += f->has_check;
        ASSERT_TRUE(p.check(b.world(), *f, line)) << line;
        b->begin_input_frame();
    }
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(b->frame_count(), s.world->frame_count());
    EXPECT_EQ(b->time_precise(), s.world->time_precise());
}

TEST(ReplayRing, StaysWithinItsBoundAndSaysWhyWhenItHadToLetGo) {
    RecorderConfig rc;
    rc.ring = true;
    rc.ring_bytes = 20000;  // a few hundred frames of this session
    RingSession s(rc);
    s.run(600);
    std::string dir = test::temp_dir("bound");
    std::string err;
    EXPECT_FALSE(s.recorder.save_recent(dir + "/x.replay", err));
    EXPECT_NE(err.find("after the next scene load"), std::string::npos) << err;
    s.world->load_scene(1);
    s.run(10);
    EXPECT_TRUE(s.recorder.save_recent(dir + "/y.replay", err)) << err;
    EXPECT_LE(std::filesystem::file_size(dir + "/y.replay"), 20000u + 100u);
}

}  // namespace
}  // namespace dg
