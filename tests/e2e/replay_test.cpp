// Recording a session and playing it back through the real binary: same decisions, same
// end; edited, cut and broken replays are told apart with one clear line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "support/test_world.h"

namespace {

using dg::test::BinaryRun;
using dg::test::run_binary;

// Records one autopilot win, then feeds the file back to the binary whole, edited, cut short or
// with another version, and compares exit code, error output and report with the recording.
// Handwritten replays cover the malformed input. The helpers here turn a replay into text or lines
// and back, so that a test can alter its own copy and leave the shared recording as it was. In the
// text, a frame's input lines stand before the "frame N" line that closes it.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string l; std::getline(ss, l);) out.push_back(l);
    return out;
}

// Ends every line with a newline, including the last, so it undoes lines_of for text that ends in
// one.
std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

/// One autopilot win of level 1, recorded headless once per test process.
struct Recorded {
    std::string path;
    BinaryRun run;
};
// The first call makes the recording while the static is initialised; later calls in the same
// process return the same object. Callers must not write to rec.path, since other tests may still
// replay it.
const Recorded& autopilot_win() {
    static Recorded r = [] {
        Recorded rec;
        // One per process: CTest runs each test in a process of its own, several at once.
        std::string dir = std::filesystem::temp_directory_path().string() +
                          "/dg-tests/replay-win-" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        // Being static, it keeps the folder until the process exits, so the path stays valid for
        // all tests in it. The error_code overload keeps a failed removal from throwing out of the
        // destructor.
        static struct RemovedAtExit {
            std::string dir;
            ~RemovedAtExit() {
                std::error_code ec;
                std::filesystem::remove_all(dir, ec);
            }
        } removed{dir};
        rec.path = dir + "/win.replay";
        rec.run = run_binary({"--headless", "--scene", "2", "--level", "1", "--seed", "11",
                              "--autopilot", "--record", rec.path});
        return rec;
    }();
    return r;
}

}  // namespace

TEST(Replay, AutopilotWinReplaysHeadlessToTheSameWinAtTheSameFrame) {
    const Recorded& rec = autopilot_win();
    // A failed or lost recording would make the comparisons below meaningless, so the test stops
    // here.
    ASSERT_EQ(rec.run.exit_code, 0) << rec.run.err;
    ASSERT_TRUE(rec.run.report.is_object());
    ASSERT_EQ(rec.run.report["statics"]["GameInner.gamewin"], true);

    BinaryRun play = run_binary({"--headless", "--replay", rec.path});
    ASSERT_EQ(play.exit_code, 0) << play.err;
    EXPECT_EQ(play.err, "") << "no desync, no cut-off, same version";
    // The values are compared exactly, without a tolerance: a replay has to reach the same state,
    // not a similar one.
    EXPECT_EQ(play.report["frames"], rec.run.report["frames"]);
    EXPECT_EQ(play.report["game_clock"], rec.run.report["game_clock"]);
    EXPECT_EQ(play.report["statics"], rec.run.report["statics"]);
    EXPECT_EQ(play.report["prefs"], rec.run.report["prefs"]);
}

TEST(Replay, NeverWritesThePlayersPreferences) {
    const Recorded& rec = autopilot_win();
    std::string home = dg::test::temp_dir("home");
    // HOME points to an empty folder and XDG_DATA_HOME is set but empty, which the XDG convention
    // treats as unset, so the default data folder would be the .local/share checked below. No
    // --prefs-dir is given, as that would hide a write to the default place.
    std::string cmd = "env HOME='" + home + "' XDG_DATA_HOME= '" + std::string(DG_BINARY) +
                      "' --headless --replay '" + rec.path + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(home + "/.local/share/doorgunner"))
        << "the replay wrote into the player's data folder";
}

