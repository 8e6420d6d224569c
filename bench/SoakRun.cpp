// A soak run: a thousand switcher swipes over thirty applications (or as many as asked),
// through the simulated SpringBoard with the real extension loaded. Every third application
// shows a photograph-like region, seeded noise over a quarter of its screen, so that what the
// pictures cost is not only that of flat test screens. The record cache keeps one record per
// application (with its own full-screen snapshot), so once every application has a record the
// process's memory must stop growing.
//
// The run reports where the memory goes (the records' packed and decoded snapshots, their
// icons, the applications' photograph, the rest) and checks:
//   - the cache holds one record per application launched, no more and no fewer;
//   - no more snapshots stay decoded than the platform keeps decoded (the four most recent
//     large pictures);
//   - every other record, its packed snapshot and its icon, stays within its budget: 1 MiB on
//     a plain screen, 4 MiB on a photograph-like one;
//   - the peak resident size stays within what the cache holds, plus the photograph, plus a
//     stated margin for everything else (a fixed part for the code, the libraries, the spare
//     full-screen buffers, the compression area, SpringBoard's home screen and the rest of the
//     heap, and a part per application for SpringBoard's own screen and records of it);
//   - after the warm-up (two visits to every application) the peak grows by little more.
//   - with thirty applications the peak is at most 150 MiB, with three hundred at most 400.
// Every swipe is drawn as the display draws it: real frames of SpringBoard's window into a
// window-sized framebuffer, one every 1/30 s by default (--fps), through the show, the
// tracking, the hide and until nothing moves, so that the peak holds the framebuffer and what
// the renderer keeps to draw the frames.
// Run it under the sanitizer build to have the leak checker look at the end too; there the
// resident size is no measure and only the checks that do not read it count.
//
//     soak_run [SWIPES [APPLICATIONS]] [--fps N]    exit status 0 when every check holds, 1
//                                                   when one does not, 2 for a wrong command line

#include "NullBuffer.h"
#include "WindowFrames.h"

#include <foundation/Foundation.h>
#include <quartz/CALayer.h>
#include <quartz/Clock.h>
#include <quartz/Image.h>
#include <quartz/Render/Compositor.h>
#include <springboard/SpringBoard.h>
#include <uikit/UIImage.h>

#include <Scenario.h>
#include <Simulator.h>
#include <Trace.h>
#include <dlfcn.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

int applications = 30;
constexpr double mebibyte = 1024.0 * 1024.0;
// Everything the cache and the photograph do not account for. A fixed part: the code and the
// libraries (about 15 MiB), the two spare full-screen buffers the platform keeps for the next
// picture (about 23 MiB), the area pictures are compressed in (up to 4 MiB), SpringBoard's home
// screen and the rest of the heap (about 12 MiB). And a part per application: SpringBoard's
// screen of it and its records of it (about 30 KiB each).
constexpr double fixedMarginBytes = 64.0 * mebibyte;
// What drawing the frames adds: the window-sized framebuffer (about 12 MiB) and what the
// window's compositor keeps (its budget), with the surfaces a frame makes and gives up again
// (groups, a backdrop's buffers: about 24 MiB, which the heap keeps once they are freed).
constexpr double framesMarginBytes = 36.0 * mebibyte + static_cast<double>(quartz::Compositor::defaultBudget);
constexpr double marginPerApplicationBytes = 48.0 * 1024;
// Once every application has a record, the swipes after it may add no more than this.
constexpr double growthAfterWarmUpBytes = 16.0 * mebibyte;
// The platform keeps this many large pictures decoded, the most recently drawn or made; every
// other snapshot is held packed.
constexpr std::size_t decodedPicturesKept = 4;
// The peak resident size asked of the two sizes of run that the performance notes give.
struct PeakGoal {
    int applications;
    double bytes;
};
constexpr PeakGoal peakGoals[] = { { 30, 150.0 * mebibyte }, { 300, 400.0 * mebibyte } };

// What one record may take, its packed snapshot and its icon, by kind of screen.
constexpr double plainRecordBudgetBytes = 1.0 * mebibyte;
constexpr double photoRecordBudgetBytes = 4.0 * mebibyte;

// The address sanitizer's shadow memory and quarantine make the resident size no measure of
// what the program holds (the quarantine alone fills for as long as frees arrive), so there
// neither the bound nor the growth is checked: the other checks and the leak checker count.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// The process's peak resident size in bytes, as the kernel counts it.
double peakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) * 1024;
    }
    return 0;
}

// The bytes an image's pixels take now (packed or not).
double imageBytes(UIImage* image)
{
    if (!image || !image->CGImage())
        return 0;
    return static_cast<double>(image->CGImage()->residentBytes());
}

