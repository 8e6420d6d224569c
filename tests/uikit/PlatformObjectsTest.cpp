// The toolkit's objects other than views: colours, fonts, images and symbols, the screen, the
// application, view controllers, haptics and blur effects; and the registration of every class
// and of the selectors that SpringBoard objects are reached by.

#include "UIKitTestSupport.h"

#include <substrate/Substrate.h>

namespace {

using namespace uikit_test;

// One table row ties the two ways of reaching a colour, its selector and its C++ getter, to the
// components expected of it. Both are kept so that the loop can compare the two objects by
// pointer.
struct NamedColour {
    const char* selector;
    UIColor* (*getter)();
    CGColorComponents components;
};

// Nothing here sets the screen's appearance, so the test relies on it being light when the test
// starts. Left dark by an earlier test, labelColor would read as white and fail.
TEST(UIColorTest, NamedColoursAreSharedObjectsWithTheLightAppearanceValues)
{
    // Fractions over 255 are channel values in bytes, so 142.0 / 255 is about 0.557. The last
    // number is alpha, partial only for secondaryLabelColor at 0.6.
    const NamedColour colours[] = {
        { "clearColor", &UIColor::clearColor, { 0, 0, 0, 0 } },
        { "whiteColor", &UIColor::whiteColor, { 1, 1, 1, 1 } },
        { "blackColor", &UIColor::blackColor, { 0, 0, 0, 1 } },
        { "lightGrayColor", &UIColor::lightGrayColor, { 2.0 / 3, 2.0 / 3, 2.0 / 3, 1 } },
        { "systemGrayColor", &UIColor::systemGrayColor, { 142.0 / 255, 142.0 / 255, 147.0 / 255, 1 } },
        { "systemGray2Color", &UIColor::systemGray2Color, { 174.0 / 255, 174.0 / 255, 178.0 / 255, 1 } },
        { "labelColor", &UIColor::labelColor, { 0, 0, 0, 1 } },
        { "secondaryLabelColor", &UIColor::secondaryLabelColor, { 60.0 / 255, 60.0 / 255, 67.0 / 255, 0.6 } },
        { "systemBackgroundColor", &UIColor::systemBackgroundColor, { 1, 1, 1, 1 } },
        { "systemBlueColor", &UIColor::systemBlueColor, { 0, 122.0 / 255, 1, 1 } },
    };
    for (const NamedColour& c : colours) {
        SCOPED_TRACE(c.selector);
        UIColor* colour = c.getter();
        // The comparison is of addresses. A getter that made a new colour with equal components at
        // each call would fail here, although the component checks below would still pass.
        EXPECT_EQ(colour, c.getter()) << "one shared object";
        // The message goes to the class object, so the lookup finds a class method. This is the
        // route taken by a caller that knows the colour only by its selector.
        Ref<UIColor> byName = msgSend<Ref<UIColor>>(UIColor::staticClass(), sel_registerName(c.selector));
        EXPECT_EQ(byName.get(), colour) << "the class method by name gives the same object";
        const CGColorComponents& got = colour->CGColor()->components();
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so a fraction worked out in
        // another way still passes.
        EXPECT_DOUBLE_EQ(got.red, c.components.red);
        EXPECT_DOUBLE_EQ(got.green, c.components.green);
        EXPECT_DOUBLE_EQ(got.blue, c.components.blue);
        EXPECT_DOUBLE_EQ(got.alpha, c.components.alpha);
    }
}

// The adaptive colours read their dark form while the screen is dark, through every way of
// reading them (the Core Graphics colour, getRed:green:blue:alpha:, a copy with another alpha),
// and their light form again once it is light; the fixed colours stay as they are.
TEST(UIColorTest, AdaptiveColoursFollowTheScreensAppearance)
{
    // Each row holds both forms. systemGrayColor and whiteColor repeat the same values, so they
    // show that a switch leaves them alone, while systemGray2Color goes from 174 down to 99 in
    // red.
    struct Adaptive {
        const char* selector;
        UIColor* (*getter)();
        CGColorComponents light;
        CGColorComponents dark;
    } colours[] = {
        { "systemGrayColor", &UIColor::systemGrayColor, { 142.0 / 255, 142.0 / 255, 147.0 / 255, 1 },
            { 142.0 / 255, 142.0 / 255, 147.0 / 255, 1 } },
        { "systemGray2Color", &UIColor::systemGray2Color, { 174.0 / 255, 174.0 / 255, 178.0 / 255, 1 },
            { 99.0 / 255, 99.0 / 255, 102.0 / 255, 1 } },
        { "labelColor", &UIColor::labelColor, { 0, 0, 0, 1 }, { 1, 1, 1, 1 } },
        { "secondaryLabelColor", &UIColor::secondaryLabelColor, { 60.0 / 255, 60.0 / 255, 67.0 / 255, 0.6 },
            { 235.0 / 255, 235.0 / 255, 245.0 / 255, 0.6 } },
        { "systemBackgroundColor", &UIColor::systemBackgroundColor, { 1, 1, 1, 1 }, { 0, 0, 0, 1 } },
        { "whiteColor", &UIColor::whiteColor, { 1, 1, 1, 1 }, { 1, 1, 1, 1 } },
    };
    // The copies in the loop must be made under the light form, so a wrong starting appearance
    // ends the test here instead of giving confusing colour failures later.
    ASSERT_EQ(UIScreen::mainScreen()->userInterfaceStyle(), UIScreen::userInterfaceStyleLight) << "light until told";
    for (const Adaptive& c : colours) {
        SCOPED_TRACE(c.selector);
        // The copy is made while the screen is light and read after the switch, so a copy that
        // froze its components when made would fail. The new alpha replaces the old one and does
        // not multiply it: secondaryLabelColor's 0.6 becomes 0.5, not 0.3.
        Ref<UIColor> faded = c.getter()->colorWithAlphaComponent(0.5);
        UIScreen::setUserInterfaceStyle(UIScreen::userInterfaceStyleDark);
        EXPECT_EQ(UIScreen::mainScreen()->userInterfaceStyle(), UIScreen::userInterfaceStyleDark);
        EXPECT_EQ(c.getter()->CGColor()->components(), c.dark);
        // No component is ever -1, so an output that getRed leaves unwritten shows up in the
        // comparison.
        double r = -1, g = -1, b = -1, a = -1;
        c.getter()->getRed(&r, &g, &b, &a);
        // The outer parentheses are needed: the preprocessor would otherwise split the braced list
        // at its commas and give the macro too many arguments.
        EXPECT_EQ((CGColorComponents { r, g, b, a }), c.dark);
        EXPECT_EQ(faded->CGColor()->components(), (CGColorComponents { c.dark.red, c.dark.green, c.dark.blue, 0.5 }));
        // The appearance belongs to the whole process. Going back to light lets the next row make
        // its copy under the light form, and also checks that a colour already read as dark does
        // not stay dark.
        UIScreen::setUserInterfaceStyle(UIScreen::userInterfaceStyleLight);
        EXPECT_EQ(c.getter()->CGColor()->components(), c.light);
        EXPECT_EQ(faded->CGColor()->components(), (CGColorComponents { c.light.red, c.light.green, c.light.blue, 0.5 }));
    }
    // Any number but dark is light.
    UIScreen::setUserInterfaceStyle(7);
    // Reading the style back gives light, not 7, so code that compares it with the two named
    // styles needs no third case. It also leaves the process light for later tests.
    EXPECT_EQ(UIScreen::mainScreen()->userInterfaceStyle(), UIScreen::userInterfaceStyleLight);
}

TEST(UIColorTest, MadeColoursCompareByValueNotIdentity)
{
    Ref<UIColor> clear = UIColor::colorWithRed(0, 0, 0, 0);
    EXPECT_NE(clear.get(), UIColor::clearColor()) << "an identity test tells a made clear colour from the shared one";
    // Equality looks at the components, so the two clear colours are equal though their addresses
    // differ. Their hashes must then agree as well, or a hashed collection would treat equal
    // colours as different keys.
    EXPECT_TRUE(ns::objectsEqual(clear.get(), UIColor::clearColor()));
    EXPECT_EQ(clear->hash(), UIColor::clearColor()->hash());
    // The copy keeps the three colour channels and takes 0.8 as its alpha. The last check of the
    // test reads the shared colour again, since changing it in place would fade it for every other
    // user.
    Ref<UIColor> grey = UIColor::systemGray2Color()->colorWithAlphaComponent(0.8);
    EXPECT_EQ(grey->CGColor()->components(), (CGColorComponents { 174.0 / 255, 174.0 / 255, 178.0 / 255, 0.8 }));
    double r = -1, g = -1, b = -1, a = -1;
    EXPECT_TRUE(grey->getRed(&r, &g, &b, &a));
    EXPECT_DOUBLE_EQ(a, 0.8);
    EXPECT_DOUBLE_EQ(UIColor::systemGray2Color()->alphaComponent(), 1) << "the shared colour is untouched";
}

// The semibold font is fetched by selector and the regular one by direct call, so both routes are
// covered. The size alone stands for the regular weight, which is 0.
TEST(UIFontTest, SystemFontsAreInterAtTheirSizeAndWeight)
{
    Ref<UIFont> counter = msgSend<Ref<UIFont>>(UIFont::staticClass(), NIM_SEL("systemFontOfSize:weight:"), 14.0, UIFontWeightSemibold);
    ASSERT_TRUE(counter);
    EXPECT_DOUBLE_EQ(counter->pointSize(), 14);
    EXPECT_DOUBLE_EQ(counter->weight(), 0.3);
    EXPECT_DOUBLE_EQ(UIFontWeightSemibold, 0.3);
    EXPECT_DOUBLE_EQ(UIFontWeightRegular, 0);
    Ref<UIFont> name = UIFont::systemFontOfSize(22);
    EXPECT_DOUBLE_EQ(name->weight(), UIFontWeightRegular);
    // The family is asked of the text engine through the font's description, so this checks the
    // face that text resolves to and not merely a name stored in the font.
    EXPECT_EQ(quartz::resolvedFontFamily(name->fontDescription()), "Inter");
    // Fonts are equal when they describe the same thing: two requests for 22 points match, while
    // 22 regular and 14 semibold do not.
    EXPECT_TRUE(ns::objectsEqual(name.get(), UIFont::systemFontOfSize(22).get()));
    EXPECT_FALSE(ns::objectsEqual(name.get(), counter.get()));
}

TEST(UIImageTest, SystemSymbolsAreTemplatesAndOtherNamesGiveNull)
{
    for (const char* name : { "xmark", "arrow.left", "magnifyingglass", "square.stack.3d.down.right" }) {
        SCOPED_TRACE(name);
        Ref<UIImage> image
            = msgSend<Ref<UIImage>>(UIImage::staticClass(), NIM_SEL("systemImageNamed:"), NSString::stringWithUTF8String(name).get());
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->isSymbolImage());
        EXPECT_EQ(image->symbolName(), name);
        EXPECT_TRUE(image->isTemplate());
        // Nobody gives a size here, so 20 by 20 points is the natural size of a symbol, whatever
        // its shape.
        EXPECT_EQ(image->size(), CGSizeMake(20, 20));
        EXPECT_EQ(image->CGImage(), nullptr) << "drawn as a vector, not a bitmap";
        // An explicit rendering mode wins over the symbol's own default of being a template. The
        // bitmap test below checks the opposite direction.
        EXPECT_FALSE(image->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal)->isTemplate());
    }
    // The near misses show that a name must match whole and in its exact case: "xmark.circle"
    // extends a known name, "Xmark" changes one letter's case, and "square.stack" is only the
    // beginning of one.
    for (const char* name : { "", "xmark.circle", "Xmark", "square.stack" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(UIImage::systemImageNamed(NSString::stringWithUTF8String(name).get()));
    }
    // A null name is accepted and gives a null image, so a caller has one result to test for both
    // an unknown name and a missing one.
    EXPECT_FALSE(UIImage::systemImageNamed(nullptr));
}