TEST(Replay, InputMovedByOneFrameIsCaughtAtTheNextCheck) {
    const Recorded& rec = autopilot_win();
    std::vector<std::string> lines = lines_of(slurp(rec.path));
    // Move one aiming movement after the briefing one frame later.
    size_t op = 0;
    for (size_t i = 0; i < lines.size() && !op; ++i)
        if (lines[i].rfind("frame 1000 ", 0) == 0) op = i;
    ASSERT_GT(op, 0u);
    // Accepts an axis line only if its last word is neither 0 nor -0, so that the line moved is a
    // real movement.
    auto moves = [](const std::string& l) {
        return l.rfind("axis ", 0) == 0 && l.substr(l.rfind(' ')) != " 0" &&
               l.substr(l.rfind(' ')) != " -0";
    };
    while (op < lines.size() && !moves(lines[op])) ++op;
    ASSERT_LT(op, lines.size());
    std::string moved = lines[op];
    lines.erase(lines.begin() + std::ptrdiff_t(op));
    // The search runs on the list after the erase, so close is already the index of the closing
    // line in the shortened list and close + 1 lies just behind it.
    size_t close = op;
    while (lines[close].rfind("frame ", 0) != 0) ++close;
    // Skips the six characters of "frame "; stoi stops at the blank after the number.
    int edited_frame = std::stoi(lines[close].substr(6));
    lines.insert(lines.begin() + std::ptrdiff_t(close + 1), moved);  // into the next frame
    std::string dir = dg::test::temp_dir("edit");
    spit(dir + "/edited.replay", join(lines));

    BinaryRun play = run_binary({"--headless", "--replay", dir + "/edited.replay"});
    EXPECT_EQ(play.exit_code, 1) << play.err;
    // Checks fall on multiples of 60, and the integer division finds the next one: frame 1003
    // gives 1003 / 60 = 16, then 17 * 60 = 1020.
    int check = (edited_frame / 60 + 1) * 60;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(play.err, m, std::regex("desync at frame (\\d+): object \"([^\"]+)\", field (\\S+)")))
        << play.err;
    EXPECT_EQ(std::stoi(m[1]), check) << "moved " << moved << " out of frame " << edited_frame;
    // One newline in the error output means one line: the replay stops at the first desync and
    // does not report later ones.
    EXPECT_EQ(std::count(play.err.begin(), play.err.end(), '\n'), 1) << play.err;
}

TEST(Replay, CutOffReplayPlaysToItsLastWholeFrame) {
    const Recorded& rec = autopilot_win();
    std::string full = slurp(rec.path);
    std::string dir = dg::test::temp_dir("cut");
    // Cuts inside a frame's input, inside a check's lines and right after a closing line.
    size_t check_start = full.find("\nstate ", full.size() / 3);
    ASSERT_NE(check_start, std::string::npos);
    // The match begins at the newline before "frame", so the next search starts one further on to
    // find the newline that ends the line. Adding 1 keeps that newline inside the cut text.
    size_t after_close = full.find("\nframe ", full.size() / 2);
    after_close = full.find('\n', after_close + 1) + 1;
    // check_start is also the newline before its word: 12 characters cover "\nstate " and five
    // more, which ends the text in the middle of the line.
    for (size_t cut : {full.size() / 4 + 7, check_start + 12, after_close}) {
        std::string text = full.substr(0, cut);
        spit(dir + "/cut.replay", text);
        // The last whole frame is the last complete closing line.
        int last = 0;
        std::smatch m;
        std::regex frame_line("\nframe (\\d+) ");
        // Keeps the number of the last frame line that has its own newline. The search starts one
        // past the match, because the match itself begins with the newline of the line before; a
        // frame line cut before its end is therefore not counted.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), frame_line);
             it != std::sregex_iterator(); ++it)
            if (text.find('\n', size_t(it->position()) + 1) != std::string::npos)
                last = std::stoi((*it)[1]);
        BinaryRun play = run_binary({"--headless", "--replay", dir + "/cut.replay"});
        EXPECT_EQ(play.exit_code, 0) << "cut at " << cut << ": " << play.err;
        EXPECT_EQ(play.report["frames"], last) << "cut at " << cut;
        EXPECT_NE(play.err.find("cut off; played to its last whole frame, " + std::to_string(last)),
                  std::string::npos)
            << play.err;
    }
}