bool photoLike(int application) { return application % 3 == 0; }

// What the records of one kind of screen take while their snapshots are packed.
struct OffScreenRecords {
    std::size_t count { 0 };
    double bytes { 0 };
    double largest { 0 };

    void add(double recordBytes)
    {
        ++count;
        bytes += recordBytes;
        largest = std::max(largest, recordBytes);
    }
};

struct CacheFigures {
    std::size_t records { 0 };
    std::size_t packedSnapshots { 0 }, decodedSnapshots { 0 }, icons { 0 };
    double packedSnapshotBytes { 0 }, decodedSnapshotBytes { 0 }, iconBytes { 0 };
    OffScreenRecords plain, photo;

    double bytes() const { return packedSnapshotBytes + decodedSnapshotBytes + iconBytes; }
};

// What the extension's record cache holds in pictures, read through its exported state.
CacheFigures cacheFigures()
{
    CacheFigures figures;
    auto** cache = static_cast<NSDictionary**>(dlsym(RTLD_DEFAULT, "mutableReusableContainersData"));
    if (!cache || !*cache)
        return figures;
    for (auto& [key, entry] : (*cache)->entries()) {
        auto* snapshot = objectCast<UIImage>(msgSend<Ref<Object>>(entry.object, NIM_SEL("snapshot")).get());
        auto* icon = objectCast<UIImage>(msgSend<Ref<Object>>(entry.object, NIM_SEL("icon")).get());
        ++figures.records;
        double snapshotBytes = imageBytes(snapshot);
        bool packed = snapshot && snapshot->CGImage() && snapshot->CGImage()->isCompressed();
        if (packed) {
            ++figures.packedSnapshots;
            figures.packedSnapshotBytes += snapshotBytes;
        } else {
            ++figures.decodedSnapshots;
            figures.decodedSnapshotBytes += snapshotBytes;
        }
        if (icon) {
            ++figures.icons;
            figures.iconBytes += imageBytes(icon);
        }
        if (!packed)
            continue;
        const std::string& name = key;
        int application = std::atoi(name.c_str() + std::min<std::size_t>(name.size(), std::strlen("com.example.app")));
        (photoLike(application) ? figures.photo : figures.plain).add(snapshotBytes + imageBytes(icon));
    }
    return figures;
}

// The photographs belong to the applications' own screens, which the simulator keeps in its
// process although on the phone they live in the applications' own memory. So that they cost
// this process what one photograph costs, they are windows onto one texture of seeded noise,
// each application's at its own offset: every photograph-like screen still shows pixels that
// no compressor can shrink much, in rows that repeat nowhere on the screen.
constexpr int photoOffsets = 64;
Ref<CGImage> photoTexture;

CGImage* sharedPhotoTexture(int width, int height, double scale)
{
    if (photoTexture)
        return photoTexture.get();
    int textureWidth = width + photoOffsets, textureHeight = height + photoOffsets;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(textureWidth) * static_cast<std::size_t>(textureHeight));
    std::mt19937 random(2654435761u);
    for (std::uint32_t& pixel : pixels)
        pixel = 0xff000000u | (static_cast<std::uint32_t>(random()) & 0xffffffu);
    photoTexture = CGImage::createWithPixels(textureWidth, textureHeight, scale, true, pixels.data());
    return photoTexture.get();
}

double photoTextureBytes() { return photoTexture ? static_cast<double>(photoTexture->bytesPerRow()) * photoTexture->pixelHeight() : 0; }

// The lower quarter of the screen, as a photograph in a feed would fill it.
void addPhotoRegion(SpringBoard* springBoard, int application)
{
    SBAppScreenView* screen = springBoard->mainDisplay()->shownScreen();
    if (!screen)
        return;
    CGRect bounds = screen->bounds();
    CGSize size = CGSizeMake(bounds.size.width, bounds.size.height / 4);
    double scale = 3;
    CGImage* texture = sharedPhotoTexture(static_cast<int>(size.width * scale), static_cast<int>(size.height * scale), scale);
    if (!texture)
        return;
    // Whole pixels of offset, so that the texture is drawn pixel for pixel; no two of the first
    // 4096 photograph-like applications share one.
    int photoIndex = application / 3;
    int offsetX = photoIndex * 37 % photoOffsets;
    int offsetY = (photoIndex * 53 + photoIndex / photoOffsets) % photoOffsets;
    Ref<CALayer> window = CALayer::layer();
    window->setFrame(CGRectMake(0, bounds.size.height - size.height - 30, size.width, size.height));
    window->setMasksToBounds(true);
    Ref<CALayer> photo = CALayer::layer();
    photo->setFrame(CGRectMake(-offsetX / scale, -offsetY / scale, texture->size().width, texture->size().height));
    photo->setContents(texture);
    window->addSublayer(photo);
    screen->layer()->addSublayer(window);
}