TEST(UIImageTest, BitmapsKeepTheirSizeInPointsAndScale)
{
    // The size is in points and the scale turns it into pixels: 60 * 3 = 180 across and 40 * 3 =
    // 120 down. The reading at scale 1 further on depends on these products.
    Ref<CGImage> bitmap = CGImage::create(CGSizeMake(60, 40), 3);
    Ref<UIImage> image = UIImage::imageWithCGImage(bitmap.get());
    EXPECT_EQ(image->size(), CGSizeMake(60, 40));
    // No scale was passed to imageWithCGImage, so the image took the 3 from the bitmap itself.
    EXPECT_DOUBLE_EQ(image->scale(), 3);
    EXPECT_EQ(image->CGImage(), bitmap.get());
    EXPECT_FALSE(image->isTemplate());
    EXPECT_TRUE(image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate)->isTemplate());
    // The same 180 by 120 pixels read at scale 1 cover 180 by 120 points.
    EXPECT_EQ(UIImage::imageWithCGImage(bitmap.get(), 1)->size(), CGSizeMake(180, 120));
    // A null bitmap gives a null image, not an empty image object.
    EXPECT_FALSE(UIImage::imageWithCGImage(nullptr));

    Ref<UIImageView> view = make<UIImageView>()->initWithImage(image.get());
    // The layer holds the very bitmap the image wraps, compared by pointer. It has no contents
    // tint because this image is not a template and is to be drawn in its own colours.
    EXPECT_EQ(view->layer()->contents(), bitmap.get());
    EXPECT_EQ(view->layer()->contentsTintColor(), nullptr);
    view->setContentMode(UIViewContentModeScaleAspectFit);
    // The view's content mode is carried to its layer as a gravity, and the layer's value is what
    // this checks: aspect fit becomes ResizeAspect.
    EXPECT_EQ(view->layer()->contentsGravity(), CALayerContentsGravity::ResizeAspect);
}

