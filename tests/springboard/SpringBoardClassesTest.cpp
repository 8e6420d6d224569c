/*
 * Checks the SpringBoard classes from the side the extension sees: looked up by name, called by
 * selector, and matched to the C++ objects behind them. A table fixes the operations and their
 * type encodings, and the later tests cover the shared media controller, the spotlight server and
 * application colours. The shared objects outlive a test, so the test that changes them puts their
 * state back before it ends.
 */
#include <springboard/SpringBoardClasses.h>

#include <gtest/gtest.h>

namespace {

// Every SpringBoard operation that the extension calls, as it calls it: found by class name
// and selector, with the encoding of the call it makes.
TEST(SpringBoardClasses, AreFoundByNameWithTheOperationsAndEncodingsTheExtensionUses)
{
    struct Case {
        const char* className;
        const char* selector;
        bool classMethod;
        const char* encoding;
    };
    // An encoding gives the return type, then the receiver (@) and the selector (:), then the
    // arguments. So v@:@@ returns nothing and takes two objects, while {CGPoint=dd}@: returns a
    // structure of two doubles. A caller casts to a function type by hand, so a changed type here
    // would not be caught when the extension is compiled.
    Case cases[] = {
        { "SBApplication", "bundleIdentifier", false, "@@:" },
        { "SBApplication", "displayName", false, "@@:" },
        { "SBDisplayItem", "bundleIdentifier", false, "@@:" },
        { "SBAppLayout", "allItems", false, "@@:" },
        { "SBMediaController", "sharedInstance", true, "@@:" },
        { "SBMediaController", "nowPlayingApplication", false, "@@:" },
        { "AXSpringBoardServer", "server", true, "@@:" },
        { "AXSpringBoardServer", "revealSpotlight", false, "v@:" },
        { "SBFluidSwitcherGestureManager", "fluidSwitcherGestureTransaction:didBeginGesture:", false, "v@:@@" },
        { "SBFluidSwitcherGestureManager", "fluidSwitcherGestureTransaction:didUpdateGesture:", false, "v@:@@" },
        { "SBFluidSwitcherGestureManager", "fluidSwitcherGestureTransaction:didEndGesture:", false, "v@:@@" },
        { "SBFluidSwitcherGesture", "gestureEvent", false, "@@:" },
        { "SBFluidSwitcherGestureEvent", "locationInContainerView", false, "{CGPoint=dd}@:" },
        { "SBFluidSwitcherGestureEvent", "phase", false, "Q@:" },
        { "SBFluidSwitcherGestureEvent", "peakSpeed", false, "d@:" },
        { "SBFluidSwitcherSpaceTitleItem", "displayItem", false, "@@:" },
        { "SBFluidSwitcherSpaceTitleItem", "subtitleText", false, "@@:" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.selector);
        Class cls = objc_getClass(c.className);
        ASSERT_NE(cls, nullptr) << "registered when the library loads";
        SEL sel = sel_registerName(c.selector);
        // Class methods are found through a separate lookup, so sharedInstance and server would be
        // missed by the instance one.
        Method method = c.classMethod ? class_getClassMethod(cls, sel) : class_getInstanceMethod(cls, sel);
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(std::string(method_getTypeEncoding(method)), c.encoding);
    }
}

TEST(SpringBoardClasses, SharedObjectsAreOnePerProcessAndAnswerThroughTheRunTime)
{
    Ref<Object> media = msgSend<Ref<Object>>(objc_getClass("SBMediaController"), NIM_SEL("sharedInstance"));
    EXPECT_EQ(media.get(), SBMediaController::sharedInstance());
    EXPECT_FALSE(msgSend<Ref<Object>>(media, NIM_SEL("nowPlayingApplication"))) << "nothing plays at first";
    Ref<SBApplication> music = make<SBApplication>(NS("com.example.music"), NS("Music"), nullptr);
    SBMediaController::sharedInstance()->setNowPlayingApplication(music);
    EXPECT_EQ(msgSend<Ref<Object>>(media, NIM_SEL("nowPlayingApplication")).get(), music.get());
    // The controller is shared by the whole process, so the application set here would otherwise
    // still be playing for later tests.
    SBMediaController::sharedInstance()->setNowPlayingApplication(nullptr);

    Ref<Object> server = msgSend<Ref<Object>>(objc_getClass("AXSpringBoardServer"), NIM_SEL("server"));
    ASSERT_EQ(server.get(), AXSpringBoardServer::server());
    int reveals = 0;
    // The observer and the visibility handler below capture local variables by reference, so both
    // must be taken off before this test returns. The earlier observer is kept to be put back.
    auto previous = springboard::setEventObserver({ .spotlight = [&] { ++reveals; } });
    std::vector<bool> shown;
    AXSpringBoardServer::server()->setVisibilityHandler([&](bool visible) { shown.push_back(visible); });
    msgSend<void>(server, NIM_SEL("revealSpotlight"));
    // The second reveal comes while the search field is already visible: the observer counts it,
    // but the handler hears only changes and stays at one entry.
    msgSend<void>(server, NIM_SEL("revealSpotlight"));
    EXPECT_EQ(reveals, 2) << "every reveal is reported";
    EXPECT_EQ(shown, std::vector<bool> { true }) << "the search field appears once";
    AXSpringBoardServer::server()->dismissSpotlight();
    EXPECT_EQ(shown, (std::vector<bool> { true, false }));
    AXSpringBoardServer::server()->setVisibilityHandler(nullptr);
    springboard::setEventObserver(std::move(previous));
}

// A given colour is compared by pointer, since the application must hold that very object. Derived
// colours are compared by value between separate applications, because they must depend on the
// identifier and not on the instance.
TEST(SBApplication, ColoursGivenAreKeptAndColoursDerivedAreStableAndDiffer)
{
    Ref<CGColor> red = CGColorCreateSRGB(1, 0, 0, 1);
    Ref<SBApplication> given = make<SBApplication>(NS("com.example.mail"), NS("Mail"), red.get());
    EXPECT_EQ(given->color(), red.get());

    Ref<SBApplication> first = make<SBApplication>(NS("com.example.notes"), NS("Notes"), nullptr);
    Ref<SBApplication> again = make<SBApplication>(NS("com.example.notes"), NS("Notes"), nullptr);
    Ref<SBApplication> other = make<SBApplication>(NS("com.example.maps"), NS("Maps"), nullptr);
    ASSERT_TRUE(first->color());
    EXPECT_TRUE(first->color()->isEqualToColor(again->color())) << "the same identifier gives the same colour in every run";
    EXPECT_FALSE(first->color()->isEqualToColor(other->color()));
    EXPECT_EQ(first->color()->alpha(), 1);
    // White glyphs must stay readable: no derived colour is near white or near black.
    for (const char* id : { "a", "com.example.mail", "com.example.notes", "org.test.x", "z" }) {
        Ref<CGColor> c = SBApplication::colorForBundleIdentifier(NSString::stringWithUTF8String(id).get());
        double brightest = std::max({ c->red(), c->green(), c->blue() });
        double darkest = std::min({ c->red(), c->green(), c->blue() });
        // The largest channel is fixed at 0.82 and the smallest at 0.82 * 0.38 = 0.3116, so
        // identifiers can differ only in which channels take these values and where the middle one
        // falls.
        EXPECT_NEAR(brightest, 0.82, 1e-9) << id;
        EXPECT_NEAR(darkest, 0.82 * (1 - 0.62), 1e-9) << id;
    }
}

}
