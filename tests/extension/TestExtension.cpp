// The test extension. When its setting is on (suite "com.example.testextension", key
// "isEnabled", default on), its load entry hooks:
//   -[SBMainSwitcherViewController viewDidLoad]: keeps the controller, then logs remotely;
//   -[SBMainSwitcherViewController _deleteAppLayoutsMatchingBundleIdentifier:]: SpringBoard's
//     first, then drops the application's record and logs to the system log;
//   -[SBFTouchPassThroughView didMoveToWindow] (inherited from UIView): notes the first view
//     that enters a window with a size and subviews as its host, then runs the previous;
//   -[SBFluidSwitcherGestureManager fluidSwitcherGestureTransaction:didBeginGesture:]:
//     SpringBoard's first, then refreshes its layouts, makes a record of the application in
//     front, posts "TestExtensionDidBegin", taps a heavy haptic and logs the finger's place
//     remotely;
//   -[... didUpdateGesture:]: swallows updates of peak speed 5000 or more, hands on the rest;
//   -[SBFluidSwitcherSpaceTitleItem subtitleText]: SpringBoard's subtitle with "[test] " before it;
// adds -[SBFTouchPassThroughView getPackedLayoutStructForApplication:], and reveals system
// search when "TestExtensionRevealSearch" is posted. Its remote-log lines go to the receiver
// that "RemoteLogHost" of the suite "dr.tavisk.nimbrelprefs" names, as the real extension's do.

#include "TestRecord.h"

#include <foundation/Foundation.h>
#include <quartz/Geometry.h>
#include <substrate/Substrate.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#define TEST_EXPORT __attribute__((visibility("default")))

namespace {

// A strong reference one pointer wide, never torn down, as the simulator's dump reads it.
template<typename T> struct Held {
    T* object { nullptr };
    Held& operator=(T* next)
    {
        if (next)
            next->retain();
        if (object)
            object->release();
        object = next;
        return *this;
    }
};

}

extern "C" {
TEST_EXPORT bool isEnabled = false;
TEST_EXPORT Held<NSArray> appLayouts;
TEST_EXPORT Held<NSMutableDictionary> mutableReusableContainersData;
}

