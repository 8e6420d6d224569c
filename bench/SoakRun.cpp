// A soak run: a thousand switcher swipes over thirty applications (or as many as asked),
// through the simulated SpringBoard with the real extension loaded. Every third application
// shows a photograph-like region, seeded noise over a quarter of its screen, so that what the
// pictures cost is not only that of flat test screens. The record cache keeps one record per
// application (with its full-screen snapshot), so once every application has a record the
// process's memory must stop growing: the run reports its peak resident size and checks that
// it stays within the cache's own size plus a fixed margin for the process's code, SpringBoard
// and the renderer's caches. Run it under the sanitizer build to have the leak checker look
// at the end too.
//
//     soak_run [swipes [applications]]    exit status 0 when memory stayed within bounds

#include <foundation/Foundation.h>
#include <quartz/CALayer.h>
#include <quartz/Clock.h>
#include <quartz/Image.h>
#include <springboard/SpringBoard.h>
#include <uikit/UIImage.h>

#include <Scenario.h>
#include <Simulator.h>
#include <Trace.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

int applications = 30;
// Everything but the cache: libraries, SpringBoard's screens and icons, the renderer's kept
// masks and copies, the allocator's slack.
constexpr double marginBytes = 128.0 * 1024 * 1024;
// Once every application has a record, the swipes after it may add no more than this.
constexpr double growthAfterWarmUpBytes = 16.0 * 1024 * 1024;

// The address sanitizer's shadow memory and quarantine make the resident size no measure of
// what the program holds, so there only the growth and the leak checker count.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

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

// The bytes an image's pixels take now (compressed or not).
double imageBytes(Object* object)
{
    auto* image = objectCast<UIImage>(object);
    if (!image || !image->CGImage())
        return 0;
    return static_cast<double>(image->CGImage()->residentBytes());
}

bool photoLike(int application) { return application % 3 == 0; }

struct CacheFigures {
    std::size_t records { 0 };
    double bytes { 0 };
    // Per kind of screen: records and the bytes their snapshots and icons take.
    std::size_t plainRecords { 0 }, photoRecords { 0 };
    double plainBytes { 0 }, photoBytes { 0 };
};

// The bytes the extension's record cache holds in pictures, read through its exported state.
CacheFigures cacheFigures()
{
    CacheFigures figures;
    auto** cache = static_cast<NSDictionary**>(dlsym(RTLD_DEFAULT, "mutableReusableContainersData"));
    if (!cache || !*cache)
        return figures;
    for (auto& [key, entry] : (*cache)->entries()) {
        double bytes = imageBytes(msgSend<Ref<Object>>(entry.object, NIM_SEL("snapshot")).get())
            + imageBytes(msgSend<Ref<Object>>(entry.object, NIM_SEL("icon")).get());
        const std::string& name = key;
        int application = std::atoi(name.c_str() + std::min<std::size_t>(name.size(), std::strlen("com.example.app")));
        ++figures.records;
        figures.bytes += bytes;
        if (photoLike(application)) {
            ++figures.photoRecords;
            figures.photoBytes += bytes;
        } else {
            ++figures.plainRecords;
            figures.plainBytes += bytes;
        }
    }
    return figures;
}

// The photographs belong to the applications' own screens, which the simulator keeps in its
// process although on the phone they live in the applications' own memory. So that they cost
// this process what one photograph costs, they are windows onto one texture of seeded noise,
// each application's at its own offset: every photograph-like screen still shows pixels that
// no compressor can shrink much, in rows that repeat nowhere on the screen. Its bytes are
// counted apart.
constexpr int photoOffsets = 64;
Ref<CGImage> photoTexture;
double photoBytes = 0;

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
    if (photoTexture)
        photoBytes = static_cast<double>(photoTexture->bytesPerRow()) * photoTexture->pixelHeight();
    return photoTexture.get();
}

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
    window->addSublayer(photo.get());
    screen->layer()->addSublayer(window.get());
}

