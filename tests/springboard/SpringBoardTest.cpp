/*
 * Launches a simulated SpringBoard with three applications before each test, then drives it
 * through Objective-C messages and direct C++ calls and checks the front application, the recent
 * layouts, the icons and the swipe that carries a screen through the deck switcher. Launch and
 * delete requests reach the fixture through an event observer, which is put back at tear-down. The
 * start-up hooks stay on their classes for the rest of the process and write to one shared event
 * list, so the list is cleared before every launch. Swipes are sent as begin, update and end
 * messages to the gesture manager, and the tests advance the shared clock by hand to let cards
 * settle.
 */
#include <foundation/Foundation.h>
#include <quartz/Clock.h>
#include <quartz/Render/Compositor.h>
#include <quartz/Render/LayerRenderer.h>
#include <springboard/ApplicationIcon.h>
#include <springboard/SpringBoard.h>
#include <springboard/SpringBoardClasses.h>
#include <substrate/Substrate.h>
#include <support/ImagePixels.h>
#include <uikit/Graphics/UIGraphics.h>
#include <uikit/UIImage.h>
#include <uikit/UIScreen.h>
#include <uikit/UIWindow.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// What the start-up hooks saw, in order.
std::vector<std::string>& seen()
{
    // The hooks are plain functions that outlive any one fixture, so their events go into a list
    // that belongs to no test. It is built at first use, whatever the order of static
    // initialisation.
    static std::vector<std::string> events;
    return events;
}

// MSHookMessageEx stores here the implementation that each hook must call on to. The hooks capture
// nothing, so the pointers have to be reachable as globals.
IMP previousViewDidLoad;
IMP previousViewDidAppear;
IMP previousDidMoveToWindow;

void hookedViewDidLoad(id self, SEL cmd)
{
    // The original runs first, so the count below includes whatever loading the view has set up:
    // the three switcher entries of the fixture give "3 layouts". A null list counts as 0.
    rt::callIMP<void>(previousViewDidLoad, self, cmd);
    Ref<NSArray> layouts = msgSend<Ref<NSArray>>(self, NIM_SEL("recentAppLayouts"));
    seen().push_back("viewDidLoad with " + std::to_string(layouts ? layouts->count() : 0) + " layouts");
}

// The bool is the argument that the encoding "v@:B" announces; it has to be passed on so that the
// original sees the same call.
void hookedViewDidAppear(id self, SEL cmd, bool animated)
{
    rt::callIMP<void>(previousViewDidAppear, self, cmd, animated);
    seen().push_back("viewDidAppear:");
}

// Installed on SBFTouchPassThroughView, which only inherits didMoveToWindow from UIView.
void hookedDidMoveToWindow(id self, SEL cmd)
{
    // The view's state is read before the original is called, unlike in the other two hooks, so
    // the event describes the view as it arrives in the window.
    CGRect frame = msgSend<CGRect>(self, NIM_SEL("frame"));
    Ref<NSArray> subviews = msgSend<Ref<NSArray>>(self, NIM_SEL("subviews"));
    Ref<Object> window = msgSend<Ref<Object>>(self, NIM_SEL("window"));
    Object* last = subviews ? subviews->lastObject() : nullptr;
    // The receiver's own class is named, because the hook also fires for SBDeckSwitcherContentView
    // and the two events must be told apart. The casts drop fractions of a point, which gives text
    // such as "390x844".
    seen().push_back("didMoveToWindow " + self->isa()->name() + (window ? " in a window " : " out of a window ")
        + std::to_string(static_cast<int>(frame.size.width)) + "x" + std::to_string(static_cast<int>(frame.size.height)) + " last subview "
        + (last ? last->isa()->name() : "none"));
    // For a class that only inherits the method, the previous implementation is the inherited one,
    // so UIView's behaviour is kept.
    rt::callIMP<void>(previousDidMoveToWindow, self, cmd);
}

// Whether SBFTouchPassThroughView had a didMoveToWindow of its own before the hook went on.
bool passThroughDefinedDidMoveToWindow = true;