using ScreenAndApplication = UIKitTest;

TEST_F(ScreenAndApplication, TheScreenIsASettingOfTheProcess)
{
    UIScreen* screen = msgSend<Ref<UIScreen>>(UIScreen::staticClass(), NIM_SEL("mainScreen")).get();
    ASSERT_EQ(screen, UIScreen::mainScreen());
    // The test starts from 390 by 844 points at scale 3, so that setting must be in force whatever
    // an earlier test configured.
    expectRect(msgSend<CGRect>(screen, NIM_SEL("bounds")), CGRectMake(0, 0, 390, 844));
    EXPECT_DOUBLE_EQ(msgSend<double>(screen, NIM_SEL("scale")), 3);
    // The pointer fetched before this call is used after it, so the shared screen must be changed
    // in place. Were it replaced, code holding the old pointer would keep reading the old size.
    UIScreen::configureMainScreen(CGSizeMake(430, 932), 2, UIEdgeInsetsMake(59, 0, 34, 0));
    expectRect(screen->bounds(), CGRectMake(0, 0, 430, 932));
    EXPECT_DOUBLE_EQ(screen->scale(), 2);
    EXPECT_EQ(screen->safeAreaInsets(), UIEdgeInsetsMake(59, 0, 34, 0));
    // The capture begins just before the refused call, so the single line expected can only come
    // from the scale of 0.
    DiagnosticCapture diagnostics;
    UIScreen::configureMainScreen(CGSizeMake(430, 932), 0, UIEdgeInsetsZero);
    EXPECT_EQ(diagnostics.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(screen->scale(), 2) << "a refused setting changes nothing";
    // A window made now has the screen's bounds.
    expectRect(make<UIWindow>()->init()->bounds(), CGRectMake(0, 0, 430, 932));
}

TEST_F(ScreenAndApplication, TheHostInstallsItsOwnApplication)
{
    // A class name can be registered only once in a process, so the static keeps the class for a
    // repeated run of the test. The subclass adds no extra bytes, methods or variables and differs
    // from UIApplication only in identity.
    Class springBoardClass = [] {
        static Class cls = [] {
            Class made = objc_allocateClassPair(UIApplication::staticClass(), "TestSpringBoard", 0);
            objc_registerClassPair(made);
            return made;
        }();
        return cls;
    }();
    UIApplication* original = UIApplication::sharedApplication();
    // isMemberOfClass asks for the exact class, not a subclass, so it tells the default
    // application from an instance of TestSpringBoard.
    EXPECT_TRUE(original->isMemberOfClass(UIApplication::staticClass())) << "a default one before any is installed";
    Ref<UIApplication> springBoard = objectCast<UIApplication>(springBoardClass->createInstance().get());
    UIApplication::setSharedApplication(springBoard.get());
    Ref<UIApplication> shared = msgSend<Ref<UIApplication>>(UIApplication::staticClass(), NIM_SEL("sharedApplication"));
    EXPECT_EQ(shared.get(), springBoard.get());

    // The base class's launch request launches nothing and can be watched.
    std::vector<std::string> launches;
    // The observer writes to a local vector through a reference, so it must be taken out before
    // the test returns. The setter hands back the previous observer, which is put back below.
    UIApplication::LaunchObserver previous = UIApplication::setLaunchObserver([&](NSString* identifier, bool suspended) {
        launches.push_back(std::string(identifier ? identifier->UTF8String() : "(null)") + (suspended ? " suspended" : ""));
    });
    EXPECT_FALSE(msgSend<bool>(shared, NIM_SEL("launchApplicationWithIdentifier:suspended:"), NS("com.apple.mobilemail"), false));
    EXPECT_FALSE(msgSend<Ref<Object>>(shared, NIM_SEL("_accessibilityFrontMostApplication")));
    // There is exactly one entry, and without the suffix, since the request passed false for
    // suspended. The front-most application message in between adds nothing.
    EXPECT_EQ(launches, std::vector<std::string> { "com.apple.mobilemail" });
    UIApplication::setLaunchObserver(std::move(previous));
    // Installing null brings a plain UIApplication back, so later tests do not find the subclass
    // still installed.
    UIApplication::setSharedApplication(nullptr);
    EXPECT_TRUE(UIApplication::sharedApplication()->isMemberOfClass(UIApplication::staticClass()));
}

// View controllers load their view on first use and tell themselves through the run time.
std::vector<std::string> g_controllerEvents;
// The hooks are plain functions and can capture nothing, so the implementations they replace are
// kept in globals. MSHookMessageEx fills these in, and each hook calls on through its own.
IMP g_previousViewDidLoad = nullptr;
IMP g_previousViewDidAppear = nullptr;

// Takes the receiver and selector that every method implementation gets first. It notes whether
// the view already exists at the moment of the call, then passes the same arguments to the
// replaced implementation, without which the base behaviour would be lost.
void hookedViewDidLoad(id self, SEL cmd)
{
    // The cast is unchecked, and holds because the hook is installed only on a subclass of
    // UIViewController.
    auto* controller = static_cast<UIViewController*>(self);
    g_controllerEvents.push_back(controller->isViewLoaded() ? "viewDidLoad with a view" : "viewDidLoad without a view");
    rt::callIMP<void>(g_previousViewDidLoad, self, cmd);
}

// The signature must repeat the method's own argument after the first two, and the call onward
// must pass it, or the replaced implementation would read a value nobody set.
void hookedViewDidAppear(id self, SEL cmd, bool animated)
{
    g_controllerEvents.push_back(animated ? "viewDidAppear: animated" : "viewDidAppear:");
    rt::callIMP<void>(g_previousViewDidAppear, self, cmd, animated);
}

TEST_F(ScreenAndApplication, AControllersViewIsMadeOnFirstUseThenViewDidLoad)
{
    // The static makes the hooks go in once. Hooking a second time would store the hook as its own
    // previous implementation, and it would then call itself without end.
    static Class cls = [] {
        Class made = objc_allocateClassPair(UIViewController::staticClass(), "HookedController", 0);
        objc_registerClassPair(made);
        MSHookMessageEx(made, NIM_SEL("viewDidLoad"), rt::makeIMP<&hookedViewDidLoad>(), &g_previousViewDidLoad);
        MSHookMessageEx(made, NIM_SEL("viewDidAppear:"), rt::makeIMP<&hookedViewDidAppear>(), &g_previousViewDidAppear);
        return made;
    }();
    // The event list is a global and outlives the test, so a repeated run would otherwise start
    // with the old entries.
    g_controllerEvents.clear();
    Ref<UIViewController> controller = objectCast<UIViewController>(cls->createInstance().get());
    msgSend<Ref<UIViewController>>(controller, NIM_SEL("init"));
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_TRUE(g_controllerEvents.empty());
    // This first request makes the view and sends viewDidLoad before it returns. Creating and
    // initialising the controller did neither, as the two checks above show.
    Ref<UIView> view = msgSend<Ref<UIView>>(controller, NIM_SEL("view"));
    ASSERT_TRUE(view);
    expectRect(view->frame(), UIScreen::mainScreen()->bounds());
    EXPECT_EQ(msgSend<Ref<UIView>>(controller, NIM_SEL("view")).get(), view.get()) << "made once";
    // The controller is in no window here, so the test sends the appearance message itself to see
    // that it reaches the hook with its argument.
    msgSend<void>(controller, NIM_SEL("viewDidAppear:"), true);
    // Two requests for the view gave one viewDidLoad, and it came when the view was already in
    // place, so an override may use the view without starting another load.
    EXPECT_EQ(g_controllerEvents, (std::vector<std::string> { "viewDidLoad with a view", "viewDidAppear: animated" }));

    // Children know their parent.
    Ref<UIViewController> child = make<UIViewController>()->init();
    controller->addChildViewController(child);
    EXPECT_EQ(child->parentViewController(), controller.get());
    EXPECT_EQ(controller->childViewControllers()->count(), 1u);
    child->removeFromParentViewController();
    EXPECT_EQ(child->parentViewController(), nullptr);
}

TEST_F(ScreenAndApplication, ImpactGeneratorsAreWatchedByTheHost)
{
    std::vector<std::string> events;
    // The lambda holds the local list by reference, so the previous observer is put back at the
    // end of the test, before the list goes away.
    UIImpactFeedbackGenerator::Observer previous = UIImpactFeedbackGenerator::setObserver(
        [&](UIImpactFeedbackGenerator* generator, UIImpactFeedbackGenerator::Event event, double intensity) {
            // Only an impact has its intensity written. std::to_string prints six decimals, which
            // is why the expected text ends in 1.000000.
            events.push_back(std::string(event == UIImpactFeedbackGenerator::Event::Prepare ? "prepare" : "impact") + " style "
                + std::to_string(generator->style())
                + (event == UIImpactFeedbackGenerator::Event::Impact ? " at " + std::to_string(intensity) : ""));
        });
    Ref<UIImpactFeedbackGenerator> medium = make<UIImpactFeedbackGenerator>()->initWithStyle(UIImpactFeedbackStyleMedium);
    // The style goes through the run time as a plain long, the width the method reads. A bare 0
    // would be an int.
    Ref<UIImpactFeedbackGenerator> light
        = msgSend<Ref<UIImpactFeedbackGenerator>>(make<UIImpactFeedbackGenerator>(), NIM_SEL("initWithStyle:"), 0L);
    msgSend<void>(medium, NIM_SEL("prepare"));
    msgSend<void>(light, NIM_SEL("impactOccurred"));
    light->impactOccurred();
    // The list shows the order across both generators, and that an impact sent by selector and one
    // called directly report the same thing, at full intensity when none is given.
    EXPECT_EQ(events, (std::vector<std::string> { "prepare style 1", "impact style 0 at 1.000000", "impact style 0 at 1.000000" }));
    // Counts belong to each generator: medium has its one prepare, light its two impacts.
    EXPECT_EQ(medium->prepareCount(), 1u);
    EXPECT_EQ(light->impactCount(), 2u);
    UIImpactFeedbackGenerator::setObserver(std::move(previous));
}

TEST_F(ScreenAndApplication, BlurViewsHaveABackdropLayerSetUpFromTheStyle)
{
    for (UIBlurEffectStyle style : { UIBlurEffectStyleProminent, UIBlurEffectStyleSystemUltraThinMaterial }) {
        SCOPED_TRACE(style);
        Ref<UIBlurEffect> effect
            = msgSend<Ref<UIBlurEffect>>(UIBlurEffect::staticClass(), NIM_SEL("effectWithStyle:"), static_cast<NSInteger>(style));
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->style(), style);
        Ref<UIVisualEffectView> view
            = msgSend<Ref<UIVisualEffectView>>(make<UIVisualEffectView>(), NIM_SEL("initWithEffect:"), effect.get());
        ASSERT_TRUE(view);
        // objectCast gives null when the layer is of another class, so the assertion comes before
        // the first use of the pointer.
        CABackdropLayer* backdrop = objectCast<CABackdropLayer>(view->layer());
        ASSERT_TRUE(backdrop) << "the view's own layer is the backdrop, so its corner radius and clipping apply to the blur";
        EXPECT_EQ(backdrop->style(), style) << "set up from the style, tint and all";
        EXPECT_GT(backdrop->blurRadius(), 0);
        // The radius is compared with the effect's own value, so the test does not repeat a number
        // for each style. The check above it rules out both being 0.
        EXPECT_DOUBLE_EQ(backdrop->blurRadius(), effect->blurRadius());
        EXPECT_TRUE(backdrop->tintColor());
        EXPECT_EQ(view->effect(), effect.get());
        EXPECT_EQ(view->contentView()->superview(), view.get());
    }
    // No effect shows the backdrop as it is.
    Ref<UIVisualEffectView> plain = make<UIVisualEffectView>()->initWithEffect(nullptr);
    // The backdrop layer is there even without an effect, so the layer's class does not depend on
    // the effect. Only its settings do: no blur and no tint.
    CABackdropLayer* backdrop = objectCast<CABackdropLayer>(plain->layer());
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->blurRadius(), 0);
    EXPECT_EQ(backdrop->tintColor(), nullptr);
}

