// The window's compositor draws only what changed from frame to frame; every frame it draws
// must be the very frame that drawing the window from nothing, with empty caches, gives. The
// built-in demo and a seeded random stream of gestures (shows, quick second swipes, crossings
// with the card's cross-fade, hand-backs, the deck, launches, closes, appearance and
// reduce-motion changes) are played through the real extension, a frame every 1/120 s while the
// clock moves, and each frame is compared with a full redraw. Every picture of a view taken
// meanwhile (each swipe's snapshot, copied from the last frame or drawn) is compared with the
// view drawn from nothing as well.

#include "GestureStreamChecker.h"

#include <quartz/Appearance.h>
#include <quartz/Clock.h>
#include <quartz/Render/Compositor.h>
#include <quartz/Render/LayerRenderer.h>
#include <runtime/MsgSend.h>
#include <springboard/SpringBoard.h>
#include <substrate/Substrate.h>
#include <support/PixelDifference.h>
#include <support/TemporaryFolder.h>
#include <uikit/Graphics/UIGraphics.h>
#include <uikit/UIAccessibility.h>
#include <uikit/UIWindow.h>

#include <DemoScenario.h>
#include <Scenario.h>
#include <Simulator.h>
#include <Trace.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace reliability;

constexpr double frameInterval = 1.0 / 120;

// The window drawn into one kept framebuffer by a compositor of its own, frame after frame, as
// the display draws it, the compositor lent to the window: pictures of its views may then be
// copied from the last frame.
class KeptFrames {
public:
    explicit KeptFrames(UIWindow* window)
        : m_window(window)
        , m_image(CGImage::create(window->bounds().size, 1, true))
        , m_context(CGContext::create(m_image.get()))
    {
        m_window->setFrameCompositor(&m_compositor);
    }
    ~KeptFrames() { m_window->setFrameCompositor(nullptr); }
    KeptFrames(const KeptFrames&) = delete;
    KeptFrames& operator=(const KeptFrames&) = delete;

    // Draws the next frame and compares it with the window drawn from nothing.
    std::string next()
    {
        m_window->layoutIfNeeded();
        m_compositor.renderFrame(m_window->layer(), m_context.get());
        Ref<CGImage> fresh = quartz::renderLayerToImage(m_window->layer(), 1, true);
        ++m_frames;
        return support::pixelDifference(*m_image, *fresh);
    }

    std::size_t frames() const { return m_frames; }
    const quartz::Compositor& compositor() const { return m_compositor; }

private:
    UIWindow* m_window;
    Ref<CGImage> m_image;
    Ref<CGContext> m_context;
    quartz::Compositor m_compositor;
    std::size_t m_frames { 0 };
};

// Every picture taken of a view while a check is on, compared at once with the view drawn from
// nothing by a compositor of its own, through the same placement, into a picture of the same
// size: whether it was copied from the window's last frame or drawn, it must be that picture.
struct SnapshotCheck {
    IMP previous { nullptr };
    bool on { false };
    std::size_t pictures { 0 };
    std::string failure;
};

SnapshotCheck& snapshotCheck()
{
    static SnapshotCheck check;
    return check;
}

bool checkedSnapshot(UIView* self, SEL cmd, CGRect rect, bool afterScreenUpdates)
{
    SnapshotCheck& check = snapshotCheck();
    bool drawn = rt::callIMP<bool>(check.previous, self, cmd, rect, afterScreenUpdates);
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!check.on || !drawn || !context)
        return drawn;
    CGImage& picture = *context->image();
    Ref<CGImage> fresh = CGImage::create(picture.size(), picture.scale(), picture.isOpaque());
    Ref<CGContext> into = CGContext::create(fresh.get());
    CGRect bounds = self->layer()->presentation().bounds;
    into->translateCTM(rect.origin.x, rect.origin.y);
    into->scaleCTM(rect.size.width / bounds.size.width, rect.size.height / bounds.size.height);
    into->translateCTM(-bounds.origin.x, -bounds.origin.y);
    quartz::renderLayerInContext(self->layer(), into.get());
    ++check.pictures;
    std::string difference = support::pixelDifference(picture, *fresh);
    if (check.failure.empty() && !difference.empty())
        check.failure = "picture " + std::to_string(check.pictures) + ": " + difference;
    return drawn;
}

// Checks every picture until the end of the scope.
class CheckingSnapshots {
public:
    CheckingSnapshots()
    {
        SnapshotCheck& check = snapshotCheck();
        if (!check.previous)
            MSHookMessageEx(UIView::staticClass(), NIM_SEL("drawViewHierarchyInRect:afterScreenUpdates:"), rt::makeIMP<&checkedSnapshot>(),
                &check.previous);
        check.on = true;
        check.pictures = 0;
        check.failure.clear();
    }
    ~CheckingSnapshots() { snapshotCheck().on = false; }