std::string setUp()
{
    std::ostringstream json;
    // No receiver named: the simulator picks a free loopback address, so runs side by side do
    // not collide.
    json << R"({"apps": [)";
    for (int i = 0; i < applications; ++i)
        json << (i ? "," : "") << R"({"bundleID": "com.example.app)" << i << R"(", "name": "App )" << i << R"("})";
    json << R"(], "steps": []})";
    return json.str();
}

// Refuses anything but a whole number within the range, saying what was expected.
CLI::Validator wholeNumber(long least, long most)
{
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            char* end = nullptr;
            errno = 0;
            long value = std::strtol(text.c_str(), &end, 10);
            if (end == text.c_str() || *end || errno || value < least || value > most)
                return "a whole number from " + std::to_string(least) + " to " + std::to_string(most) + " is needed, not " + text;
            return {};
        },
        "N");
}

sbsim::Step swipe(sbsim::SwipeStage stage, double x, double y, double peakSpeed = 0)
{
    sbsim::Step step;
    step.kind = sbsim::StepKind::Swipe;
    step.stage = stage;
    step.x = x;
    step.y = y;
    step.peakSpeed = peakSpeed;
    step.phase = stage == sbsim::SwipeStage::Begin ? 1 : stage == sbsim::SwipeStage::Update ? 2 : 3;
    return step;
}

}

