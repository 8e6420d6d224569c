// The built sbsim's window on a real X server: Xvfb stands in for the display and xdotool for
// the person. A flick makes Mail's record, R turns reduce motion on, a slow drag over the router
// ends on Mail's cell, and the trace the window wrote holds the setting's change and the launch.

#include "WindowTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

using namespace windowtest;
namespace fs = std::filesystem;

namespace {

// The program's path when it is on PATH, else empty.
std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

// A child process that is ended (SIGTERM, then waited for) when the object goes.
class Child {
public:
    Child() = default;
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment, posix_spawn_file_actions_t* actions)
    {
        // A variable given here takes the place of the inherited one of that name.
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            std::string inherited = *entry;
            std::string name = inherited.substr(0, inherited.find('=') + 1);
            bool replaced = std::any_of(extraEnvironment.begin(), extraEnvironment.end(),
                [&](const std::string& variable) { return variable.rfind(name, 0) == 0; });
            if (!replaced)
                variables.push_back(inherited);
        }
        for (auto& variable : extraEnvironment)
            variables.push_back(variable);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        return posix_spawn(&m_pid, argv[0], actions, nullptr, argv.data(), envp.data()) == 0;
    }

    // Waits up to the timeout for the child to exit by itself; its exit status, or -1.
    int wait(std::chrono::milliseconds timeout)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_pid > 0) {
            int status = 0;
            pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid { -1 };
};

// Starts Xvfb on a free display; the display's number, or -1 when it cannot start.
int startXvfb(Child& server, const std::string& xvfb, std::string& why)
{
    int fds[2];
    if (pipe(fds) != 0) {
        why = "no pipe";
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    bool started = server.start(
        { xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x1024x24", "-nolisten", "tcp", "-noreset" }, {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        why = "Xvfb could not be run";
        return -1;
    }
    // Xvfb writes the display's number once it accepts clients.
    std::string number;
    pollfd readable { fds[0], POLLIN, 0 };
    while (poll(&readable, 1, 15000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        why = "Xvfb did not report a display";
        return -1;
    }
    return std::atoi(number.c_str());
}

}

TEST(WindowUnderXvfb, DragReleasedOverACellLaunchesItsApplication)
{
    std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb cannot start here: it is not installed (scripts/setup.sh installs it)";
    std::string xdotool = findProgram("xdotool");
    ASSERT_FALSE(xdotool.empty()) << "xdotool is missing: scripts/setup.sh installs it";

    Child server;
    std::string why;
    int display = startXvfb(server, xvfb, why);
    if (display < 0)
        GTEST_SKIP() << "Xvfb cannot start here: " << why;
    std::string displayName = ":" + std::to_string(display);
    std::map<std::string, std::string> x11 { { "DISPLAY", displayName } };

    TemporaryFolder folder;
    fs::path root = folder.path() / "root";
    makeNimbrelRoot(root);
    // The session test's scenario, on a receiver address of its own so that both can run at once.
    nlohmann::json scenario = nlohmann::json::parse(readFile(fs::path(NIMBREL_SOURCE_DIR_FOR_TESTS) / "drag-and-flick.json"));
    scenario["remoteLog"] = "127.0.0.72";
    fs::path scenarioPath = folder.path() / "scenario.json";
    writeFile(scenarioPath, scenario.dump());
    fs::path tracePath = folder.path() / "window.jsonl";

    Child window;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    fs::path errPath = folder.path() / "window.err";
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_TRUE(window.start(
        { SBSIM_PATH, "window", scenarioPath.string(), "--scale", "1", "--trace", tracePath.string(), "--root", root.string() },
        // As a person's session under X may have it: no driver chosen, no Wayland, and no
        // runtime folder, which SDL's Wayland driver would complain of. (The leak checker of a
        // sanitizer build keeps its count of the one known leak to itself.)
        { "DISPLAY=" + displayName, "SDL_VIDEODRIVER=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=", "LSAN_OPTIONS=print_suppressions=0" },
        &actions));
    posix_spawn_file_actions_destroy(&actions);

    std::string id;
    for (int tries = 0; tries < 300 && id.empty(); ++tries) {
        ProcessResult found = runProgram({ xdotool, "search", "--name", "^sbsim$" }, x11);
        id = found.out.substr(0, found.out.find('\n'));
        if (id.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(id.empty()) << "the window did not appear; sbsim said: " << readFile(errPath);

    auto xdo = [&](std::vector<std::string> args) {
        args.insert(args.begin(), xdotool);
        ProcessResult result = runProgram(args, x11);
        ASSERT_EQ(result.status, 0) << result.err;
    };
    auto at = [&](int x, int y) { return std::vector<std::string> { "mousemove", "--window", id, std::to_string(x), std::to_string(y) }; };
    auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    auto settle = [](int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); };

    xdo({ "windowfocus", "--sync", id });
    // Mail in front, then a flick from the bottom edge, which makes Mail's record.
    xdo({ "key", "1" });
    settle(500);
    xdo(join({ at(195, 830), { "mousedown", "1", "sleep", "0.03" }, at(195, 700), { "sleep", "0.03" }, at(195, 560), { "mouseup", "1" } }));
    settle(1000);
    // Reduce motion on: the next show fades in, and the drag works as it does with the spring.
    xdo({ "key", "r" });
    settle(200);
    // Notes in front, then a slow drag, about 200 points a second, to Mail's cell.
    xdo({ "key", "2" });
    settle(800);
    xdo(join({ at(195, 830), { "mousedown", "1" } }));
    // The X server times the events as it gets them, so the pause comes before each move, the
    // first one too.
    for (int i = 1; i <= 20; ++i) {
        settle(50);
        xdo(at(195 + 39 * i / 20, 830 - 190 * i / 20));
    }
    settle(800);
    xdo({ "mouseup", "1" });
    settle(1000);
    xdo({ "key", "Escape" });
    int status = window.wait(std::chrono::seconds(30));
    EXPECT_EQ(status, 0) << readFile(errPath);
    EXPECT_EQ(readFile(errPath), "") << "nothing of SDL's own reaches the person";

    std::vector<nlohmann::json> trace = normalisedTrace(readFile(tracePath));
    bool notesInFront = false;
    bool mailFromItsCell = false;
    bool reduceMotionBeforeNotes = false;
    for (auto& line : trace) {
        if (line["event"] == "notification" && line["name"] == "UIAccessibilityReduceMotionStatusDidChangeNotification")
            reduceMotionBeforeNotes = !notesInFront;
        if (line["event"] != "launch")
            continue;
        if (line["bundleID"] == "com.example.notes")
            notesInFront = true;
        else if (line["bundleID"] == "com.example.mail" && notesInFront)
            mailFromItsCell = true;
    }
    EXPECT_TRUE(notesInFront);
    EXPECT_TRUE(mailFromItsCell) << readFile(tracePath);
    EXPECT_TRUE(reduceMotionBeforeNotes) << "R posts the setting's change";
}