void installStartUpHooks()
{
    // Classes are shared by the whole process while each test launches again. A second
    // installation would store the hook itself as the previous implementation, and the hook would
    // then call itself without end.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // This has to be asked before the hook goes on, since hooking gives the class a method of its
    // own. The flag starts as true so that the test that expects false also fails if this line
    // never ran.
    passThroughDefinedDidMoveToWindow = objc_getClass("SBFTouchPassThroughView")->ownMethod(NIM_SEL("didMoveToWindow")) != nullptr;
    Class controller = objc_getClass("SBMainSwitcherViewController");
    MSHookMessageEx(controller, NIM_SEL("viewDidLoad"), rt::makeIMP<&hookedViewDidLoad>(), &previousViewDidLoad);
    MSHookMessageEx(controller, NIM_SEL("viewDidAppear:"), rt::makeIMP<&hookedViewDidAppear>(), &previousViewDidAppear);
    MSHookMessageEx(objc_getClass("SBFTouchPassThroughView"), NIM_SEL("didMoveToWindow"), rt::makeIMP<&hookedDidMoveToWindow>(),
        &previousDidMoveToWindow);
}

class SpringBoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Launching runs the hooks, so events of an earlier test must be gone before launch() is
        // called, not after it.
        seen().clear();
        springboard::EventObserver observer;
        // A null identifier is written as "(null)", so that a request without one still leaves a
        // visible report.
        observer.launch = [this](NSString* id) { m_reports.push_back("launch " + (id ? id->utf8() : std::string("(null)"))); };
        observer.deleteLayouts
            = [this](NSString* id) { m_reports.push_back("deleteLayouts " + (id ? id->utf8() : std::string("(null)"))); };
        // The observer is in place before the launch, so the exact report lists in the tests also
        // show that starting with Mail in front reports no launch.
        m_previous = springboard::setEventObserver(std::move(observer));

        springboard::SpringBoardConfiguration config;
        config.applications = { { "com.example.mail", "Mail", CGColorCreateSRGB(0.2, 0.4, 0.8, 1) },
            { "com.example.notes", "Notes", nullptr }, { "com.example.maps", "Maps", nullptr } };
        // The third entry is a split layout. Launching Maps must move it as a whole, and deleting
        // Notes must remove it along with the second entry.
        config.switcher = { { "com.example.mail" }, { "com.example.notes" }, { "com.example.maps", "com.example.notes" } };
        config.frontMost = "com.example.mail";
        // The hooks must be on before the switcher's view loads, or its events would be missed. On
        // later launches the installation returns at once but the event is still recorded, so each
        // test sees the same list whatever the test order.
        config.loadExtensions = [] {
            installStartUpHooks();
            seen().push_back("extensions loaded");
        };
        m_springBoard = springboard::launch(config);
    }
    // The installed observer captures this fixture, so it must be replaced before the fixture is
    // destroyed.
    void TearDown() override { springboard::setEventObserver(std::move(m_previous)); }

    // The temporary reference ends with this statement, so the returned pointer relies on the
    // application being held elsewhere.
    Object* sharedApplication() const { return msgSend<Ref<Object>>(UIApplication::staticClass(), NIM_SEL("sharedApplication")).get(); }
    std::string front() const
    {
        Ref<Object> app = msgSend<Ref<Object>>(sharedApplication(), NIM_SEL("_accessibilityFrontMostApplication"));
        Ref<NSString> id = msgSend<Ref<NSString>>(app, NIM_SEL("bundleIdentifier"));
        // A null identifier reads as "home", which lets the tests compare both states as plain
        // strings.
        return id ? id->utf8() : "home";
    }
    // Gives the first identifier of the most recent layout, so a split layout of Maps and Notes
    // reads as Maps. A missing list or a layout without an identifier gives "(none)".
    std::string head() const
    {
        Ref<NSArray> layouts = msgSend<Ref<NSArray>>(m_springBoard->mainSwitcherViewController(), NIM_SEL("recentAppLayouts"));
        auto* first = layouts ? objectCast<SBAppLayout>(layouts->firstObject()) : nullptr;
        return first && first->firstBundleIdentifier() ? first->firstBundleIdentifier()->utf8() : "(none)";
    }

    springboard::EventObserver m_previous;
    std::vector<std::string> m_reports;
    SpringBoard* m_springBoard { nullptr };
};