// The classes are looked up purely by name and staticClass is not called here, so a class
// registered only on first use could be missed. objc_getClass gives null for a name it does not
// know.
TEST(Registration, EveryClassIsKnownByNameAtLoad)
{
    for (const char* name : { "UIResponder", "UIView", "UIWindow", "UIViewController", "UIScreen", "UIApplication", "UIColor", "UIFont",
             "UIImage", "UIBezierPath", "UIImageView", "UILabel", "UIStackView", "UIVisualEffect", "UIBlurEffect", "UIVisualEffectView",
             "UIImpactFeedbackGenerator", "UIControl", "UIButton", "NSLayoutAnchor", "NSLayoutXAxisAnchor", "NSLayoutYAxisAnchor",
             "NSLayoutDimension", "NSLayoutConstraint", "UILayoutGuide" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(objc_getClass(name));
    }
}

// The class is held as a function to call, so the tables store no class object and each row asks
// for its class when the loop reaches it.
struct Selector {
    Class (*cls)();
    const char* name;
    const char* types;
};

// An encoding gives the return type, then @ for the receiver and : for the selector, then the
// arguments. So "v@:@Q" for setImage:forState: returns nothing and takes an object and an unsigned
// 64-bit integer. The strings carry no stack offsets, so a plain text comparison is enough.
TEST(Registration, TheSelectorsSpringBoardObjectsAreReachedByHaveTheirEncodings)
{
    const Selector selectors[] = {
        { &UIView::staticClass, "init", "@@:" },
        { &UIView::staticClass, "initWithFrame:", "@@:{CGRect={CGPoint=dd}{CGSize=dd}}" },
        { &UIView::staticClass, "frame", "{CGRect={CGPoint=dd}{CGSize=dd}}@:" },
        { &UIView::staticClass, "bounds", "{CGRect={CGPoint=dd}{CGSize=dd}}@:" },
        { &UIView::staticClass, "subviews", "@@:" },
        { &UIView::staticClass, "addSubview:", "v@:@" },
        { &UIView::staticClass, "removeFromSuperview", "v@:" },
        { &UIView::staticClass, "window", "@@:" },
        { &UIView::staticClass, "alpha", "d@:" },
        { &UIView::staticClass, "setAlpha:", "v@:d" },
        { &UIView::staticClass, "transform", "{CGAffineTransform=dddddd}@:" },
        { &UIView::staticClass, "setTransform:", "v@:{CGAffineTransform=dddddd}" },
        { &UIView::staticClass, "layer", "@@:" },
        { &UIView::staticClass, "safeAreaLayoutGuide", "@@:" },
        { &UIView::staticClass, "topAnchor", "@@:" },
        { &UIView::staticClass, "bottomAnchor", "@@:" },
        { &UIView::staticClass, "leadingAnchor", "@@:" },
        { &UIView::staticClass, "trailingAnchor", "@@:" },
        { &UIView::staticClass, "centerXAnchor", "@@:" },
        { &UIView::staticClass, "centerYAnchor", "@@:" },
        { &UIView::staticClass, "widthAnchor", "@@:" },
        { &UIView::staticClass, "heightAnchor", "@@:" },
        { &UIView::staticClass, "setTranslatesAutoresizingMaskIntoConstraints:", "v@:B" },
        { &UIView::staticClass, "convertPoint:fromView:", "{CGPoint=dd}@:{CGPoint=dd}@" },
        { &UIView::staticClass, "nextResponder", "@@:" },
        { &UIView::staticClass, "didMoveToWindow", "v@:" },
        { &UIView::staticClass, "layoutSubviews", "v@:" },
        { &UIView::staticClass, "updateConstraints", "v@:" },
        { &UIView::staticClass, "setNeedsLayout", "v@:" },
        { &UIView::staticClass, "layoutIfNeeded", "v@:" },
        { &UIView::staticClass, "setBackgroundColor:", "v@:@" },
        { &UIView::staticClass, "setTintColor:", "v@:@" },
        { &UIViewController::staticClass, "init", "@@:" },
        { &UIViewController::staticClass, "view", "@@:" },
        { &UIViewController::staticClass, "viewDidLoad", "v@:" },
        { &UIViewController::staticClass, "viewDidAppear:", "v@:B" },
        { &UIViewController::staticClass, "nextResponder", "@@:" },
        { &UIControl::staticClass, "isEnabled", "B@:" },
        { &UIControl::staticClass, "setEnabled:", "v@:B" },
        { &UIControl::staticClass, "isHighlighted", "B@:" },
        { &UIControl::staticClass, "setHighlighted:", "v@:B" },
        { &UIControl::staticClass, "addTarget:action:forControlEvents:", "v@:@:Q" },
        { &UIControl::staticClass, "sendActionsForControlEvents:", "v@:Q" },
        { &UIButton::staticClass, "setImage:forState:", "v@:@Q" },
        { &UIButton::staticClass, "imageView", "@@:" },
        { &UIButton::staticClass, "setImageEdgeInsets:", "v@:{UIEdgeInsets=dddd}" },
        { &UIControl::staticClass, "setContentHorizontalAlignment:", "v@:q" },
        { &UIControl::staticClass, "setContentVerticalAlignment:", "v@:q" },
        { &UIApplication::staticClass, "launchApplicationWithIdentifier:suspended:", "B@:@B" },
    };
    for (const Selector& s : selectors) {
        SCOPED_TRACE(std::string(s.cls()->name()) + " " + s.name);
        // The lookup also climbs to the superclasses, so a row may name a class that only inherits
        // the method.
        Method method = class_getInstanceMethod(s.cls(), sel_registerName(s.name));
        // The assertion ends the test at the first missing method, since its encoding could not be
        // read. A wrong encoding only records a failure, and the remaining rows are still checked.
        ASSERT_TRUE(method);
        EXPECT_STREQ(method_getTypeEncoding(method), s.types);
    }
    // Class methods belong to the metaclass and need a lookup of their own. A block argument is
    // written @? with its signature in angle brackets, so @?<v@?B> is a completion that returns
    // nothing and takes a bool.
    const Selector classSelectors[] = {
        { &UIView::staticClass, "animateWithDuration:animations:", "v@:d@?<v@?>" },
        { &UIView::staticClass, "animateWithDuration:animations:completion:", "v@:d@?<v@?>@?<v@?B>" },
        { &UIView::staticClass, "animateWithDuration:delay:usingSpringWithDamping:initialSpringVelocity:options:animations:completion:",
            "v@:ddddQ@?<v@?>@?<v@?B>" },
        { &NSLayoutConstraint::staticClass, "activateConstraints:", "v@:@" },
        { &UIImage::staticClass, "systemImageNamed:", "@@:@" },
        { &UIBlurEffect::staticClass, "effectWithStyle:", "@@:q" },
    };
    for (const Selector& s : classSelectors) {
        SCOPED_TRACE(std::string("+") + s.cls()->name() + " " + s.name);
        Method method = class_getClassMethod(s.cls(), sel_registerName(s.name));
        ASSERT_TRUE(method);
        EXPECT_STREQ(method_getTypeEncoding(method), s.types);
    }
}

TEST_F(ScreenAndApplication, AnimationsCanBeStartedByName)
{
    // A host or a test can start the spring animation through the run time, with the
    // platform's exact argument types.
    Ref<UIView> view = makeView();
    view->setAlpha(0);
    // The completion writes to this local by reference, so the animation has to finish before the
    // test returns.
    bool done = false;
    // With no declared method to convert them, the arguments are written in the types of the
    // encoding checked above: four doubles, an unsigned long for the Q, then the two blocks.
    msgSend<void>(UIView::staticClass(),
        NIM_SEL("animateWithDuration:delay:usingSpringWithDamping:initialSpringVelocity:options:animations:completion:"), 0.7, 0.2, 0.6,
        1.0, 65540UL, UIViewAnimations([&] { view->setAlpha(1); }), UIViewAnimationCompletion([&](bool finished) { done = finished; }));
    // The animations block has already run inside the call, despite the delay of 0.2, so the view
    // holds its final alpha at once.
    EXPECT_DOUBLE_EQ(view->alpha(), 1);
    // The delay of 0.2 and the duration of 0.7 add up to 0.9, the time at which the animation is
    // over. The flag takes the value handed to the completion, so it shows both that the
    // completion ran and that it reported a finished animation.
    at(0.9);
    EXPECT_TRUE(done);
}

}
