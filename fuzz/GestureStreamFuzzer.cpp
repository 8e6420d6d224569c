// Gesture streams from the fuzzer's bytes: each input becomes up to 64 events of every kind
// (swipes with any position, phase and peak speed, null gestures, launches, deletions, music,
// orientation, posts and clock advances), played through the loaded extension in the
// simulated SpringBoard, with the router's and overlay's invariants checked after each.
//
// SpringBoard and the extension start once per process, so one input's events play on the
// state the earlier inputs left; a failing input is replayed with the corpus it came with.
// The extension's path comes from the build (NIMBREL_EXTENSION_PATH).

#include <GestureStreamChecker.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

using namespace reliability;

struct Session {
    sbsim::Scenario scenario { streamScenario() };
    std::filesystem::path root;
    std::ofstream discard { "/dev/null" };
    std::unique_ptr<GestureStreamChecker> checker;

    Session()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "nimbrel-fuzz-stream-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        unsigned pid = static_cast<unsigned>(getpid());
        scenario.remoteLog = "127.65." + std::to_string((pid >> 8) & 255) + "." + std::to_string(pid & 255);
        std::filesystem::path extension = stageExtension(root, NIMBREL_EXTENSION_PATH);
        checker = std::make_unique<GestureStreamChecker>(scenario, root, discard);
        std::string message;
        if (!checker->start(extension, message)) {
            std::fprintf(stderr, "gesture stream fuzzer: %s\n", message.c_str());
            std::abort();
        }
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Session* session = new Session;
    std::size_t at = 0;
    // Two bytes a number; an exhausted input reads zeros, which the generator takes as its
    // first choice of everything.
    StreamGenerator generator(
        [&]() -> std::uint64_t {
            std::uint64_t value = 0;
            for (int i = 0; i < 2 && at < size; ++i)
                value = (value << 8) | data[at++];
            return value;
        },
        session->scenario);
    for (int event = 0; event < 64 && at < size; ++event) {
        sbsim::Step step = generator.next();
        std::string failure = session->checker->play(step);
        if (!failure.empty()) {
            std::fprintf(stderr, "gesture stream fuzzer: after %s: %s\n", describe(step).c_str(), failure.c_str());
            std::abort();
        }
    }
    return 0;
}
