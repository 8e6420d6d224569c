// A run as an attacker on this machine would try it: nothing from outside the run gets into its
// trace as if the extension had sent it, nothing the run writes lands on what it reads, a run
// sends its remote log to this machine only, and a run that is ended by a signal or killed
// leaves nothing of its own behind for long.

#include "SbsimProcess.h"

#include <support/OwnNetwork.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using namespace scenarios;
using support::snapshot;
namespace fs = std::filesystem;

// A receiver of this test process's own, apart from other tests' and other runs'.
std::string ownReceiver(int which)
{
    unsigned pid = static_cast<unsigned>(getpid());
    return "127." + std::to_string(80 + which) + "." + std::to_string((pid >> 8) & 255) + "." + std::to_string(pid & 255);
}

std::vector<nlohmann::json> events(const std::string& trace)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// What a run leaves in a temporary folder: its private preference folders and half-written
// frames.
std::vector<std::string> leftovers(const fs::path& folder)
{
    std::vector<std::string> found;
    for (auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("sbsim-preferences-", 0) == 0 || name.find(".png.tmp-") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

// A scenario whose trace outgrows a pipe after its first notification, so that a run whose
// trace nobody reads stays alive inside its steps.
nlohmann::json blockingScenario(const std::string& receiver)
{
    nlohmann::json steps = nlohmann::json::array({ { { "post", "Ready" } } });
    for (int i = 0; i < 2000; ++i)
        steps.push_back({ { "post", "Filler" + std::to_string(i) } });
    steps.push_back({ { "swipe", "begin" }, { "x", 195 }, { "y", 830 } });
    steps.push_back({ { "swipe", "end" }, { "x", 195 }, { "y", 600 } });
    return { { "remoteLog", receiver }, { "apps", { { { "bundleID", "com.example.mail" }, { "name", "Mail" } } } },
        { "frontMost", "com.example.mail" }, { "steps", steps } };
}

class RunIsolation : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_folder.path() / "root";
        makeRoot(m_root, true);
    }

    fs::path at(const std::string& name) const { return m_folder.path() / name; }
    fs::path libraries() const { return m_root / "Library" / "MobileSubstrate" / "DynamicLibraries"; }

    TemporaryFolder m_folder;
    fs::path m_root;
};

// How a process outside the run sends to the run's receiver.
struct Attack {
    const char* name;
    int family;
    // From one socket kept open for the whole attack; else each datagram from a socket of its
    // own, closed as soon as it has sent, as the extension's are.
    bool keepsSocket;
    // Which receiver of this test process's own the run listens on.
    int receiver;
    Network network;
};

class ForeignSender : public RunIsolation, public testing::WithParamInterface<Attack> { };