// The order is part of the check: the switcher's view has loaded and appeared before the
// pass-through view enters the window, and that view reports before the content view inside it.
// Its last subview is already the content view, so the hierarchy was built before it was attached.
TEST_F(SpringBoardTest, StartsUpInThePhonesOrder)
{
    std::vector<std::string> expected {
        "extensions loaded",
        "viewDidLoad with 3 layouts",
        "viewDidAppear:",
        "didMoveToWindow SBFTouchPassThroughView in a window 390x844 last subview SBDeckSwitcherContentView",
        "didMoveToWindow SBDeckSwitcherContentView in a window 390x844 last subview none",
    };
    EXPECT_EQ(seen(), expected);
    EXPECT_EQ(sharedApplication(), m_springBoard) << "SpringBoard is the shared application";
    EXPECT_TRUE(m_springBoard->mainSwitcherViewController()->hasAppeared());

    // The pass-through view belongs to the deck switcher: up its responder chain the first view
    // controller is the deck's.
    Object* responder = m_springBoard->deckSwitcherViewController()->passThroughView();
    // The walk also stops at the end of the chain, where the responder is null and the comparison
    // below fails instead of the loop running on.
    while (responder && !objectCast<UIViewController>(responder))
        responder = msgSend<Ref<Object>>(responder, NIM_SEL("nextResponder")).get();
    EXPECT_EQ(responder, m_springBoard->deckSwitcherViewController());
}

// In an encoding the return type comes first, then the receiver (@), the selector (:) and the
// arguments. "B@:@B" therefore returns a bool and takes an object and a bool, and q is a 64-bit
// integer. A caller using other types would pass or read its values wrongly.
TEST_F(SpringBoardTest, OperationsAreRegisteredWithTheEncodingsTheExtensionCallsThemWith)
{
    struct Case {
        const char* className;
        const char* selector;
        const char* encoding;
    };
    Case cases[] = {
        { "SBMainSwitcherViewController", "recentAppLayouts", "@@:" },
        { "SBMainSwitcherViewController", "_deleteAppLayoutsMatchingBundleIdentifier:", "v@:@" },
        { "SBMainSwitcherViewController", "sbActiveInterfaceOrientation", "q@:" },
        { "SBMainSwitcherViewController", "viewDidLoad", "v@:" },
        { "SBMainSwitcherViewController", "viewDidAppear:", "v@:B" },
        { "SpringBoard", "_accessibilityFrontMostApplication", "@@:" },
        { "SpringBoard", "launchApplicationWithIdentifier:suspended:", "B@:@B" },
        { "SBFTouchPassThroughView", "didMoveToWindow", "v@:" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.selector);
        // The lookup goes through the superclasses too, so it finds a method whether the class
        // defines or inherits it.
        Method method = class_getInstanceMethod(objc_getClass(c.className), sel_registerName(c.selector));
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(std::string(method_getTypeEncoding(method)), c.encoding);
    }
    // The icon call is a class method, so it needs its own lookup. The trailing "id" in its
    // encoding is an int and a double, which is why the icon test passes 12 and 3.0 rather than
    // two numbers of one type.
    Method icon = class_getClassMethod(objc_getClass("UIImage"), NIM_SEL("_applicationIconImageForBundleIdentifier:format:scale:"));
    ASSERT_NE(icon, nullptr) << "SpringBoard adds the icon call to UIImage";
    EXPECT_EQ(std::string(method_getTypeEncoding(icon)), "@@:@id");
    EXPECT_FALSE(passThroughDefinedDidMoveToWindow)
        << "SBFTouchPassThroughView leaves didMoveToWindow to UIView, so a hook takes the inherited path";
    // The value 1 is UIKit's portrait orientation; it is read as long long to match the q in the
    // encoding.
    EXPECT_EQ(msgSend<long long>(m_springBoard->mainSwitcherViewController(), NIM_SEL("sbActiveInterfaceOrientation")), 1);
}

