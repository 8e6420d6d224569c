#pragma once

// What the extension's view tests share: records with simple pictures, a stand-in for the
// shared application that records launch requests, a stand-in for the accessibility server,
// and a fixture that watches the system log, the notification center and the haptic
// generators for the length of one test.

#include <foundation/Foundation.h>
#include <support/DiagnosticCapture.h>
#include <uikit/UIApplication.h>
#include <uikit/UIImpactFeedbackGenerator.h>
#include <uikit/UIView.h>
#include <uikit/UIWindow.h>

#include <UI/ApplicationLayoutStruct/NimbrelApplicationLayoutStruct.h>
#include <UI/Router/RouterView.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel::test {

// An application object that answers launch requests by writing them down.
class RecordingApplication : public UIApplication {
public:
    static Class staticClass();

    RecordingApplication() = default;

    struct Launch {
        std::string identifier;
        bool suspended;
    };

    bool launchApplicationWithIdentifier(NSString* identifier, bool suspended);
    const std::vector<Launch>& launches() const { return m_launches; }

private:
    std::vector<Launch> m_launches;
};

// The accessibility server, registered under the platform's name. Its shared server can be
// withheld, as on a system where the server gives none.
class FakeSpringBoardServer : public NSObject {
public:
    static Class staticClass();

    FakeSpringBoardServer() = default;

    static FakeSpringBoardServer* server();
    void revealSpotlight() { ++m_reveals; }

    static FakeSpringBoardServer* shared();
    static void setWithholdsServer(bool withholds) { s_withholds = withholds; }
    unsigned reveals() const { return m_reveals; }
    void resetReveals() { m_reveals = 0; }

private:
    static inline bool s_withholds { false };
    unsigned m_reveals { 0 };
};

// A record whose icon and snapshot are small blank pictures of their own.
Ref<NimbrelApplicationLayoutStruct> makeRecord(const std::string& bundleID, const std::string& name = "App");
// Records com.example.app0, com.example.app1, ...
Ref<NSArray> makeRecords(std::size_t count);

Ref<NSString> string(const std::string&);
std::string text(NSString*);

// Where the view's centre stands from the router's centre, after layout.
CGPoint offsetFromRouterCenter(RouterView*, UIView*);
// The record shown by each application cell, in list order.
std::vector<NimbrelApplicationLayoutStruct*> cellRecords(RouterView*);
std::vector<RouterReusableCellView*> cells(RouterView*);

struct Post {
    std::string name;
    Object* object;
};

struct Haptic {
    UIImpactFeedbackStyle style;
    UIImpactFeedbackGenerator::Event event;
};

// Watches for one test: system-log lines, notification posts and haptic events; installs a
// recording application as the shared one; and gives a window to put views in.
class NimbrelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The impacts (not the prepares) of the given style since the last clear.
    std::size_t impactCount(UIImpactFeedbackStyle) const;
    std::vector<std::string> postNames() const;
    void clearObservations();

    // Advances the one clock.
    static void advance(double seconds);

    Ref<UIWindow> m_window;
    Ref<RecordingApplication> m_application;
    std::vector<std::string> m_logLines;
    std::vector<Post> m_posts;
    std::vector<Haptic> m_haptics;

    // A router made as the host makes it (ultra-thin blur, no colour unless given), in the
    // window at the frame.
    Ref<RouterView> makeRouter(CGRect frame = routerFrame, UIColor* backgroundColor = nullptr);
    // The router's frame in the window: 300 points square, its centre at (195, 550).
    static constexpr CGRect routerFrame { { 45, 400 }, { 300, 300 } };
    static constexpr CGPoint routerCenterInWindow { 195, 550 };

private:
    ns::SystemLogObserver m_previousLogObserver;
    NSNotificationCenter::PostWatcher m_previousPostWatcher;
    UIImpactFeedbackGenerator::Observer m_previousHapticObserver;
};

}