// Another process sends to the run's receiver while the run plays, bounded in count and time:
// floods of large datagrams from an IPv4 socket and from an IPv6 one sending to the mapped
// address, and forged lines each sent from a socket closed at once. None of it is traced and the
// extension's own lines are. In a network of the run's own nothing of it even arrives; in the
// machine's network (a container that refuses namespaces) the floods are counted in
// remoteLogForeign events, and the run says once that it plays there. A forger that closes its
// socket at once cannot be told from the extension in the machine's network, which is what the
// run's own network is for: that row is played in it only.
TEST_P(ForeignSender, NeverWritesIntoTheRunsTrace)
{
    const Attack& attack = GetParam();
    if (attack.network == Network::Own) {
        if (auto refusal = support::ownNetworkRefusal())
            GTEST_SKIP() << "this machine refuses a network of one's own (" << *refusal
                         << "), so every run plays in the machine's, as the rows in it show";
    }
    int probe = socket(attack.family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (probe < 0 && attack.family == AF_INET6)
        GTEST_SKIP() << "a system without IPv6 cannot be flooded through it either";
    ASSERT_GE(probe, 0);
    close(probe);
    std::string receiver = ownReceiver(attack.receiver);
    sockaddr_storage to {};
    socklen_t length = 0;
    if (attack.family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&to);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(11909);
        inet_pton(AF_INET, receiver.c_str(), &v4->sin_addr);
        length = sizeof *v4;
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&to);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(11909);
        inet_pton(AF_INET6, ("::ffff:" + receiver).c_str(), &v6->sin6_addr);
        length = sizeof *v6;
    }
    writeFile(at("attacked.json"), blockingScenario(receiver).dump());
    LiveRun run = startRun(at("attacked.json"), m_root, {}, {}, attack.network, at("errors.txt"));
    ASSERT_TRUE(run.readUntil("\"Ready\""));

    const std::string forged = "1) com.evil";
    std::string large(16 * 1024, 'x');
    int sent = 0;
    int kept = attack.keepsSocket ? socket(attack.family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP) : -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int i = 0; i < (attack.keepsSocket ? 3000 : 1000) && std::chrono::steady_clock::now() < deadline; ++i) {
        const std::string& payload = i == 0 || !attack.keepsSocket ? forged : large;
        int sender = attack.keepsSocket ? kept : socket(attack.family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (sendto(sender, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), length) >= 0)
            ++sent;
        if (!attack.keepsSocket)
            close(sender);
    }
    run.readToEnd();
    int status = run.wait();
    if (kept >= 0)
        close(kept);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::uint64_t foreign = 0;
    std::uint64_t lost = 0;
    int own = 0;
    int traced = 0;
    for (auto& event : events(run.seen)) {
        if (event["event"] == "remoteLogForeign")
            foreign += event["count"].get<std::uint64_t>();
        if (event["event"] == "remoteLogLost")
            lost += event["count"].get<std::uint64_t>();
        if (event["event"] == "remoteLog") {
            std::string text = event["text"];
            traced += text == forged || text.substr(0, 16) == large.substr(0, 16);
            own += text.rfind("test extension:", 0) == 0;
        }
    }
    EXPECT_EQ(traced, 0) << "lines of another process read as the extension's";
    EXPECT_GE(own, 1) << "the extension's own lines are traced";
    EXPECT_GT(sent, 0);
    EXPECT_LT(run.seen.size(), 1u << 20) << "the attack does not grow the trace";
    std::string err = readFile(at("errors.txt"));
    if (attack.network == Network::Own) {
        EXPECT_EQ(foreign + lost, 0u) << "nothing from outside reaches a receiver in the run's own network";
        EXPECT_EQ(err, "");
    } else {
        EXPECT_GT(foreign, 0u);
        EXPECT_LE(foreign + lost, static_cast<std::uint64_t>(sent));
        EXPECT_EQ(err.rfind(sharedNetworkNoticeStart("sbsim run"), 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Attacks, ForeignSender,
    testing::Values(Attack { "FloodFromAnIPv4SocketKeptOpen", AF_INET, true, 0, Network::Own },
        Attack { "FloodFromAnIPv6SocketKeptOpen", AF_INET6, true, 8, Network::Own },
        Attack { "ForgedLinesFromSocketsClosedAtOnce", AF_INET, false, 10, Network::Own },
        Attack { "FloodFromAnIPv4SocketKeptOpenInTheMachinesNetwork", AF_INET, true, 11, Network::Machines },
        Attack { "FloodFromAnIPv6SocketKeptOpenInTheMachinesNetwork", AF_INET6, true, 12, Network::Machines }),
    [](const testing::TestParamInfo<Attack>& row) { return std::string(row.param.name); });

// Where the machine grants it, a replay plays in a network of its own: an address taken on the
// machine's loopback is free in the run's, what the extension sends there never reaches the
// machine's, and the run says nothing about it.
TEST_F(RunIsolation, AReplayListensOnALoopbackOfItsOwn)
{
    if (auto refusal = support::ownNetworkRefusal())
        GTEST_SKIP() << "this machine refuses a network of one's own: " << *refusal;
    std::string receiver = ownReceiver(13);
    int taken = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    ASSERT_GE(taken, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(11909);
    inet_pton(AF_INET, receiver.c_str(), &address.sin_addr);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    writeFile(at("swipe.json"), blockingScenario(receiver).dump());
    SbsimResult result = runSbsim({ "run", at("swipe.json").string(), "--root", m_root.string(), "--trace", at("trace.jsonl").string() });
    char buffer[256];
    ssize_t arrived = recv(taken, buffer, sizeof buffer, MSG_DONTWAIT);
    close(taken);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    int own = 0;
    for (auto& event : events(readFile(at("trace.jsonl"))))
        own += event["event"] == "remoteLog" && event["text"].get<std::string>().rfind("test extension:", 0) == 0;
    EXPECT_GE(own, 2) << "the run heard the extension on its own loopback";
    EXPECT_LT(arrived, 0) << "a line reached the machine's loopback: " << std::string(buffer, arrived > 0 ? arrived : 0);
}

// Where the system refuses a network of one's own, as a container may, a replay plays in the
// machine's network and says so once, with the system's reason; everything else of it is as
// in a network of its own, the trace and the pictures byte for byte.
TEST_F(RunIsolation, AReplayRefusedANetworkOfItsOwnSaysSoOnceAndPlaysTheSame)
{
    nlohmann::json scenario = blockingScenario(ownReceiver(14));
    scenario["steps"].push_back({ { "frame", "after.png" } });
    writeFile(at("swipe.json"), scenario.dump());
    struct Case {
        std::string command;
        std::vector<std::string> args;
        std::vector<std::string> outputs;
    };
    Case cases[] = {
        { "sbsim run", { "run", at("swipe.json").string(), "--trace", "OUT/trace.jsonl" }, { "trace.jsonl", "after.png" } },
        { "sbsim demo", { "demo", "--out", "OUT" }, { "trace.jsonl", "contact-sheet.png", "contact-sheet-dark.png" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::map<Network, fs::path> out { { Network::Own, at("own") }, { Network::Machines, at("machines") } };
        std::map<Network, SbsimResult> results;
        for (auto& [network, folder] : out) {
            fs::remove_all(folder);
            fs::create_directories(folder);
            std::vector<std::string> args { "--root", m_root.string() };
            for (const std::string& arg : c.args)
                args.push_back(arg.rfind("OUT", 0) == 0 ? folder.string() + arg.substr(3) : arg);
            results[network] = runSbsim(args, {}, network);
        }
        const SbsimResult& refused = results[Network::Machines];
        EXPECT_EQ(refused.status, 0) << refused.err;
        // The reason is the system's: "Operation not permitted" under a filter as a container's.
        std::string start = sharedNetworkNoticeStart(c.command);
        std::string end = "), so it plays in the machine's: a process that sends to its remote-log receiver from a socket it closes at "
                          "once cannot be told from the extension\n";
        EXPECT_EQ(refused.err.rfind(start, 0), 0u) << refused.err;
        EXPECT_TRUE(refused.err.size() > start.size() + end.size() && refused.err.ends_with(end)) << refused.err;
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
        const SbsimResult& own = results[Network::Own];
        EXPECT_EQ(own.status, 0) << own.err;
        if (!support::ownNetworkRefusal()) {
            EXPECT_EQ(own.err, "") << "a run in its own network has nothing to say";
        }
        for (const std::string& name : c.outputs) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(fs::exists(out[Network::Own] / name));
            EXPECT_TRUE(readFile(out[Network::Own] / name) == readFile(out[Network::Machines] / name));
        }
    }
}

// Each is refused with one line before anything runs, and the root and the outputs' places are
// left as they were.
TEST_F(RunIsolation, WhatWouldHarmTheRootOrSendOffTheMachineIsRefusedBeforeAnythingRuns)
{
    std::string receiver = ownReceiver(1);
    writeFile(at("plain.json"), R"({"remoteLog": ")" + receiver + R"(", "steps": [{"post": "Fine"}]})");
    writeFile(at("frame.json"), R"({"remoteLog": ")" + receiver + R"(", "steps": [{"frame": "trace.png"}]})");
    auto withReceiver = [&](const std::string& name, const std::string& address) {
        writeFile(at(name), R"({"remoteLog": ")" + address + R"(", "steps": []})");
        return at(name).string();
    };
    writeFile(at("suite-receiver.json"), R"({"defaults": {"dr.tavisk.nimbrelprefs": {"RemoteLogHost": "1.2.3.4"}}, "steps": []})");
    writeFile(at("twice.json"), R"({"steps": [{"post": "a"}], "steps": []})");
    writeFile(at("huge-screen.json"), R"({"screen": {"width": 4096, "height": 4096, "scale": 4}, "steps": []})");
    writeFile(m_root / "Library" / "Preferences" / "dr.tavisk.nimbrelprefs.plist", "kept");
    fs::create_directories(at("out"));
    fs::create_symlink(libraries() / "TestExtension.dylib", at("link.jsonl"));
    fs::create_hard_link(libraries() / "TestExtension.dylib", at("hard-link.jsonl"));
    ASSERT_EQ(mkfifo(at("pipe.json").c_str(), 0600), 0);

    std::string plain = at("plain.json").string();
    std::string library = (libraries() / "TestExtension.dylib").string();
    struct Case {
        std::string name;
        std::vector<std::string> args;
        int status;
        std::string line;
    };
    std::string readsLibraries = ", which the run reads; name another place";
    Case cases[] = {
        { "trace over the library", { "run", plain, "--trace", library }, 2,
            "sbsim run: the trace " + library + " lies inside " + libraries().string() + readsLibraries },
        { "trace over the filter", { "run", plain, "--trace", (libraries() / "TestExtension.plist").string() }, 2,
            "sbsim run: the trace " + (libraries() / "TestExtension.plist").string() + " lies inside " + libraries().string()
                + readsLibraries },
        { "trace through a link to the library", { "run", plain, "--trace", at("link.jsonl").string() }, 2,
            "sbsim run: the trace " + at("link.jsonl").string() + " lies inside " + libraries().string() + readsLibraries },
        { "trace over a hard link to the library", { "run", plain, "--trace", at("hard-link.jsonl").string() }, 2,
            "sbsim run: the trace " + at("hard-link.jsonl").string() + " is the same file as " + library + readsLibraries },
        { "trace over the root's suite",
            { "run", plain, "--trace", (m_root / "Library/Preferences/dr.tavisk.nimbrelprefs.plist").string() }, 2,
            "sbsim run: the trace " + (m_root / "Library/Preferences/dr.tavisk.nimbrelprefs.plist").string() + " lies inside "
                + (m_root / "Library/Preferences").string() + readsLibraries },
        { "frames among the libraries",
            { "run", at("frame.json").string(), "--trace", at("t.jsonl").string(), "--frames", libraries().string() }, 2,
            "sbsim run: the frame trace.png " + (libraries() / "trace.png").string() + " lies inside " + libraries().string()
                + readsLibraries },
        { "trace and frame one file", { "run", at("frame.json").string(), "--trace", at("out/trace.png").string() }, 2,
            "sbsim run: the trace and the frame trace.png are one file, " + (at("out") / "trace.png").string()
                + "; name another place for one of them" },
        { "window's frames among the libraries", { "window", plain, "--frames", libraries().string() }, 2,
            "sbsim window: the frames folder " + libraries().string() + " is " + libraries().string() + readsLibraries },
        { "demo into the libraries", { "demo", "--out", libraries().string() }, 2,
            "sbsim demo: the trace " + (libraries() / "trace.jsonl").string() + " lies inside " + libraries().string() + readsLibraries },
        { "broadcast receiver", { "run", withReceiver("broadcast.json", "255.255.255.255") }, 2,
            "sbsim run: " + at("broadcast.json").string()
                + ": /remoteLog: expected a loopback IPv4 address (127.0.0.0/8), such as 127.0.0.1 (\"255.255.255.255\" is not one)" },
        { "multicast receiver", { "run", withReceiver("multicast.json", "224.0.0.1") }, 2,
            "sbsim run: " + at("multicast.json").string()
                + ": /remoteLog: expected a loopback IPv4 address (127.0.0.0/8), such as 127.0.0.1 (\"224.0.0.1\" is not one)" },
        { "receiver off the machine", { "run", withReceiver("away.json", "1.2.3.4") }, 2,
            "sbsim run: " + at("away.json").string()
                + ": /remoteLog: expected a loopback IPv4 address (127.0.0.0/8), such as 127.0.0.1 (\"1.2.3.4\" is not one)" },
        { "receiver of any address", { "run", withReceiver("any.json", "0.0.0.0") }, 2,
            "sbsim run: " + at("any.json").string()
                + ": /remoteLog: expected a loopback IPv4 address (127.0.0.0/8), such as 127.0.0.1 (\"0.0.0.0\" is not one)" },
        { "suite's receiver off the machine", { "run", at("suite-receiver.json").string() }, 2,
            "sbsim run: " + at("suite-receiver.json").string()
                + ": /defaults/dr.tavisk.nimbrelprefs/RemoteLogHost: expected a loopback IPv4 address (127.0.0.0/8) for the remote log "
                  "(\"1.2.3.4\" is not one)" },
        { "a key given twice", { "run", at("twice.json").string() }, 2,
            "sbsim run: " + at("twice.json").string() + ": /steps: expected each key once in an object (this one is given again)" },
        { "a screen of gigabytes", { "run", at("huge-screen.json").string() }, 2,
            "sbsim run: " + at("huge-screen.json").string()
                + ": /screen: expected a screen of at most 16777216 pixels, width times height times the scale squared (this one has "
                  "268435456)" },
        { "an endless device as the scenario", { "run", "/dev/zero" }, 4,
            "sbsim run: /dev/zero: expected a scenario file, found a device" },
        { "a pipe as the scenario", { "run", at("pipe.json").string() }, 4,
            "sbsim run: " + at("pipe.json").string() + ": expected a scenario file, found a pipe" },
        { "clearing safe mode on a mistyped root", { "run", "--clear-safe-mode", "--root", at("no-root").string() }, 1,
            "sbsim run: " + at("no-root").string()
                + " is not a simulator root (it has no Library/MobileSubstrate/DynamicLibraries folder)" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rootBefore = snapshot(m_root);
        auto folderBefore = snapshot(m_folder.path());
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "--root") == args.end())
            args.insert(args.end(), { "--root", m_root.string() });
        if (c.args[0] == "run" && std::find(args.begin(), args.end(), "--trace") == args.end())
            args.insert(args.end(), { "--trace", at("trace.jsonl").string() });
        SbsimResult result = runSbsim(args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.line + "\n");
        EXPECT_EQ(snapshot(m_root), rootBefore) << "the root is left as it was";
        EXPECT_EQ(snapshot(m_folder.path()), folderBefore) << "nothing is written";
    }
}

// A suite is a few kilobytes: one far larger, or a link to a file of the system that never
// ends, is refused with one line, without being read whole.
TEST_F(RunIsolation, ASuiteFarBeyondASuitesSizeIsRefusedWithoutBeingRead)
{
    fs::path preferences = m_root / "Library" / "Preferences";
    fs::path sparse = preferences / "sparse.plist";
    writeFile(sparse, "");
    fs::resize_file(sparse, 3'900'000'000);
    fs::create_symlink("/proc/self/pagemap", preferences / "pagemap.plist");
    for (std::string suite : { "sparse", "pagemap" }) {
        std::string line = "sbsim defaults: " + suite + ": " + (preferences / (suite + ".plist")).string()
            + " is larger than 4194304 bytes, more than a preference suite holds; it was left as it is\n";
        for (std::vector<std::string> verb : { std::vector<std::string> { "read", suite }, { "write", suite, "k", "-int", "1" } }) {
            SCOPED_TRACE(suite + " " + verb[0]);
            std::vector<std::string> args { "--root", m_root.string(), "defaults" };
            args.insert(args.end(), verb.begin(), verb.end());
            SbsimResult result = runSbsim(args);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, line);
        }
    }
    EXPECT_EQ(fs::file_size(sparse), 3'900'000'000u) << "left as it is";
}

// A library reached through a link is the same code: it is loaded once, under the name the
// loader found first.
TEST_F(RunIsolation, ALibraryReachedThroughALinkIsLoadedOnce)
{
    fs::create_symlink("TestExtension.dylib", libraries() / "Link.dylib");
    fs::copy_file(libraries() / "TestExtension.plist", libraries() / "Link.plist");
    writeFile(at("plain.json"), R"({"remoteLog": ")" + ownReceiver(1) + R"(", "steps": []})");
    SbsimResult result = runSbsim({ "run", at("plain.json").string(), "--root", m_root.string() });
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> loaded;
    for (auto& event : events(result.out)) {
        if (event["event"] == "loaded")
            loaded.push_back(event["path"]);
    }
    EXPECT_EQ(loaded, std::vector<std::string> { "Library/MobileSubstrate/DynamicLibraries/Link.dylib" });
    EXPECT_NE(result.out.find("skipping TestExtension.dylib: the same library as Link.dylib"), std::string::npos);
}

// Makes a folder unwritable for as long as it lives: immutable where the file system allows it
// (which binds root too), else without write permission.
class Unwritable {
public:
    explicit Unwritable(const fs::path& folder)
        : m_folder(folder)
    {
        int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            int immutable = flags | FS_IMMUTABLE_FL;
            m_immutable = ioctl(fd, FS_IOC_SETFLAGS, &immutable) == 0;
        }
        if (fd >= 0)
            close(fd);
        if (!m_immutable)
            fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
    }
    ~Unwritable()
    {
        int fd = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (m_immutable && fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            close(fd);
        fs::permissions(m_folder, fs::perms::owner_write, fs::perm_options::add);
    }
    // Whether it took: nothing can be made in the folder.
    bool holds() const
    {
        fs::path probe = m_folder / "probe";
        int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return true;
        close(fd);
        fs::remove(probe);
        return false;
    }

private:
    fs::path m_folder;
    bool m_immutable { false };
};

// A run that cannot take its marker still loads the extension, and says in one line that a
// crash of it would go unnoticed.
TEST_F(RunIsolation, ARunThatCannotWriteItsMarkerSaysSo)
{
    writeFile(at("plain.json"), R"({"remoteLog": ")" + ownReceiver(2) + R"(", "steps": []})");
    Unwritable locked(m_root);
    if (!locked.holds())
        GTEST_SKIP() << "this file system lets this user write anywhere";
    SbsimResult result = runSbsim({ "run", at("plain.json").string(), "--root", m_root.string(), "--trace", at("trace.jsonl").string() });
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(readFile(at("trace.jsonl")).find("\"event\":\"loaded\""), std::string::npos);
    std::string start = "sbsim run: cannot write the safe-mode marker in " + m_root.string() + ": ";
    std::string err = withoutSharedNetworkNotice(result.err);
    EXPECT_EQ(err.rfind(start, 0), 0u) << result.err;
    EXPECT_NE(err.find("; a crash of this run will not put the next one in safe mode\n"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// A person without privileges gets a network of their own inside a user namespace of their own,
// which comes with every capability in it, among them passing over the permissions of files the
// person owns. The run gives them up before it plays, so those permissions still bind it: a
// root the person made read-only takes no marker, as without the namespace.
TEST_F(RunIsolation, AReplayWithoutPrivilegesIsStillBoundByItsOwnFilesPermissions)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "starting sbsim as another person takes root; run as anyone else, every replay of these tests already plays "
                        "this way";
    const std::string setpriv = "/usr/bin/setpriv";
    if (!fs::exists(setpriv))
        GTEST_SKIP() << "no " << setpriv << " to start sbsim as another person";
    std::vector<std::string> asNobody { setpriv, "--reuid=65534", "--regid=65534", "--clear-groups" };
    std::vector<std::string> probe = asNobody;
    probe.insert(probe.end(), { "/usr/bin/unshare", "--user", "--net", "true" });
    if (support::runProcess(probe).status != 0)
        GTEST_SKIP() << "this machine refuses a person without privileges a network of their own";

    writeFile(at("plain.json"), R"({"remoteLog": ")" + ownReceiver(15) + R"(", "steps": []})");
    fs::create_directories(at("tmp"));
    for (auto& entry : fs::recursive_directory_iterator(m_folder.path()))
        ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    ASSERT_EQ(chown(m_folder.path().c_str(), 65534, 65534), 0);
    fs::permissions(m_root, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);

    std::vector<std::string> args = asNobody;
    args.insert(
        args.end(), { SBSIM_PATH, "run", at("plain.json").string(), "--root", m_root.string(), "--trace", at("trace.jsonl").string() });
    SbsimResult result = support::runProcess(args, { { "TMPDIR", at("tmp").string() } });
    fs::permissions(m_root, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err,
        "sbsim run: cannot write the safe-mode marker in " + m_root.string()
            + ": Permission denied; a crash of this run will not put the next one in safe mode\n");
    EXPECT_NE(readFile(at("trace.jsonl")).find("\"event\":\"loaded\""), std::string::npos);
}

// A write that fails says why, in the system's words.
TEST_F(RunIsolation, AFailedWriteNamesTheSystemsReason)
{
    fs::path preferences = m_root / "Library" / "Preferences";
    fs::remove_all(preferences);
    writeFile(preferences, "a file where the folder should be");
    SbsimResult result = runSbsim({ "--root", m_root.string(), "defaults", "write", "s", "k", "-int", "1" });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "sbsim defaults: s: could not write " + (preferences / "s.plist").string() + ": Not a directory\n");
}

// A signal that ends a run on purpose removes its marker, its private preference folder and any
// frame it was writing; only the trace, its output, stays.
TEST_F(RunIsolation, ASignalLeavesNothingOfTheRunBehind)
{
    for (int signal : { SIGTERM, SIGHUP, SIGPIPE, SIGINT }) {
        SCOPED_TRACE(strsignal(signal));
        // A signal this process ignores is ignored by the run it starts too (a shell without
        // job control ignores SIGINT for what it runs in the background): nothing to end it.
        struct sigaction current { };
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        fs::path temporary = at(std::string("tmp-") + std::to_string(signal));
        fs::create_directories(temporary);
        writeFile(at("blocking.json"), blockingScenario(ownReceiver(2)).dump());
        LiveRun run = startRun(at("blocking.json"), m_root, {}, { { "TMPDIR", temporary.string() } });
        ASSERT_TRUE(run.readUntil("\"Ready\""));
        EXPECT_EQ(leftovers(temporary).size(), 1u) << "the run keeps its preferences in the folder given";
        if (signal == SIGPIPE)
            run.closeTrace();
        else
            kill(run.pid, signal);
        int status = run.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(leftovers(temporary).empty()) << leftovers(temporary).front();
        EXPECT_TRUE(safeModeMarkers(m_root).empty());
    }
}

// A demo draws its frames into a folder of its own beside its output and moves them in only
// once it has succeeded. A signal in the middle takes that folder away, frames and all; what a
// demo killed outright leaves goes at the next demo into the same place, once its owner is gone.
TEST_F(RunIsolation, ADemoEndedMidwayLeavesNoFramesBehind)
{
    fs::path out = at("demo");
    auto staged = [&] { return entriesStartingWith(out, ".sbsim-demo-frames-"); };
    for (int signal : { SIGTERM, SIGKILL }) {
        SCOPED_TRACE(strsignal(signal));
        pid_t demo = fork();
        ASSERT_GE(demo, 0);
        if (demo == 0) {
            int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execl(SBSIM_PATH, SBSIM_PATH, "--root", m_root.c_str(), "demo", "--out", out.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Bounded: the demo draws its first frame well within this.
        bool drawing = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!drawing && std::chrono::steady_clock::now() < deadline) {
            for (const fs::path& folder : staged())
                drawing = drawing || std::distance(fs::directory_iterator(folder), fs::directory_iterator()) > 1;
            if (!drawing)
                usleep(500);
        }
        kill(demo, signal);
        int status = 0;
        while (waitpid(demo, &status, 0) < 0 && errno == EINTR) { }
        ASSERT_TRUE(drawing) << "no frame was seen being staged";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        if (signal == SIGTERM) {
            EXPECT_TRUE(staged().empty()) << staged().front();
            continue;
        }
        ASSERT_EQ(staged().size(), 1u) << "a killed demo cannot clean up";
        // Left a while ago: an owner file younger than a second may still be on its way to its lock.
        auto past = fs::file_time_type::clock::now() - std::chrono::minutes(5);
        fs::last_write_time(staged().front() / ".owner", past);
        SbsimResult next = runSbsim({ "--root", m_root.string(), "demo", "--out", out.string() });
        EXPECT_EQ(next.status, 3) << "the killed demo had the extension loaded: " << next.err;
        EXPECT_TRUE(staged().empty()) << staged().front();
    }
}

// A frame is written under a temporary name and renamed into place; a signal in the middle of
// it takes the temporary away with the rest.
TEST_F(RunIsolation, ASignalWhileAFrameIsWrittenRemovesItsTemporary)
{
    fs::path frames = at("frames");
    fs::create_directories(frames);
    nlohmann::json steps = nlohmann::json::array();
    for (int i = 0; i < 6; ++i)
        steps.push_back({ { "frame", "big" + std::to_string(i) + ".png" } });
    nlohmann::json scenario { { "remoteLog", ownReceiver(9) }, { "screen", { { "width", 4096 }, { "height", 4096 }, { "scale", 1 } } },
        { "steps", steps } };
    writeFile(at("frames.json"), scenario.dump());
    LiveRun run = startRun(at("frames.json"), m_root, { "--frames", frames.string() });
    // Bounded: the six frames take seconds, each of them long enough to be caught.
    bool caught = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!caught && std::chrono::steady_clock::now() < deadline) {
        caught = !leftovers(frames).empty();
        if (!caught)
            usleep(500);
    }
    ASSERT_TRUE(caught) << "no frame was seen being written";
    kill(run.pid, SIGTERM);
    int status = run.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(leftovers(frames).empty()) << leftovers(frames).front();
}

// What a run killed outright leaves (a preference folder, a frame's temporary, a safe-mode
// marker it was making) is swept by the next start, once its owner is gone; what a living run
// holds stays.
TEST_F(RunIsolation, ALaterStartSweepsWhatKilledRunsLeft)
{
    fs::path temporary = at("tmp");
    fs::path frames = at("frames");
    fs::create_directories(temporary);
    fs::create_directories(frames);
    writeFile(at("blocking.json"), blockingScenario(ownReceiver(3)).dump());
    LiveRun killed = startRun(at("blocking.json"), m_root, { "--frames", frames.string() }, { { "TMPDIR", temporary.string() } });
    ASSERT_TRUE(killed.readUntil("\"Ready\""));
    kill(killed.pid, SIGKILL);
    killed.wait();
    ASSERT_EQ(leftovers(temporary).size(), 1u) << "a killed run cannot clean up";
    // A frame's temporary as a killed run leaves it, and one that a living writer holds.
    writeFile(frames / "shot.png.tmp-AbC123", "half");
    fs::path held = frames / "held.png.tmp-XyZ789";
    writeFile(held, "being written");
    int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    // A safe-mode marker as a run killed while it made it leaves it, and one that a living run
    // is making.
    fs::path unfinished = m_root / ".sbsim-marker-in-making-4194301";
    writeFile(unfinished, "");
    fs::path making = m_root / ".sbsim-marker-in-making-4194302";
    writeFile(making, "");
    int maker = open(making.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(maker, LOCK_EX), 0);
    // Left a while ago: a temporary younger than a second may still be on its way to its lock.
    auto past = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const fs::path& folder : { temporary, frames }) {
        for (auto& entry : fs::recursive_directory_iterator(folder))
            fs::last_write_time(entry.path(), past);
    }
    for (const fs::path& marker : { unfinished, making })
        fs::last_write_time(marker, past);

    writeFile(at("plain.json"), R"({"remoteLog": ")" + ownReceiver(3) + R"(", "steps": [{"post": "Fine"}]})");
    SbsimResult next = runSbsim(
        { "run", at("plain.json").string(), "--root", m_root.string(), "--frames", frames.string(), "--trace", at("trace.jsonl").string() },
        { { "TMPDIR", temporary.string() } });
    EXPECT_EQ(next.status, 3) << "the killed run had the extension loaded: " << next.err;
    EXPECT_TRUE(leftovers(temporary).empty());
    EXPECT_FALSE(fs::exists(frames / "shot.png.tmp-AbC123"));
    EXPECT_TRUE(fs::exists(held)) << "a temporary that is being written stays";
    EXPECT_FALSE(fs::exists(unfinished)) << "a marker half made by a killed run is swept";
    EXPECT_TRUE(fs::exists(making)) << "a marker that is being made stays";
    close(holder);
    close(maker);
}

// X dies with the extension loaded; Z starts in safe mode because of it; Y, which was running
// beside them, dies while Z plays. Z clears X's marker only: the next start still sees Y's.
TEST_F(RunIsolation, ASafeSessionClearsOnlyTheMarkersItSawAtItsStart)
{
    writeFile(at("blocking.json"), blockingScenario(ownReceiver(4)).dump());
    nlohmann::json safe = blockingScenario(ownReceiver(5));
    writeFile(at("safe.json"), safe.dump());
    LiveRun y = startRun(at("blocking.json"), m_root);
    ASSERT_TRUE(y.readUntil("\"Ready\""));
    writeFile(at("x.json"), blockingScenario(ownReceiver(6)).dump());
    LiveRun x = startRun(at("x.json"), m_root);
    ASSERT_TRUE(x.readUntil("\"Ready\""));
    kill(x.pid, SIGKILL);
    x.wait();

    LiveRun z = startRun(at("safe.json"), m_root);
    ASSERT_TRUE(z.readUntil("\"safeMode\""));
    kill(y.pid, SIGKILL);
    y.wait();
    z.readToEnd();
    int zStatus = z.wait();
    EXPECT_TRUE(WIFEXITED(zStatus) && WEXITSTATUS(zStatus) == 3) << zStatus;

    writeFile(at("plain.json"), R"({"remoteLog": ")" + ownReceiver(7) + R"(", "steps": []})");
    SbsimResult next = runSbsim({ "run", at("plain.json").string(), "--root", m_root.string(), "--trace", at("trace.jsonl").string() });
    EXPECT_EQ(next.status, 3) << "Y died with the extension loaded";
    EXPECT_NE(next.err.find("TestExtension.dylib"), std::string::npos) << next.err;
}

}
