// The preference file when the disk does not cooperate: a file that cannot be read is left
// alone and nothing is written over it; a move aside that fails is said as it is; a failing
// write is said once, leaves no temporary file and is tried again at the next change.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/prefs/prefs.h"
#include "support/test_world.h"

using namespace dg;
namespace fs = std::filesystem;

using dg::test::slurp;

namespace {

/// Runs `body` in a child process as an unprivileged user (nobody when the tests run as
/// root), so that file permissions apply; the child's failures come back as text, "ok" when
/// there were none.
std::string as_unprivileged(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string failures = "the child cannot drop its privileges";
        if (geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0)) failures = body();
        if (failures.empty()) failures = "ok";
        ssize_t n = write(fds[1], failures.data(), failures.size());
        _exit(n == ssize_t(failures.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got;
}

#define CHILD_EXPECT(cond, what) \
    if (!(cond)) failures += std::string(what) + "; "

}  // namespace

TEST(PrefsFailures, AFileThatCannotBeReadIsLeftAsItIsAndNotWrittenOver) {
    // Injected read error: a directory where the file should be (read fails with EISDIR).
    std::string dir = dg::test::temp_dir("unreadable");
    fs::create_directories(dir + "/prefs.json");
    Prefs p;
    EXPECT_FALSE(p.open(dir + "/prefs.json"));
    EXPECT_NE(p.notice().find("cannot be read"), std::string::npos) << p.notice();
    EXPECT_NE(p.load_problem().find(dir + "/prefs.json"), std::string::npos) << p.load_problem();
    EXPECT_FALSE(p.dirty());
    p.set_int("bestScore", 50);
    EXPECT_FALSE(p.dirty()) << "no write is attempted over a file that could not be read";
    EXPECT_FALSE(p.flush());
    EXPECT_TRUE(p.unsaved());
    EXPECT_NE(p.unsaved_reason().find("could not be read"), std::string::npos) << p.unsaved_reason();
    EXPECT_TRUE(fs::is_directory(dir + "/prefs.json"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "nothing moved aside, no temporary file";
}

TEST(PrefsFailures, PermissionDeniedIsNotCorruption) {
    std::string dir = dg::test::temp_dir("denied");
    fs::permissions(dir, fs::perms::all);  // the child may write here
    const std::string saved = R"({"bestScore": 300, "unlockedLevels": 3})";
    std::ofstream(dir + "/prefs.json") << saved;
    fs::permissions(dir + "/prefs.json", fs::perms::none);
    std::string failures = as_unprivileged([&] {
        std::string failures;
        Prefs p;
        CHILD_EXPECT(!p.open(dir + "/prefs.json"), "open reports the problem");
        CHILD_EXPECT(p.notice().find("Permission denied") != std::string::npos, p.notice());
        CHILD_EXPECT(!p.load_problem().empty(), "the menu is told");
        p.set_int("Sound", 0);
        CHILD_EXPECT(!p.flush(), "no write over the file");
        return failures;
    });
    EXPECT_EQ(failures, "ok");
    EXPECT_EQ(slurp(dir + "/prefs.json"), saved) << "the progress is all still there";
    for (auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
}

TEST(PrefsFailures, AFailedMoveAsideIsSaidAsItIs) {
    // A corrupt file in a folder the player cannot write: it can be read but not moved.
    std::string dir = dg::test::temp_dir("stuck");
    std::ofstream(dir + "/prefs.json") << "{broken";
    fs::permissions(dir + "/prefs.json", fs::perms::owner_read | fs::perms::group_read |
                                             fs::perms::others_read);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    std::string failures = as_unprivileged([&] {
        std::string failures;
        Prefs p;
        CHILD_EXPECT(!p.open(dir + "/prefs.json"), "open reports the problem");
        CHILD_EXPECT(p.notice().find("could not be moved aside") != std::string::npos, p.notice());
        CHILD_EXPECT(p.notice().find("kept it as") == std::string::npos, p.notice());
        CHILD_EXPECT(p.load_problem().find(dir + "/prefs.json") != std::string::npos, p.load_problem());
        p.set_int("Sound", 0);
        CHILD_EXPECT(!p.flush(), "the damaged file is not replaced either");
        return failures;
    });
    fs::permissions(dir, fs::perms::all);
    EXPECT_EQ(failures, "ok");
    EXPECT_EQ(slurp(dir + "/prefs.json"), "{broken");
}

TEST(PrefsFailures, AFailingWriteIsSaidOnceLeavesNoTemporaryFileAndIsRetriedAtTheNextChange) {
    std::string dir = dg::test::temp_dir("full");
    dg::test::TestWorld t;
    ASSERT_TRUE(t->prefs().open(dir + "/prefs.json"));
    // A full disk, as far as this process can tell: no file may grow past 0 bytes.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = old;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    t->prefs().set_int("unlockedLevels", 1);
    t.step(120);
    t->prefs().set_int("bestScore", 80);  // a new change: tried again, the same failure
    t.step(120);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);

    int said = 0;
    for (const auto& l : t->log().lines()) said += l.find("cannot write preferences") != std::string::npos;
    EXPECT_EQ(said, 1) << "one line per kind of failure, not one per frame";
    EXPECT_FALSE(fs::exists(dir + "/prefs.json.tmp")) << "no temporary file is left behind";
    EXPECT_FALSE(fs::exists(dir + "/prefs.json"));
    EXPECT_TRUE(t->prefs().unsaved());
    EXPECT_NE(t->prefs().unsaved_reason().find("File too large"), std::string::npos)
        << t->prefs().unsaved_reason();

    // Room again: the next change writes everything that was waiting.
    t->prefs().set_int("Sound", 0);
    t.step();
    EXPECT_FALSE(t->prefs().unsaved());
    Prefs q;
    ASSERT_TRUE(q.open(dir + "/prefs.json"));
    EXPECT_EQ(q.get_int("unlockedLevels"), 1);
    EXPECT_EQ(q.get_int("bestScore"), 80);
    EXPECT_EQ(q.get_int("Sound", 1), 0);
}