TEST_F(SpringBoardTest, LaunchesBringInstalledApplicationsToTheFrontAndReportEveryRequest)
{
    EXPECT_EQ(front(), "com.example.mail");
    Object* app = sharedApplication();
    SEL launch = NIM_SEL("launchApplicationWithIdentifier:suspended:");
    EXPECT_TRUE(msgSend<bool>(app, launch, NS("com.example.maps"), false));
    EXPECT_EQ(front(), "com.example.maps");
    EXPECT_EQ(head(), "com.example.maps") << "the split layout that shows Maps moved to the head";
    // No application with this identifier is configured, so the launch is refused, yet the request
    // still appears in the reports below.
    EXPECT_FALSE(msgSend<bool>(app, launch, NS("com.example.ghost"), false));
    // The cast gives the null a type, so that the message is sent with an object argument.
    EXPECT_FALSE(msgSend<bool>(app, launch, static_cast<NSString*>(nullptr), false));
    EXPECT_EQ(front(), "com.example.maps") << "an unknown or null identifier launches nothing";
    // Here the front and the head part ways: Mail becomes the most recent layout while Maps stays
    // in front.
    EXPECT_TRUE(msgSend<bool>(app, launch, NS("com.example.mail"), true));
    EXPECT_EQ(front(), "com.example.maps") << "a suspended launch stays behind the front";
    EXPECT_EQ(head(), "com.example.mail");
    EXPECT_EQ(m_reports,
        (std::vector<std::string> { "launch com.example.maps", "launch com.example.ghost", "launch (null)", "launch com.example.mail" }));

    SBMainDisplayView* display = m_springBoard->mainDisplay();
    ASSERT_TRUE(display->shownScreen());
    EXPECT_EQ(display->shownScreen()->application()->bundleIdentifier()->utf8(), "com.example.maps") << "the screen shows what is in front";
}

TEST_F(SpringBoardTest, DeletingTheFrontApplicationsLayoutsShowsTheHomeScreen)
{
    // Notes is not in front, so removing its layouts leaves Mail there. Of the three layouts, the
    // second and the split one go and one remains. Removing Mail's layout next takes away the
    // front application itself.
    msgSend<void>(
        m_springBoard->mainSwitcherViewController(), NIM_SEL("_deleteAppLayoutsMatchingBundleIdentifier:"), NS("com.example.notes"));
    EXPECT_EQ(front(), "com.example.mail");
    Ref<NSArray> layouts = msgSend<Ref<NSArray>>(m_springBoard->mainSwitcherViewController(), NIM_SEL("recentAppLayouts"));
    ASSERT_EQ(layouts->count(), 1u) << "both layouts that show Notes went, the split view too";
    msgSend<void>(
        m_springBoard->mainSwitcherViewController(), NIM_SEL("_deleteAppLayoutsMatchingBundleIdentifier:"), NS("com.example.mail"));
    EXPECT_EQ(front(), "home");
    EXPECT_EQ(m_springBoard->mainDisplay()->shownScreen(), nullptr);
    EXPECT_EQ(m_reports, (std::vector<std::string> { "deleteLayouts com.example.notes", "deleteLayouts com.example.mail" }));
}

// A rendered image's pixel, taken out of premultiplied form, against the colour expected there.
void expectPixel(const CGImage& image, int x, int y, support::Pixel expected)
{
    // Channels are given as alpha, red, green, blue. The tolerance of 2 absorbs the rounding of
    // premultiplying and dividing back.
    EXPECT_TRUE(support::near(support::unpremultiplied(support::pixel(image, x, y)), expected, 2)) << "pixel (" << x << ", " << y << ")";
}