int main(int argc, char** argv)
{
    int swipes = 1000;
    int framesPerSecond = 30;
    CLI::App app { "soak_run: swipes over many applications through the simulated SpringBoard with the extension, drawing every "
                   "frame, and checks of the memory they leave held." };
    app.name("soak_run");
    app.add_option("SWIPES", swipes, "how many swipes (default 1000)")->check(wholeNumber(1, 100000000));
    app.add_option("APPLICATIONS", applications, "over how many applications (default 30)")->check(wholeNumber(1, 10000));
    app.add_option(
           "--fps", framesPerSecond, "frames drawn per second of the clock (default 30; the display's 120 takes four times as long)")
        ->check(wholeNumber(1, 240));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "soak_run: %s (soak_run --help says how it is used)\n", e.what());
        return 2;
    }
    sbsim::ScenarioError error;
    auto scenario = sbsim::parseScenario(setUp(), error);
    if (!scenario) {
        std::fprintf(stderr, "soak_run: %s: %s\n", error.pointer.c_str(), error.expected.c_str());
        return 1;
    }
    bench::NullBuffer nothing;
    std::ostream out(&nothing);
    sbsim::Trace trace(out, [] { return CAClock::shared().now(); });
    sbsim::SimulatorOptions options;
    options.root = NIMBREL_STAGING_ROOT;
    // Never destroyed: SpringBoard's objects hold images whose drawing caches are torn down at
    // exit, and destroying them after that would touch freed caches.
    auto* simulator = new sbsim::Simulator(*scenario, options, trace);
    std::string message;
    if (!simulator->start(message)) {
        std::fprintf(stderr, "soak_run: %s\n", message.c_str());
        return 1;
    }
    WindowFrames display(simulator->springBoard()->window(), framesPerSecond);
    auto play = [&](const sbsim::Step& step) {
        if (!simulator->playStep(step, message)) {
            std::fprintf(stderr, "soak_run: %s\n", message.c_str());
            std::exit(1);
        }
    };

    // A step through the applications that visits every one of them before any again.
    int step = 7;
    while (std::gcd(step, applications) != 1)
        ++step;
    double peakAfterWarmUp = 0;
    std::set<int> launched, withPhoto;
    for (int i = 0; i < swipes; ++i) {
        int application = static_cast<int>(static_cast<long>(i) * step % applications);
        sbsim::Step launch;
        launch.kind = sbsim::StepKind::Launch;
        launch.bundleID = "com.example.app" + std::to_string(application);
        play(launch);
        launched.insert(application);
        if (photoLike(application) && withPhoto.insert(application).second)
            addPhotoRegion(simulator->springBoard(), application);
        play(swipe(sbsim::SwipeStage::Begin, 195, 840));
        // Every fourth swipe is a fast flick handed back to SpringBoard; the others move over
        // the router and end where nothing is.
        bool flick = i % 4 == 3;
        display.draw();
        play(swipe(sbsim::SwipeStage::Update, 233.82, 639.11, flick ? 3000 : 400));
        display.drawFor(0.3);
        play(swipe(sbsim::SwipeStage::Update, 150, 500, flick ? 3000 : 400));
        display.draw();
        play(swipe(sbsim::SwipeStage::End, 195, 840));
        display.drawFor(1.2);
        display.drawUntilStill();
        if (i == applications * 2)
            peakAfterWarmUp = peakResidentBytes();
    }

    CacheFigures figures = cacheFigures();
    double peak = peakResidentBytes();
    double photograph = photoTextureBytes();
    double margin = fixedMarginBytes + framesMarginBytes + marginPerApplicationBytes * static_cast<double>(launched.size());
    double bound = figures.bytes() + photograph + margin;
    auto mib = [](double bytes) { return bytes / mebibyte; };
    auto verdict = [](bool holds, const char* good, const char* bad) { return holds ? good : bad; };

    std::printf("soak_run: %d swipes over %d applications\n", swipes, applications);
    std::printf("  record cache: %zu records, %.1f MiB\n", figures.records, mib(figures.bytes()));
    std::printf("    snapshots packed: %zu, %.1f MiB; decoded: %zu, %.1f MiB; icons: %zu, %.1f MiB\n", figures.packedSnapshots,
        mib(figures.packedSnapshotBytes), figures.decodedSnapshots, mib(figures.decodedSnapshotBytes), figures.icons,
        mib(figures.iconBytes));
    bool oneRecordEach = figures.records == launched.size();
    std::printf("  one record per application launched (%zu): %s\n", launched.size(), verdict(oneRecordEach, "yes", "NO"));
    bool fewDecoded = figures.decodedSnapshots <= decodedPicturesKept;
    std::printf("  snapshots decoded, at most %zu: %s\n", decodedPicturesKept, verdict(fewDecoded, "yes", "TOO MANY"));
    bool withinBudgets = true;
    auto reportRecords = [&](const char* kind, const OffScreenRecords& records, double budget) {
        if (!records.count)
            return;
        bool within = records.largest <= budget;
        withinBudgets = withinBudgets && within;
        std::printf("  per off-screen record, %s: %.2f MiB on average, %.2f at most (%zu records; budget %.0f MiB): %s\n", kind,
            mib(records.bytes / static_cast<double>(records.count)), mib(records.largest), records.count, mib(budget),
            verdict(within, "within", "EXCEEDED"));
    };
    reportRecords("plain screens", figures.plain, plainRecordBudgetBytes);
    reportRecords("photograph-like screens", figures.photo, photoRecordBudgetBytes);
    std::printf("  the applications' photograph texture: %.1f MiB\n", mib(photograph));
    quartz::CompositorStatistics drawn = display.compositor().statistics();
    std::printf("  the window's compositor keeps: %.1f MiB at the end, %.1f MiB at most (its budget %.0f MiB)\n",
        mib(static_cast<double>(drawn.cacheBytes)), mib(static_cast<double>(drawn.peakCacheBytes)),
        mib(static_cast<double>(quartz::Compositor::defaultBudget)));
    if (peakAfterWarmUp > 0)
        std::printf("  peak resident: %.1f MiB after warm-up, %.1f MiB at the end\n", mib(peakAfterWarmUp), mib(peak));
    else
        std::printf("  peak resident: %.1f MiB at the end\n", mib(peak));
    std::printf("  the rest (code, libraries, spare buffers, SpringBoard, heap): %.1f MiB\n", mib(peak - figures.bytes() - photograph));

    bool within = sanitized || peak <= bound;
    std::printf("  bound (cache + photograph + %.0f MiB + %.0f MiB for the frames + %.0f KiB per application): %.1f MiB: %s\n",
        mib(fixedMarginBytes), mib(framesMarginBytes), marginPerApplicationBytes / 1024, mib(bound),
        sanitized ? "not checked under the address sanitizer" : verdict(within, "within", "EXCEEDED"));
    bool meetsGoal = true;
    for (const PeakGoal& goal : peakGoals) {
        if (goal.applications != applications)
            continue;
        meetsGoal = sanitized || peak <= goal.bytes;
        std::printf("  peak with %d applications, at most %.0f MiB: %s\n", goal.applications, mib(goal.bytes),
            sanitized ? "not checked under the address sanitizer" : verdict(meetsGoal, "met", "MISSED"));
    }
    bool steady = sanitized || peakAfterWarmUp == 0 || peak <= peakAfterWarmUp + growthAfterWarmUpBytes;
    if (peakAfterWarmUp > 0)
        std::printf("  growth after warm-up: %.1f MiB (at most %.0f): %s\n", mib(peak - peakAfterWarmUp), mib(growthAfterWarmUpBytes),
            sanitized ? "not checked under the address sanitizer" : verdict(steady, "steady", "GROWING"));
    else
        std::printf("  growth after warm-up: not measured, the run ends before every application was visited twice\n");
    return oneRecordEach && fewDecoded && withinBudgets && within && steady && meetsGoal ? 0 : 1;
}