namespace {

Held<Object> mainSwitcher;
WeakRef<Object> host;

IMP previousViewDidLoad;
IMP previousDeleteAppLayouts;
IMP previousDidMoveToWindow;
IMP previousDidBeginGesture;
IMP previousDidUpdateGesture;
IMP previousSubtitleText;

// The receiver, read once at load from the same setting the real extension reads.
std::string& receiver()
{
    static auto* address = new std::string("127.0.0.1");
    return *address;
}

void sendRemoteLine(const std::string& line)
{
    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0)
        return;
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(11909);
    if (inet_pton(AF_INET, receiver().c_str(), &to.sin_addr) == 1)
        sendto(fd, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
}

Ref<Object> frontMostApplication()
{
    Ref<Object> application = msgSend<Ref<Object>>(objc_getClass("UIApplication"), NIM_SEL("sharedApplication"));
    return msgSend<Ref<Object>>(application, NIM_SEL("_accessibilityFrontMostApplication"));
}

void viewDidLoad(id self, SEL cmd)
{
    rt::callIMP<void>(previousViewDidLoad, self, cmd);
    mainSwitcher = self;
    Ref<NSArray> layouts = msgSend<Ref<NSArray>>(self, NIM_SEL("recentAppLayouts"));
    sendRemoteLine("test extension: switcher loaded with " + std::to_string(layouts ? layouts->count() : 0) + " layouts");
}

void deleteAppLayouts(id self, SEL cmd, id bundleIdentifier)
{
    rt::callIMP<void>(previousDeleteAppLayouts, self, cmd, bundleIdentifier);
    if (mutableReusableContainersData.object)
        mutableReusableContainersData.object->removeObjectForKey(objectCast<NSString>(bundleIdentifier));
    NSLog(NS("test extension: deleted %@"), bundleIdentifier);
}

void didMoveToWindow(id self, SEL cmd)
{
    CGRect frame = msgSend<CGRect>(self, NIM_SEL("frame"));
    Ref<NSArray> subviews = msgSend<Ref<NSArray>>(self, NIM_SEL("subviews"));
    Ref<Object> window = msgSend<Ref<Object>>(self, NIM_SEL("window"));
    if (!host && window && frame.size.width > 0 && frame.size.height > 0 && subviews && subviews->lastObject()) {
        host = self;
        NSLog(NS("test extension: host %gx%g with a last subview of class %s"), frame.size.width, frame.size.height,
            subviews->lastObject()->isa()->name().c_str());
    }
    rt::callIMP<void>(previousDidMoveToWindow, self, cmd);
}

Ref<Object> getPackedLayoutStructForApplication(id, SEL, id application)
{
    Ref<NSString> bundleID = msgSend<Ref<NSString>>(application, NIM_SEL("bundleIdentifier"));
    if (!bundleID)
        return nullptr;
    Ref<NSString> name = msgSend<Ref<NSString>>(application, NIM_SEL("displayName"));
    Ref<TestExtensionRecord> record = make<TestExtensionRecord>(bundleID.get(), name.get());
    if (!mutableReusableContainersData.object)
        mutableReusableContainersData = make<NSMutableDictionary>().get();
    mutableReusableContainersData.object->setObject(record, bundleID.get());
    return record;
}

void didBeginGesture(id self, SEL cmd, id transaction, id gesture)
{
    rt::callIMP<void>(previousDidBeginGesture, self, cmd, transaction, gesture);
    appLayouts = msgSend<Ref<NSArray>>(mainSwitcher.object, NIM_SEL("recentAppLayouts")).get();
    if (Ref<Object> view = host.strong())
        msgSend<Ref<Object>>(view, NIM_SEL("getPackedLayoutStructForApplication:"), frontMostApplication().get());
    NSNotificationCenter::defaultCenter()->postNotificationName(NS("TestExtensionDidBegin"), self);
    Ref<Object> haptic = objc_getClass("UIImpactFeedbackGenerator")->createInstance();
    msgSend<Ref<Object>>(haptic, NIM_SEL("initWithStyle:"), 2L);
    msgSend<void>(haptic, NIM_SEL("impactOccurred"));
    Ref<Object> event = msgSend<Ref<Object>>(gesture, NIM_SEL("gestureEvent"));
    CGPoint at = msgSend<CGPoint>(event, NIM_SEL("locationInContainerView"));
    sendRemoteLine("test extension: began at " + std::to_string(static_cast<int>(at.x)) + "," + std::to_string(static_cast<int>(at.y)));
}

void didUpdateGesture(id self, SEL cmd, id transaction, id gesture)
{
    Ref<Object> event = msgSend<Ref<Object>>(gesture, NIM_SEL("gestureEvent"));
    if (msgSend<double>(event, NIM_SEL("peakSpeed")) >= 5000)
        return;
    rt::callIMP<void>(previousDidUpdateGesture, self, cmd, transaction, gesture);
}

Ref<Object> subtitleText(id self, SEL cmd)
{
    Ref<NSString> own = rt::callIMP<Ref<NSString>>(previousSubtitleText, self, cmd);
    return NSString::stringWithFormat(NS("[test] %@"), own.get());
}

// Reveals system search when asked by notification.
class TestExtensionObserver : public NSObject {
public:
    static Class staticClass()
    {
        static Class cls = rt::ClassBuilder<TestExtensionObserver>("TestExtensionObserver", NSObject::staticClass())
                               .method<&TestExtensionObserver::revealSearch>("revealSearch:")
                               .build();
        return cls;
    }
    void revealSearch(Object*)
    {
        Ref<Object> server = msgSend<Ref<Object>>(objc_getClass("AXSpringBoardServer"), NIM_SEL("server"));
        msgSend<void>(server, NIM_SEL("revealSpotlight"));
    }
};

Held<TestExtensionObserver> observer;

void install()
{
    Ref<NSUserDefaults> prefs = make<NSUserDefaults>()->initWithSuiteName(NS("com.example.testextension"));
    prefs->registerDefaults(NSDictionary::dictionaryWithEntries({ { NS("isEnabled"), NSNumber::numberWithInt(1).get() } }).get());
    isEnabled = msgSend<bool>(prefs->objectForKey(NS("isEnabled")), NIM_SEL("boolValue"));
    if (!isEnabled)
        return;
    Ref<NSUserDefaults> receiverSuite = make<NSUserDefaults>()->initWithSuiteName(NS("dr.tavisk.nimbrelprefs"));
    Ref<Object> configured = receiverSuite->objectForKey(NS("RemoteLogHost"));
    if (auto* text = objectCast<NSString>(configured.get()))
        receiver() = text->utf8();

    Class controller = objc_getClass("SBMainSwitcherViewController");
    MSHookMessageEx(controller, NIM_SEL("viewDidLoad"), rt::makeIMP<&viewDidLoad>(), &previousViewDidLoad);
    MSHookMessageEx(
        controller, NIM_SEL("_deleteAppLayoutsMatchingBundleIdentifier:"), rt::makeIMP<&deleteAppLayouts>(), &previousDeleteAppLayouts);

    Class passThrough = objc_getClass("SBFTouchPassThroughView");
    MSHookMessageEx(passThrough, NIM_SEL("didMoveToWindow"), rt::makeIMP<&didMoveToWindow>(), &previousDidMoveToWindow);
    class_addMethod(
        passThrough, NIM_SEL("getPackedLayoutStructForApplication:"), rt::makeIMP<&getPackedLayoutStructForApplication>(), "@@:@");

    Class gestures = objc_getClass("SBFluidSwitcherGestureManager");
    MSHookMessageEx(
        gestures, NIM_SEL("fluidSwitcherGestureTransaction:didBeginGesture:"), rt::makeIMP<&didBeginGesture>(), &previousDidBeginGesture);
    MSHookMessageEx(gestures, NIM_SEL("fluidSwitcherGestureTransaction:didUpdateGesture:"), rt::makeIMP<&didUpdateGesture>(),
        &previousDidUpdateGesture);

    MSHookMessageEx(
        objc_getClass("SBFluidSwitcherSpaceTitleItem"), NIM_SEL("subtitleText"), rt::makeIMP<&subtitleText>(), &previousSubtitleText);

    observer = make<TestExtensionObserver>().get();
    NSNotificationCenter::defaultCenter()->addObserver(observer.object, NIM_SEL("revealSearch:"), NS("TestExtensionRevealSearch"), nullptr);
}

__attribute__((constructor)) void testExtensionEntry()
{
    TestExtensionRecord::staticClass();
    install();
}

}