// Icons are 60 points for format 12; Mail's is (0.2, 0.4, 0.8) = (51, 102, 204) in its lower
// half, outside its glyph (which keeps within 0.18 to 0.82 of the side), and its corners
// (radius 13.5) are transparent. An unknown identifier gets the generic grey (0.56, 0.56, 0.58).
TEST_F(SpringBoardTest, IconsAreRoundedSquaresInTheApplicationsColour)
{
    SEL sel = NIM_SEL("_applicationIconImageForBundleIdentifier:format:scale:");
    Ref<UIImage> mail = msgSend<Ref<UIImage>>(UIImage::staticClass(), sel, NS("com.example.mail"), 12, 3.0);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->size(), CGSizeMake(60, 60));
    EXPECT_EQ(mail->scale(), 3);
    ASSERT_TRUE(mail->CGImage());
    EXPECT_EQ(mail->CGImage()->pixelWidth(), 180);
    // At scale 3 the side is 180 pixels and the glyph starts at 0.18 * 180 = 32.4, so x = 30 lies
    // left of it, and y = 150 is in the lower half. The corner radius is 40.5 pixels, so this
    // point is inside the rounded corner while (1, 1) is outside it.
    expectPixel(*mail->CGImage(), 30, 150, { 255, 51, 102, 204 });
    expectPixel(*mail->CGImage(), 1, 1, support::clear);

    Ref<UIImage> unknown = msgSend<Ref<UIImage>>(UIImage::staticClass(), sel, NS("com.example.ghost"), 12, 2.0);
    ASSERT_TRUE(unknown && unknown->CGImage());
    EXPECT_EQ(unknown->CGImage()->pixelWidth(), 120);
    // The side is 120 pixels here, so the glyph starts at 21.6 and x = 20 misses it. The grey
    // comes from 0.56 * 255 = 142.8, rounded to 143, and 0.58 * 255 = 147.9, rounded to 148.
    expectPixel(*unknown->CGImage(), 20, 100, { 255, 143, 143, 148 });

    // A null identifier gives no image at all, unlike an unknown one, which gets the generic icon.
    EXPECT_FALSE(msgSend<Ref<UIImage>>(UIImage::staticClass(), sel, static_cast<NSString*>(nullptr), 12, 3.0));
    Ref<UIImage> screenScale = msgSend<Ref<UIImage>>(UIImage::staticClass(), sel, NS("com.example.mail"), 12, 0.0);
    ASSERT_TRUE(screenScale);
    EXPECT_EQ(screenScale->scale(), UIScreen::mainScreen()->scale()) << "no scale: the screen's";

    // Asked again, SpringBoard gives the icon it made; at another scale, another one.
    EXPECT_EQ(msgSend<Ref<UIImage>>(UIImage::staticClass(), sel, NS("com.example.mail"), 12, 3.0), mail);
    Ref<UIImage> twice = msgSend<Ref<UIImage>>(UIImage::staticClass(), sel, NS("com.example.mail"), 12, 2.0);
    ASSERT_TRUE(twice && twice->CGImage());
    EXPECT_NE(twice, mail);
    EXPECT_EQ(twice->CGImage()->pixelWidth(), 120);
}

// Callers pass phase 1 with a begin, 2 with an update and 3 with an end. The returned reference
// lives until the end of the caller's full expression, so its pointer can go straight into a
// message.
Ref<SBFluidSwitcherGesture> gestureAt(double x, double y, unsigned long long phase)
{
    return make<SBFluidSwitcherGesture>(make<SBFluidSwitcherGestureEvent>(CGPointMake(x, y), phase, 0.0).get());
}

