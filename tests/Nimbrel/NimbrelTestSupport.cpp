/*
 * Builds the records, doubles and view queries the view tests use, and runs the fixture that
 * records what happens during a test. SetUp swaps in observers that append to the fixture's
 * vectors and keeps the previous ones. Tests then move time with advance and read the vectors
 * directly or through impactCount and postNames. TearDown lets pending animations run out while
 * the window and observers still exist, then dismantles the set-up and puts the previous observers
 * back.
 */
#include "NimbrelTestSupport.h"

#include <quartz/Clock.h>
#include <quartz/Image.h>
#include <uikit/UIImage.h>

#include <Extensions/Extensions.h>

namespace nimbrel::test {

Class RecordingApplication::staticClass()
{
    // The static local builds the class on the first call only; building it on each call would
    // register the same name again.
    static Class cls = rt::ClassBuilder<RecordingApplication>("NimbrelTestRecordingApplication", UIApplication::staticClass())
                           .method<&RecordingApplication::launchApplicationWithIdentifier>("launchApplicationWithIdentifier:suspended:")
                           .build();
    return cls;
}

bool RecordingApplication::launchApplicationWithIdentifier(NSString* identifier, bool suspended)
{
    // A null identifier is stored as "(null)", the same text that text() gives, which keeps it
    // apart from an empty one.
    m_launches.push_back({ identifier ? identifier->utf8() : std::string("(null)"), suspended });
    return true;
}

Class FakeSpringBoardServer::staticClass()
{
    static Class cls = rt::ClassBuilder<FakeSpringBoardServer>("AXSpringBoardServer", NSObject::staticClass())
                           .classMethod<&FakeSpringBoardServer::server>("server")
                           .method<&FakeSpringBoardServer::revealSpotlight>("revealSpotlight")
                           .build();
    return cls;
}

FakeSpringBoardServer* FakeSpringBoardServer::shared()
{
    // Kept for the life of the test program, as the platform's shared server is.
    static FakeSpringBoardServer* server = make<FakeSpringBoardServer>().leakRef();
    return server;
}

// Withholding affects only this path: a test can still read the reveal count through shared(). The
// flag is static and the fixture does not reset it, so it outlasts a test that leaves it set.
FakeSpringBoardServer* FakeSpringBoardServer::server() { return s_withholds ? nullptr : shared(); }

Ref<NSString> string(const std::string& utf8) { return NSString::stringWithUTF8String(utf8.c_str()); }

std::string text(NSString* string) { return string ? string->utf8() : std::string("(null)"); }

Ref<NimbrelApplicationLayoutStruct> makeRecord(const std::string& bundleID, const std::string& name)
{
    Ref<UIImage> icon = UIImage::imageWithCGImage(CGImage::create(CGSizeMake(60, 60), 1).get());
    Ref<UIImage> snapshot = UIImage::imageWithCGImage(CGImage::create(CGSizeMake(39, 84), 1).get());
    Ref<NimbrelApplicationLayoutStruct> record = make<NimbrelApplicationLayoutStruct>();
    // The order flips here: makeRecord takes the bundle identifier first, the initializer takes
    // the name first. Both are strings, so a swap would still compile.
    record->initWithSnapshot(snapshot.get(), icon.get(), string(name).get(), string(bundleID).get());
    return record;
}

Ref<NSArray> makeRecords(std::size_t count)
{
    Ref<NSMutableArray> records = NSMutableArray::array();
    for (std::size_t i = 0; i < count; ++i)
        records->addObject(makeRecord("com.example.app" + std::to_string(i), "App " + std::to_string(i)));
    // The caller gets an immutable copy; a count of 0 gives an empty array, not null.
    return records->copy();
}

CGPoint offsetFromRouterCenter(RouterView* router, UIView* view)
{
    // The frame is in the superview's coordinates and the bounds are in the router's own, so the
    // difference is meaningful only for a direct subview of the router. With bounds of 300 by 300
    // at the origin, a view framed (130, 40, 40, 40) has its centre at (150, 60) and gives (0,
    // -90): straight above.
    CGRect frame = view->frame();
    CGRect bounds = router->bounds();
    return CGPointMake(CGRectGetMidX(frame) - CGRectGetMidX(bounds), CGRectGetMidY(frame) - CGRectGetMidY(bounds));
}

std::vector<RouterReusableCellView*> cells(RouterView* router)
{
    std::vector<RouterReusableCellView*> list;
    if (NSArray* array = router->reusableRouterCells()) {
        for (const Ref<Object>& cell : *array)
            list.push_back(objectCast<RouterReusableCellView>(cell.get()));
    }
    return list;
}

std::vector<NimbrelApplicationLayoutStruct*> cellRecords(RouterView* router)
{
    std::vector<NimbrelApplicationLayoutStruct*> records;
    // A null cell adds a null record instead of being skipped, so an index means the same cell in
    // both lists.
    for (RouterReusableCellView* cell : cells(router))
        records.push_back(cell ? cell->layoutStruct() : nullptr);
    return records;
}

Ref<RouterView> NimbrelTest::makeRouter(CGRect frame, UIColor* backgroundColor)
{
    Ref<RouterView> router = make<RouterView>();
    router->initWithBlurEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleSystemUltraThinMaterial).get(), backgroundColor);
    router->setFrame(frame);
    m_window->addSubview(router);
    return router;
}