TEST(Replay, ReplayFromAnotherVersionSaysSoAndIsTried) {
    const Recorded& rec = autopilot_win();
    std::string text = slurp(rec.path);
    size_t v = text.find("version \"");
    // Replaces up to, but not including, the newline, so the header keeps its number of lines.
    text.replace(v, text.find('\n', v) - v, "version \"0.0-elsewhere\"");
    std::string dir = dg::test::temp_dir("version");
    spit(dir + "/other.replay", text);
    BinaryRun play = run_binary({"--headless", "--replay", dir + "/other.replay"});
    EXPECT_EQ(play.exit_code, 0) << play.err;
    EXPECT_NE(play.err.find("recorded by doorgunner 0.0-elsewhere"), std::string::npos) << play.err;
    // The other version gives a warning only; the replay still runs to the recorded last frame.
    EXPECT_EQ(play.report["frames"], rec.run.report["frames"]);
}

TEST(Replay, MalformedReplaysGiveOneLineAndExitTwo) {
    const std::string head = "doorgunner replay 1\nversion \"x\"\nseed 1\nscene 2\nlevel 1\n"
                             "platform desktop\nsize 640 360\nbegin\n";
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    };
    // The first cases fail in the header, those built on head fail in the body. Each body case
    // breaks one rule: frames count up from 1 by one, a hash names the frame just closed (7 after
    // frame 1 is refused), and nothing may follow the end line.
    const Case cases[] = {
        {"not a replay", "0.5 mouse 1 2\n", "not a doorgunner replay"},
        {"empty", "", "empty file"},
        {"unknown format", "doorgunner replay 9\n", "format \"9\" is not known"},
        {"header cut off", "doorgunner replay 1\nseed 1\n", "cut off inside its header"},
        {"bad header value", "doorgunner replay 1\nseed many\n", ":2: bad whole number"},
        {"unknown line", head + "jump 3\nframe 1 0.016\n", ":9: unknown line \"jump\""},
        {"frame out of order", head + "frame 2 0.016\n", "frame 2 where frame 1 was due"},
        {"negative frame time", head + "frame 1 -1\n", "bad frame time"},
        {"bad key state", head + "key \"q\" sideways\nframe 1 0.016\n", "expected down or up"},
        {"unterminated quote", head + "key \"q down\n", "unterminated quoted text"},
        {"hash of another frame", head + "frame 1 0.016\nhash 7 0123456789abcdef\n", "hash of frame 7"},
        {"text after the end", head + "frame 1 0.016\nend 1\nframe 2 0.016\n", "text after the end line"},
    };
    std::string dir = dg::test::temp_dir("bad");
    for (const Case& c : cases) {
        spit(dir + "/bad.replay", c.text);
        BinaryRun play = run_binary({"--headless", "--replay", dir + "/bad.replay"}, "", false);
        EXPECT_EQ(play.exit_code, 2) << c.what;
        EXPECT_NE(play.err.find(c.says), std::string::npos) << c.what << ": " << play.err;
        // The count also fails if a second message follows the first.
        EXPECT_EQ(std::count(play.err.begin(), play.err.end(), '\n'), 1) << c.what << ": " << play.err;
    }
    // This path is never written, so it tests a file that cannot be opened, as opposed to one with
    // bad content.
    BinaryRun missing = run_binary({"--headless", "--replay", dir + "/none.replay"}, "", false);
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.err.find("cannot read the replay"), std::string::npos) << missing.err;
    BinaryRun mixed = run_binary({"--headless", "--replay", dir + "/bad.replay", "--autopilot"}, "", false);
    EXPECT_EQ(mixed.exit_code, 2);
}
