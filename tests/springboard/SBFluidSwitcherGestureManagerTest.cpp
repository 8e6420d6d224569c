/*
 * Sends the gesture manager its three transaction callbacks through the run time and watches two
 * outlets: the event observer, which gets the callback's short name, and the deck switcher, which
 * is told began, changed or ended. A recording deck stands in for the real one, so the tests see
 * exactly which messages arrive and with which gesture. The fixture owns manager, deck and
 * transaction, and swaps the process-wide observer in and out around each test. The last test
 * replaces one callback and checks that the original still runs behind it.
 */
#include <springboard/SpringBoardClasses.h>
#include <substrate/Substrate.h>

#include <gtest/gtest.h>

namespace {

// A deck switcher that writes down what the gesture manager drives.
class RecordingDeck : public NSObject {
public:
    // The class is built on the first call and then kept in a function-local static, so its name
    // is registered once. The manager reaches the deck by these three selectors, which is why a
    // plain NSObject can take the deck's place.
    static Class staticClass()
    {
        static Class cls = rt::ClassBuilder<RecordingDeck>("RecordingDeck", NSObject::staticClass())
                               .method<&RecordingDeck::began>("handleSwitcherGestureBegan:")
                               .method<&RecordingDeck::changed>("handleSwitcherGestureChanged:")
                               .method<&RecordingDeck::ended>("handleSwitcherGestureEnded:")
                               .build();
        return cls;
    }
    void began(Object* gesture) { note("began", gesture); }
    void changed(Object* gesture) { note("changed", gesture); }
    void ended(Object* gesture) { note("ended", gesture); }

    // note() appends to both lists together, so entry i of one belongs to entry i of the other.
    // The gestures are raw pointers: a test that looks at them must keep its gesture alive.
    std::vector<std::string> calls;
    std::vector<Object*> gestures;

private:
    void note(const char* what, Object* gesture)
    {
        calls.push_back(what);
        gestures.push_back(gesture);
    }
};

Ref<SBFluidSwitcherGesture> gestureAt(double x, double y, unsigned long long phase, double speed)
{
    return make<SBFluidSwitcherGesture>(make<SBFluidSwitcherGestureEvent>(CGPointMake(x, y), phase, speed).get());
}

class GestureManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The observer is shared by the whole process and the lambda captures this fixture, so the
        // one it replaces is kept and put back in TearDown, before the fixture dies.
        m_previous = springboard::setEventObserver({ .gestureCallback = [this](std::string_view call) { m_reported.emplace_back(call); } });
        m_manager = make<SBFluidSwitcherGestureManager>();
        m_deck = make<RecordingDeck>();
        // The manager does not keep the deck alive; m_deck does that for the length of the test.
        m_manager->setDeckSwitcher(m_deck.get());
        m_transaction = make<SBFluidSwitcherGestureTransaction>(1);
    }
    void TearDown() override { springboard::setEventObserver(std::move(m_previous)); }

    // Goes by selector rather than by a C++ call, so that a replaced implementation is the one
    // that runs, as the hook test needs.
    void send(const char* selector, Object* gesture) { msgSend<void>(m_manager, sel_registerName(selector), m_transaction.get(), gesture); }

    springboard::EventObserver m_previous;
    std::vector<std::string> m_reported;
    Ref<SBFluidSwitcherGestureManager> m_manager;
    Ref<RecordingDeck> m_deck;
    Ref<SBFluidSwitcherGestureTransaction> m_transaction;
};

TEST_F(GestureManagerTest, OwnCallbacksReportThemselvesAndDriveTheDeckSwitcher)
{
    Ref<SBFluidSwitcherGesture> gesture = gestureAt(195, 800, 1, 0.0);
    send("fluidSwitcherGestureTransaction:didBeginGesture:", gesture.get());
    send("fluidSwitcherGestureTransaction:didUpdateGesture:", gesture.get());
    send("fluidSwitcherGestureTransaction:didEndGesture:", gesture.get());
    EXPECT_EQ(m_reported, (std::vector<std::string> { "didBeginGesture", "didUpdateGesture", "didEndGesture" }));
    EXPECT_EQ(m_deck->calls, (std::vector<std::string> { "began", "changed", "ended" }));
    for (Object* g : m_deck->gestures)
        EXPECT_EQ(g, gesture.get()) << "the deck gets the gesture it was called with";
}