void NimbrelTest::SetUp()
{
    installExtensions();
    // Each of these setters returns the observer it replaces, which TearDown needs. The lambdas
    // capture this, so they must be removed before the fixture is destroyed.
    m_previousLogObserver = ns::setSystemLogObserver([this](std::string_view line) { m_logLines.emplace_back(line); });
    m_previousPostWatcher = NSNotificationCenter::defaultCenter()->setPostWatcher([this](NSString* name, Object* object) {
        // The sender is kept as a raw pointer that does not keep it alive, so it is fit for
        // comparing identity later, not for calling into.
        m_posts.push_back({ text(name), object });
    });
    m_previousHapticObserver = UIImpactFeedbackGenerator::setObserver(
        [this](UIImpactFeedbackGenerator* generator, UIImpactFeedbackGenerator::Event event, double) {
            m_haptics.push_back({ generator->style(), event });
        });
    m_application = make<RecordingApplication>();
    UIApplication::setSharedApplication(m_application.get());
    m_window = make<UIWindow>();
    m_window->init();
}

void NimbrelTest::TearDown()
{
    // Whatever the test left running ends here, so that no animation reaches the next test.
    for (int i = 0; i < 10 && CAClock::shared().pendingCount(); ++i)
        advance(1);
    m_window = nullptr;
    // Cleared before the fixture drops its own reference, so the shared pointer is not left on a
    // destroyed application.
    UIApplication::setSharedApplication(nullptr);
    m_application = nullptr;
    // The observers go last, so anything reported while the window is released still lands in
    // vectors that exist.
    UIImpactFeedbackGenerator::setObserver(std::move(m_previousHapticObserver));
    NSNotificationCenter::defaultCenter()->setPostWatcher(std::move(m_previousPostWatcher));
    ns::setSystemLogObserver(std::move(m_previousLogObserver));
}

std::size_t NimbrelTest::impactCount(UIImpactFeedbackStyle style) const
{
    std::size_t count = 0;
    for (const Haptic& haptic : m_haptics) {
        // A prepare and an impact of the wanted style plus an impact of another style count as 1.
        if (haptic.style == style && haptic.event == UIImpactFeedbackGenerator::Event::Impact)
            ++count;
    }
    return count;
}

std::vector<std::string> NimbrelTest::postNames() const
{
    std::vector<std::string> names;
    for (const Post& post : m_posts)
        names.push_back(post.name);
    return names;
}

void NimbrelTest::clearObservations()
{
    // Empties only the fixture's vectors; the recorded launches and the fake server's reveal count
    // carry on.
    m_logLines.clear();
    m_posts.clear();
    m_haptics.clear();
}

void NimbrelTest::advance(double seconds) { CAClock::shared().advanceBy(seconds); }

}