// During a swipe the front application's screen is inside the deck switcher's pass-through
// view, so a picture of that view shows the application (Mail's header, (51, 102, 204), under
// the status bar's middle); once the swipe has settled the screen is back in the display.
TEST_F(SpringBoardTest, ASwipeCarriesTheFrontScreenInThePassThroughViewAndGivesItBack)
{
    SBDeckSwitcherViewController* deck = m_springBoard->deckSwitcherViewController();
    SBFluidSwitcherGestureManager* manager = m_springBoard->gestureManager();
    Ref<SBFluidSwitcherGestureTransaction> transaction = make<SBFluidSwitcherGestureTransaction>(1);
    SBAppScreenView* mailScreen = m_springBoard->mainDisplay()->shownScreen();
    ASSERT_TRUE(mailScreen);

    msgSend<void>(manager, NIM_SEL("fluidSwitcherGestureTransaction:didBeginGesture:"), transaction.get(), gestureAt(195, 830, 1).get());
    EXPECT_EQ(mailScreen->superview(), deck->contentView());
    EXPECT_TRUE(mailScreen->isDescendantOfView(deck->passThroughView()));
    EXPECT_EQ(m_springBoard->mainDisplay()->shownScreen(), nullptr) << "no second copy on the display";
    // Moving the screen into the deck changes the view tree, so layout is brought up to date
    // before the layers are drawn.
    m_springBoard->window()->layoutIfNeeded();
    // At scale 1 a pixel is a point, so (195, 20) below is the middle of the 390-point width.
    Ref<CGImage> picture = quartz::renderLayerToImage(deck->passThroughView()->layer(), 1);
    ASSERT_TRUE(picture);
    expectPixel(*picture, 195, 20, { 255, 51, 102, 204 });

    msgSend<void>(manager, NIM_SEL("fluidSwitcherGestureTransaction:didUpdateGesture:"), transaction.get(), gestureAt(195, 450, 2).get());
    EXPECT_LT(mailScreen->transform().a, 1) << "the card shrinks as the finger rises";
    // The finger comes back down before it lifts: a short rise, so the card goes back.
    msgSend<void>(manager, NIM_SEL("fluidSwitcherGestureTransaction:didEndGesture:"), transaction.get(), gestureAt(195, 800, 3).get());
    EXPECT_EQ(mailScreen->superview(), deck->contentView()) << "the card settles before it goes back";
    // The return is driven by the clock: the screen stays in the content view until time passes,
    // and one second is enough for it to settle.
    CAClock::shared().advanceBy(1);
    EXPECT_EQ(m_springBoard->mainDisplay()->shownScreen(), mailScreen);
    EXPECT_EQ(mailScreen->superview(), m_springBoard->mainDisplay());
    EXPECT_EQ(mailScreen->transform(), CGAffineTransformIdentity);
    EXPECT_TRUE(deck->contentView()->subviewList().empty());
}

// An application brought to the front is prepared for a swipe over it once nothing moves: the
// picture the switcher takes at the swipe's begin, of the pass-through view that carries the
// screen then, makes no mask of its own, and has the pixels the screen drawn from nothing has.
TEST_F(SpringBoardTest, AScreenBroughtToTheFrontIsPreparedForTheSwitchersPictureWhileNothingMoves)
{
    UIWindow* window = m_springBoard->window();
    // Adds up two running counters of the window's snapshot compositor. The totals are only
    // compared with each other, so work done before the test does not matter.
    auto masksMade = [&] {
        quartz::CompositorStatistics made = window->snapshotCompositor().statistics();
        return made.shapeMasksKept + made.shadowMasksMade;
    };
    // Lets anything still moving after start-up finish, so that the masks counted later come from
    // the launch of Notes.
    CAClock::shared().advanceBy(1);
    msgSend<bool>(sharedApplication(), NIM_SEL("launchApplicationWithIdentifier:suspended:"), NS("com.example.notes"), false);
    ASSERT_EQ(front(), "com.example.notes");
    std::size_t launched = masksMade();
    // Advancing by zero moves no animation but gives the clock its chance to do idle work, which
    // is when the preparation happens.
    CAClock::shared().advanceBy(0);
    std::size_t prepared = masksMade();
    EXPECT_GT(prepared, launched) << "the screen's masks are made once the clock is idle";

    SBDeckSwitcherViewController* deck = m_springBoard->deckSwitcherViewController();
    Ref<SBFluidSwitcherGestureTransaction> transaction = make<SBFluidSwitcherGestureTransaction>(1);
    msgSend<void>(m_springBoard->gestureManager(), NIM_SEL("fluidSwitcherGestureTransaction:didBeginGesture:"), transaction.get(),
        gestureAt(195, 830, 1).get());
    UIView* host = deck->passThroughView();
    CGSize size = UIScreen::mainScreen()->bounds().size;
    double scale = UIScreen::mainScreen()->scale();
    UIGraphicsBeginImageContextWithOptions(size, false, scale);
    ASSERT_TRUE(uikit::drawViewHierarchyInRect(host, CGRectMake(0, 0, size.width, size.height), true));
    Ref<UIImage> picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(picture);
    EXPECT_EQ(masksMade(), prepared) << "the swipe's picture finds every mask made";

    // This drawing does not go through the window's compositor, so it shows what the pixels should
    // be without prepared masks. It uses the screen's scale so that both pictures have the same
    // size in pixels.
    Ref<CGImage> fromNothing = quartz::renderLayerToImage(host->layer(), scale);
    const CGImage& taken = *picture->CGImage();
    ASSERT_EQ(taken.pixelWidth(), fromNothing->pixelWidth());
    ASSERT_EQ(taken.pixelHeight(), fromNothing->pixelHeight());
    std::size_t bytes = static_cast<std::size_t>(taken.bytesPerRow()) * static_cast<std::size_t>(taken.pixelHeight());
    // Whole rows are compared byte for byte, so a difference of one level in one channel fails.
    // The sizes are asserted first because one length is used for both buffers.
    EXPECT_EQ(std::memcmp(taken.pixelData(), fromNothing->pixelData(), bytes), 0);
    msgSend<void>(m_springBoard->gestureManager(), NIM_SEL("fluidSwitcherGestureTransaction:didEndGesture:"), transaction.get(),
        gestureAt(195, 830, 3).get());
    CAClock::shared().advanceBy(1);
}