std::string setUp()
{
    std::ostringstream json;
    json << R"({"remoteLog": "127.0.0.92", "apps": [)";
    for (int i = 0; i < applications; ++i)
        json << (i ? "," : "") << R"({"bundleID": "com.example.app)" << i << R"(", "name": "App )" << i << R"("})";
    json << R"(], "steps": []})";
    return json.str();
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
    int swipes = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (swipes <= 0) {
        std::fprintf(stderr, "soak_run: the number of swipes must be a positive whole number\n");
        return 2;
    }
    applications = argc > 2 ? std::atoi(argv[2]) : 30;
    if (applications <= 0 || applications > 10000) {
        std::fprintf(stderr, "soak_run: the number of applications must be a whole number from 1 to 10000\n");
        return 2;
    }
    sbsim::ScenarioError error;
    auto scenario = sbsim::parseScenario(setUp(), error);
    if (!scenario) {
        std::fprintf(stderr, "soak_run: %s: %s\n", error.pointer.c_str(), error.expected.c_str());
        return 1;
    }
    NullBuffer nothing;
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
    auto play = [&](const sbsim::Step& step) {
        if (!simulator->playStep(step, message)) {
            std::fprintf(stderr, "soak_run: %s\n", message.c_str());
            std::exit(1);
        }
    };

    double peakAfterWarmUp = 0;
    std::map<int, bool> withPhoto;
    for (int i = 0; i < swipes; ++i) {
        int application = (i * 7) % applications;
        sbsim::Step launch;
        launch.kind = sbsim::StepKind::Launch;
        launch.bundleID = "com.example.app" + std::to_string(application);
        play(launch);
        if (photoLike(application) && !withPhoto[application]) {
            addPhotoRegion(simulator->springBoard(), application);
            withPhoto[application] = true;
        }
        play(swipe(sbsim::SwipeStage::Begin, 195, 840));
        // Every fourth swipe is a fast flick handed back to SpringBoard; the others move over
        // the router and end where nothing is.
        bool flick = i % 4 == 3;
        play(swipe(sbsim::SwipeStage::Update, 233.82, 639.11, flick ? 3000 : 400));
        CAClock::shared().advanceBy(0.3);
        play(swipe(sbsim::SwipeStage::Update, 150, 500, flick ? 3000 : 400));
        play(swipe(sbsim::SwipeStage::End, 195, 840));
        CAClock::shared().advanceBy(1.2);
        if (i == applications * 2)
            peakAfterWarmUp = peakResidentBytes();
    }

    CacheFigures figures = cacheFigures();
    double cache = figures.bytes;
    double peak = peakResidentBytes();
    double bound = cache + photoBytes + marginBytes;
    constexpr double mebibyte = 1024 * 1024;
    std::printf("soak_run: %d swipes over %d applications\n", swipes, applications);
    std::printf("  record cache: %zu records, %.1f MiB of pictures\n", figures.records, cache / mebibyte);
    if (figures.plainRecords)
        std::printf("  per record, plain screens: %.2f MiB (%zu records)\n", figures.plainBytes / figures.plainRecords / mebibyte,
            figures.plainRecords);
    if (figures.photoRecords)
        std::printf("  per record, photograph-like screens: %.2f MiB (%zu records)\n", figures.photoBytes / figures.photoRecords / mebibyte,
            figures.photoRecords);
    std::printf("  peak resident: %.1f MiB after warm-up, %.1f MiB at the end\n", peakAfterWarmUp / mebibyte, peak / mebibyte);
    std::printf("  of which the applications' photograph texture: %.1f MiB; without it %.1f MiB\n", photoBytes / mebibyte,
        (peak - photoBytes) / mebibyte);
    bool within = sanitized || peak <= bound;
    bool steady = peakAfterWarmUp == 0 || peak <= peakAfterWarmUp + growthAfterWarmUpBytes;
    std::printf("  bound (cache + photograph + %.0f MiB): %.1f MiB: %s\n", marginBytes / mebibyte, bound / mebibyte,
        sanitized    ? "not checked under the address sanitizer"
            : within ? "within"
                     : "EXCEEDED");
    std::printf("  growth after warm-up: %.1f MiB (at most %.0f): %s\n", (peak - peakAfterWarmUp) / (1024 * 1024),
        growthAfterWarmUpBytes / (1024 * 1024), steady ? "steady" : "GROWING");
    return within && steady ? 0 : 1;
}