TEST_F(GestureManagerTest, ANullGestureIsReportedButDrivesNothing)
{
    send("fluidSwitcherGestureTransaction:didUpdateGesture:", nullptr);
    EXPECT_EQ(m_reported, std::vector<std::string> { "didUpdateGesture" });
    EXPECT_TRUE(m_deck->calls.empty());
}

TEST_F(GestureManagerTest, TheDeckSwitcherIsHeldWeakly)
{
    // Drops the last strong reference, so the deck is destroyed and the manager's weak reference
    // must read as null rather than dangle.
    m_deck = nullptr;
    EXPECT_EQ(m_manager->deckSwitcher(), nullptr);
    send("fluidSwitcherGestureTransaction:didBeginGesture:", gestureAt(0, 0, 1, 0.0).get());
    EXPECT_EQ(m_reported, std::vector<std::string> { "didBeginGesture" }) << "with no deck left the callback still runs";
}

TEST(SBFluidSwitcherGestureEvent, AnswersLocationPhaseAndPeakSpeedWithThePlatformsTypes)
{
    // The negative y must come back unchanged: a location may lie outside the container.
    Ref<SBFluidSwitcherGesture> gesture = gestureAt(12.5, -3, 3, 2000.0);
    Ref<Object> event = msgSend<Ref<Object>>(gesture, NIM_SEL("gestureEvent"));
    // The type given to msgSend has to match what the method returns, here a structure by value
    // and below an unsigned 64-bit integer and a double.
    CGPoint p = msgSend<CGPoint>(event, NIM_SEL("locationInContainerView"));
    EXPECT_EQ(p.x, 12.5);
    EXPECT_EQ(p.y, -3);
    EXPECT_EQ(msgSend<unsigned long long>(event, NIM_SEL("phase")), 3u);
    EXPECT_EQ(msgSend<double>(event, NIM_SEL("peakSpeed")), 2000.0);
    EXPECT_FALSE(msgSend<Ref<Object>>(make<SBFluidSwitcherGesture>(), NIM_SEL("gestureEvent")))
        << "a gesture without an event answers null";
}

// A replacement, as an extension installs one: it runs SpringBoard's own callback through the
// slot and notes that it ran.
IMP previousBegin = nullptr;
int hookRuns = 0;
// The parameters are self, the selector and then the two arguments of the callback, in that order.
// Passing all four on is what lets SpringBoard's own callback report the event and drive the deck.
void hookedBegin(id self, SEL cmd, id transaction, id gesture)
{
    ++hookRuns;
    rt::callIMP<void>(previousBegin, self, cmd, transaction, gesture);
}

TEST_F(GestureManagerTest, AHookedCallbackRunsTheHookWhichReachesSpringBoardsOwn)
{
    Class cls = objc_getClass("SBFluidSwitcherGestureManager");
    SEL sel = NIM_SEL("fluidSwitcherGestureTransaction:didBeginGesture:");
    // The hook changes the class itself, not just m_manager, so the original is saved first to be
    // restored after the send. Otherwise later tests in the same process would run the hook too.
    IMP original = method_getImplementation(class_getInstanceMethod(cls, sel));
    MSHookMessageEx(cls, sel, rt::makeIMP<&hookedBegin>(), &previousBegin);
    send("fluidSwitcherGestureTransaction:didBeginGesture:", gestureAt(1, 2, 1, 0.0).get());
    method_setImplementation(class_getInstanceMethod(cls, sel), original);
    EXPECT_EQ(hookRuns, 1);
    // One report and one "began" show that the original ran once, through previousBegin, and was
    // not skipped or doubled.
    EXPECT_EQ(m_reported, std::vector<std::string> { "didBeginGesture" });
    EXPECT_EQ(m_deck->calls, std::vector<std::string> { "began" });
}

}