// Something in front of SpringBoard's own switcher may keep all of a swipe's updates (the
// extension's router does): the deck switcher then sees a begin and an end far apart, but the
// finger never moved its card. Whatever the distance, the end leaves the application in front
// as it was, with no deck and no trip home.
TEST_F(SpringBoardTest, ASwipeWithoutUpdatesMovesNothingWhereverItEnds)
{
    SBDeckSwitcherViewController* deck = m_springBoard->deckSwitcherViewController();
    SBFluidSwitcherGestureManager* manager = m_springBoard->gestureManager();
    Ref<SBFluidSwitcherGestureTransaction> transaction = make<SBFluidSwitcherGestureTransaction>(1);
    SBAppScreenView* mailScreen = m_springBoard->mainDisplay()->shownScreen();
    ASSERT_TRUE(mailScreen);
    // Ends that, after updates, would spring back, leave the deck and go home.
    for (double endY : { 800.0, 500.0, 200.0 }) {
        SCOPED_TRACE(endY);
        msgSend<void>(
            manager, NIM_SEL("fluidSwitcherGestureTransaction:didBeginGesture:"), transaction.get(), gestureAt(195, 830, 1).get());
        // No update was sent, so even the end at 200, which is 630 points above the begin, must
        // not count as a rise. The checks follow without advancing the clock, so a card that was
        // still settling would be caught.
        msgSend<void>(manager, NIM_SEL("fluidSwitcherGestureTransaction:didEndGesture:"), transaction.get(), gestureAt(195, endY, 3).get());
        EXPECT_FALSE(deck->isDeckShown());
        EXPECT_EQ(front(), "com.example.mail");
        EXPECT_EQ(deck->card(), nullptr) << "given back at the end, not after a trip";
        EXPECT_EQ(m_springBoard->mainDisplay()->shownScreen(), mailScreen);
        EXPECT_EQ(mailScreen->transform(), CGAffineTransformIdentity);
        EXPECT_EQ(mailScreen->frame(), m_springBoard->mainDisplay()->bounds());
        // Gives any animation time to run out, so that one height cannot disturb the next.
        CAClock::shared().advanceBy(1);
    }
}