    std::size_t pictures() const { return snapshotCheck().pictures; }
    const std::string& failure() const { return snapshotCheck().failure; }
};

// A receiver of this process's own, so that tests side by side never compete for one.
std::string ownReceiver()
{
    unsigned pid = static_cast<unsigned>(getpid());
    return "127.64." + std::to_string((pid >> 8) & 255) + "." + std::to_string(pid & 255);
}

TEST(CompositorExactness, EveryFrameOfTheDemoIsTheFrameDrawnFromNothing)
{
    support::TemporaryFolder root;
    stageExtension(root.path(), NIMBREL_EXTENSION_PATH);
    sbsim::ScenarioError error;
    std::optional<sbsim::Scenario> scenario = sbsim::parseScenario(sbsim::demoScenarioText(), error);
    ASSERT_TRUE(scenario) << error.pointer << ": " << error.expected;
    scenario->remoteLog = ownReceiver();
    std::ofstream discard("/dev/null");
    sbsim::Trace trace(discard, [] { return CAClock::shared().now(); });
    sbsim::SimulatorOptions options;
    options.root = root.path();
    options.framesFolder = root.path();
    sbsim::Simulator simulator(*scenario, std::move(options), trace);
    std::string message;
    ASSERT_TRUE(simulator.start(message)) << message;

    KeptFrames frames(simulator.springBoard()->window());
    CheckingSnapshots snapshots;
    ASSERT_EQ(frames.next(), "") << "the first frame";
    for (std::size_t i = 0; i < scenario->steps.size(); ++i) {
        const sbsim::Step& step = scenario->steps[i];
        // The clock's advances a display frame at a time, each drawn.
        sbsim::Step part = step;
        int count = 1;
        if (step.kind == sbsim::StepKind::Advance) {
            count = std::max(1, static_cast<int>(std::lround(step.seconds / frameInterval)));
            part.seconds = step.seconds / count;
        }
        for (int k = 0; k < count; ++k) {
            ASSERT_TRUE(simulator.playStep(part, message)) << "step " << i << ": " << message;
            std::string failure = frames.next();
            ASSERT_EQ(failure, "") << "step " << i << ", frame " << k;
        }
    }
    EXPECT_EQ(frames.compositor().statistics().fullFrames, 1u) << "every later frame drew only its damage";
    EXPECT_GT(frames.frames(), 1000u);
    EXPECT_EQ(snapshots.failure(), "");
    EXPECT_GT(snapshots.pictures(), 0u);
}

TEST(CompositorExactness, EveryFrameOfARandomGestureStreamIsTheFrameDrawnFromNothing)
{
    support::TemporaryFolder root;
    fs::path extension = stageExtension(root.path(), NIMBREL_EXTENSION_PATH);
    sbsim::Scenario scenario = streamScenario();
    scenario.remoteLog = ownReceiver();
    std::ofstream discard("/dev/null");
    GestureStreamChecker checker(scenario, root.path(), discard);
    std::string message;
    ASSERT_TRUE(checker.start(extension, message)) << message;

    KeptFrames frames(checker.simulator().springBoard()->window());
    CheckingSnapshots snapshots;
    ASSERT_EQ(frames.next(), "");
    StreamGenerator generator(0x5eed'2027'0103ull, scenario);
    constexpr int eventCount = 700;
    for (int i = 0; i < eventCount; ++i) {
        if (i % 97 == 50)
            quartz::setCurrentAppearance(
                quartz::currentAppearance() == quartz::Appearance::Dark ? quartz::Appearance::Light : quartz::Appearance::Dark);
        if (i % 131 == 70)
            uikit::setReduceMotionEnabled(!UIAccessibilityIsReduceMotionEnabled());
        sbsim::Step step = generator.next();
        ASSERT_EQ(checker.play(step), "") << "event " << i << " (" << describe(step) << ")";
        // A few display frames after each event, the clock moving as the display asks.
        for (int k = 0; k < 3; ++k) {
            std::string failure = frames.next();
            ASSERT_EQ(failure, "") << "event " << i << " (" << describe(step) << "), frame " << k;
            CAClock::shared().advanceBy(frameInterval);
        }
    }
    quartz::setCurrentAppearance(quartz::Appearance::Light);
    uikit::setReduceMotionEnabled(false);
    EXPECT_EQ(frames.compositor().statistics().fullFrames, 1u);
    EXPECT_GT(checker.shownSeen(), 20u) << "the stream went through the overlay";
    EXPECT_EQ(snapshots.failure(), "");
    std::size_t copied = frames.compositor().statistics().framesCopied;
    EXPECT_GT(copied, 0u) << "pictures were copied from the frame";
    EXPECT_LT(copied, snapshots.pictures()) << "and others drawn";
}

}