// A card that is still on its way back when its application leaves the front (a launch, a
// deletion of its layouts) goes at once: the new front shows, not the old card over it. A
// swipe that begins while a card shrinks away to the home screen carries nothing.
TEST_F(SpringBoardTest, ACardOnItsWayBackLeavesWithItsApplication)
{
    SBDeckSwitcherViewController* deck = m_springBoard->deckSwitcherViewController();
    SBFluidSwitcherGestureManager* manager = m_springBoard->gestureManager();
    Ref<SBFluidSwitcherGestureTransaction> transaction = make<SBFluidSwitcherGestureTransaction>(1);
    // Sends a whole swipe whose last update and end are at the same height. The clock is not
    // advanced, so the card is still on its way when the call returns. From 830, ending at 790 is
    // a rise of 40 points and ending at 100 one of 730.
    auto swipe = [&](double upToY) {
        msgSend<void>(
            manager, NIM_SEL("fluidSwitcherGestureTransaction:didBeginGesture:"), transaction.get(), gestureAt(195, 830, 1).get());
        msgSend<void>(
            manager, NIM_SEL("fluidSwitcherGestureTransaction:didUpdateGesture:"), transaction.get(), gestureAt(195, upToY, 2).get());
        msgSend<void>(
            manager, NIM_SEL("fluidSwitcherGestureTransaction:didEndGesture:"), transaction.get(), gestureAt(195, upToY, 3).get());
    };
    SBMainDisplayView* display = m_springBoard->mainDisplay();

    swipe(790);
    ASSERT_TRUE(deck->card()) << "a short rise springs back";
    msgSend<bool>(sharedApplication(), NIM_SEL("launchApplicationWithIdentifier:suspended:"), NS("com.example.notes"), false);
    EXPECT_EQ(deck->card(), nullptr);
    ASSERT_TRUE(display->shownScreen());
    EXPECT_EQ(display->shownScreen()->application()->bundleIdentifier()->utf8(), "com.example.notes");
    EXPECT_EQ(display->shownScreen()->superview(), display);
    EXPECT_TRUE(deck->contentView()->subviewList().empty()) << "no mail card over notes";

    swipe(790);
    ASSERT_TRUE(deck->card());
    msgSend<void>(
        m_springBoard->mainSwitcherViewController(), NIM_SEL("_deleteAppLayoutsMatchingBundleIdentifier:"), NS("com.example.notes"));
    EXPECT_EQ(front(), "home");
    EXPECT_EQ(display->shownScreen(), nullptr);
    EXPECT_TRUE(deck->contentView()->subviewList().empty()) << "the deleted application's card is gone at once";

    msgSend<bool>(sharedApplication(), NIM_SEL("launchApplicationWithIdentifier:suspended:"), NS("com.example.mail"), false);
    swipe(100);
    ASSERT_TRUE(deck->card()) << "a long rise shrinks the card away home";
    // The front changes as soon as the finger lifts, while the card is still shrinking.
    EXPECT_EQ(front(), "home");
    // The new begin has to drop the shrinking card without taking up another, since no application
    // is in front; the display must not count a screen as lent either.
    msgSend<void>(manager, NIM_SEL("fluidSwitcherGestureTransaction:didBeginGesture:"), transaction.get(), gestureAt(195, 830, 1).get());
    EXPECT_EQ(deck->card(), nullptr) << "nothing is in front to pick up";
    EXPECT_TRUE(deck->contentView()->subviewList().empty());
    EXPECT_EQ(display->lentScreen(), nullptr);
}

TEST_F(SpringBoardTest, ASwipeFromTheHomeScreenCarriesNothing)
{
    // The fixture starts with Mail in front, so the workspace is sent home first.
    SBWorkspace::shared()->goHome();
    Ref<SBFluidSwitcherGestureTransaction> transaction = make<SBFluidSwitcherGestureTransaction>(1);
    msgSend<void>(m_springBoard->gestureManager(), NIM_SEL("fluidSwitcherGestureTransaction:didBeginGesture:"), transaction.get(),
        gestureAt(195, 830, 1).get());
    EXPECT_EQ(m_springBoard->deckSwitcherViewController()->card(), nullptr);
    EXPECT_TRUE(m_springBoard->deckSwitcherViewController()->contentView()->subviewList().empty());
}

TEST_F(SpringBoardTest, SystemSearchShowsUntilTheNextLaunchOrReturnHome)
{
    msgSend<void>(msgSend<Ref<Object>>(objc_getClass("AXSpringBoardServer"), NIM_SEL("server")), NIM_SEL("revealSpotlight"));
    EXPECT_TRUE(m_springBoard->mainDisplay()->isSearchVisible());
    SBWorkspace::shared()->goHome();
    EXPECT_FALSE(m_springBoard->mainDisplay()->isSearchVisible());
}

}
