/*
 * Checks how the notification center matches, orders and delivers posts. Listeners append to one
 * shared log, which the fixture clears before each test, so a single comparison shows who was
 * called, with which name and in what order. Handlers are reached by selector through the run
 * time, and a hook on the listener lets a test free observers, change registrations or post again
 * in the middle of a delivery. Tests use a center of their own, except the last, which works on
 * the shared default center and removes its listener afterwards.
 */
#include <foundation/Foundation.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A global rather than a fixture member, because the handlers that write to it are methods of
// separate objects with no access to the fixture.
std::vector<std::string> g_log;

// An observer whose handler is registered with the run time, as an extension's handler is.
class Listener : public NSObject {
public:
    static Class staticClass()
    {
        static Class cls
            = rt::ClassBuilder<Listener>("NotificationTestListener", NSObject::staticClass()).method<&Listener::handle>("handle:").build();
        return cls;
    }

    // Logs first and runs the hook last, so entries from a post made inside the hook come after
    // this one. A notification without a name is logged as (null).
    void handle(NSNotification* notification)
    {
        g_log.push_back(tag + ":" + (notification->name() ? notification->name()->utf8() : "(null)"));
        lastObject = notification->object();
        if (whenCalled)
            whenCalled(notification);
    }

    std::string tag;
    // Not owned and kept for comparing only: it may point to a freed object once the sender is
    // gone.
    Object* lastObject { nullptr };
    // Empty unless a test sets it. It runs inside the delivery, while later observers are still
    // waiting for their turn.
    std::function<void(NSNotification*)> whenCalled;
};

// A subclass that overrides the handler: delivery by message must reach the override.
class LoudListener : public Listener {
public:
    static Class staticClass()
    {
        // Only the selector ties this method to the base handler. The C++ names differ and neither
        // method is virtual, so a direct C++ call to handle would still run the base version.
        // Naming the parent here also registers that class first if needed.
        static Class cls = rt::ClassBuilder<LoudListener>("NotificationTestLoudListener", Listener::staticClass())
                               .method<&LoudListener::handleLoudly>("handle:")
                               .build();
        return cls;
    }
    // Reads the name without a null check, so it may only receive posts that have one.
    void handleLoudly(NSNotification* notification) { g_log.push_back("LOUD:" + notification->name()->utf8()); }
};

// The center does not own its observers, so the caller must hold the returned reference for as
// long as the listener should receive posts.
Ref<Listener> listener(const std::string& tag)
{
    Ref<Listener> l = make<Listener>();
    l->tag = tag;
    return l;
}

class NotificationCenter : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    // googletest builds a new fixture object for each test, so registrations do not carry over
    // from one to the next.
    Ref<NSNotificationCenter> center { make<NSNotificationCenter>() };
    SEL handle { NIM_SEL("handle:") };
};

TEST_F(NotificationCenter, DeliversSynchronouslyInRegistrationOrder)
{
    Ref<Listener> a = listener("a"), b = listener("b"), c = listener("c");
    // b registers before a, so delivery sorted by tag or by time of creation would give a
    // different log.
    center->addObserver(b.get(), handle, NS("UpdateAppLayouts"), nullptr);
    center->addObserver(a.get(), handle, NS("UpdateAppLayouts"), nullptr);
    center->addObserver(c.get(), handle, NS("UpdateAppLayouts"), nullptr);
    center->postNotificationName(NS("UpdateAppLayouts"), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string> { "b:UpdateAppLayouts", "a:UpdateAppLayouts", "c:UpdateAppLayouts" }))
        << "every observer has run, in the order it registered, when the post returns";
}

TEST_F(NotificationCenter, MatchesNamesByTextAndSendersByIdentity)
{
    Ref<Listener> anySender = listener("any");
    Ref<Listener> oneSender = listener("one");
    Ref<Listener> allNames = listener("all");
    Ref<NSObject> gestureManager = make<NSObject>();
    Ref<NSObject> router = make<NSObject>();
    // A null sender in a registration accepts posts from any sender, and a null name accepts every
    // name. The three registrations differ only in these, so each log shows which rule let a post
    // through.
    center->addObserver(anySender.get(), handle, NS("ShowNimbrelView"), nullptr);
    center->addObserver(oneSender.get(), handle, NS("ShowNimbrelView"), router.get());
    center->addObserver(allNames.get(), handle, nullptr, nullptr);

    // A name made at run time, not the same object as the literal it was registered with.
    Ref<NSString> name = NSString::stringWithFormat(NS("Show%@View"), NS("Nimbrel"));
    // This sender is not the router, so the registration bound to the router stays silent.
    center->postNotificationName(name.get(), gestureManager.get());
    EXPECT_EQ(g_log, (std::vector<std::string> { "any:ShowNimbrelView", "all:ShowNimbrelView" }));
    EXPECT_EQ(anySender->lastObject, gestureManager.get()) << "the notification carries its sender";

    g_log.clear();
    center->postNotificationName(NS("ShowNimbrelView"), router.get());
    EXPECT_EQ(g_log, (std::vector<std::string> { "any:ShowNimbrelView", "one:ShowNimbrelView", "all:ShowNimbrelView" }));

    g_log.clear();
    center->postNotificationName(NS("HideNimbrelView"), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string> { "all:HideNimbrelView" })) << "other names reach only the observer of every name";
}

TEST_F(NotificationCenter, AFreedObserverIsSkipped)
{
    Ref<Listener> first = listener("first");
    Ref<Listener> last = listener("last");
    {
        Ref<Listener> doomed = listener("doomed");
        center->addObserver(first.get(), handle, NS("X"), nullptr);
        // Registered between the other two, so a delivery that stopped at the dead entry would
        // lose the last listener.
        center->addObserver(doomed.get(), handle, NS("X"), nullptr);
        center->addObserver(last.get(), handle, NS("X"), nullptr);
        EXPECT_EQ(doomed->refCount(), 1u) << "the center holds observers weakly";
    }
    center->postNotificationName(NS("X"), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string> { "first:X", "last:X" }));
}

TEST_F(NotificationCenter, AnObserverFreedDuringAPostIsSkipped)
{
    Ref<Listener> killer = listener("killer");
    Ref<Listener> victim = listener("victim");
    // This drops the victim's only reference while the post is under way. The center must
    // therefore check that an observer is still alive just before calling it, not just when the
    // post begins.
    killer->whenCalled = [&](NSNotification*) { victim = nullptr; };
    center->addObserver(killer.get(), handle, NS("X"), nullptr);
    center->addObserver(victim.get(), handle, NS("X"), nullptr);
    center->postNotificationName(NS("X"), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string> { "killer:X" }));
}

TEST_F(NotificationCenter, ChangesDuringAPost)
{
    Ref<Listener> a = listener("a"), b = listener("b"), late = listener("late");
    // The hook runs while b is still waiting, so the center must check that a registration still
    // stands before each call. The late listener joins the registrations but not the delivery
    // already running.
    a->whenCalled = [&](NSNotification*) {
        center->removeObserver(b.get());
        center->addObserver(late.get(), handle, NS("X"), nullptr);
    };
    center->addObserver(a.get(), handle, NS("X"), nullptr);
    center->addObserver(b.get(), handle, NS("X"), nullptr);
    center->postNotificationName(NS("X"), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string> { "a:X" })) << "a removed observer is not called; a new one waits for the next post";

    g_log.clear();
    // Without this the second post would run the hook again and register the late listener twice.
    a->whenCalled = nullptr;
    center->postNotificationName(NS("X"), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string> { "a:X", "late:X" }));
}

TEST_F(NotificationCenter, APostFromAnObserverIsDeliveredAtOnce)
{
    Ref<Listener> outer = listener("outer"), inner = listener("inner"), after = listener("after");
    // The inner post finishes inside this handler, so its entry lands between the two for Outer. A
    // center that queued posts would log outer, after, inner instead.
    outer->whenCalled = [&](NSNotification*) { center->postNotificationName(NS("Inner"), nullptr); };
    center->addObserver(outer.get(), handle, NS("Outer"), nullptr);
    center->addObserver(inner.get(), handle, NS("Inner"), nullptr);
    center->addObserver(after.get(), handle, NS("Outer"), nullptr);
    center->postNotificationName(NS("Outer"), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string> { "outer:Outer", "inner:Inner", "after:Outer" }));
}

TEST_F(NotificationCenter, ARegistrationForASenderThatDiedNeverMatches)
{
    Ref<Listener> l = listener("l");
    {
        Ref<NSObject> sender = make<NSObject>();
        // The sender dies at the end of this scope while the registration remains. If a dead
        // sender were read as null, the registration would turn into one for any sender and the
        // first post below would match it.
        center->addObserver(l.get(), handle, NS("X"), sender.get());
    }
    center->postNotificationName(NS("X"), nullptr);
    Ref<NSObject> newcomer = make<NSObject>();
    center->postNotificationName(NS("X"), newcomer.get());
    EXPECT_TRUE(g_log.empty()) << "not for a post without a sender, nor for a new object that may have its address";
}

TEST_F(NotificationCenter, RemovingObservers)
{
    Ref<Listener> l = listener("l");
    Ref<NSObject> sender = make<NSObject>();
    center->addObserver(l.get(), handle, NS("A"), nullptr);
    center->addObserver(l.get(), handle, NS("B"), nullptr);
    center->addObserver(l.get(), handle, NS("C"), sender.get());
    // One listener holds three registrations and this call names one of them. B must survive, and
    // so must C, which is bound to a sender.
    center->removeObserver(l.get(), NS("A"), nullptr);
    center->postNotificationName(NS("A"), nullptr);
    center->postNotificationName(NS("B"), nullptr);
    center->postNotificationName(NS("C"), sender.get());
    EXPECT_EQ(g_log, (std::vector<std::string> { "l:B", "l:C" })) << "only the registrations for that name went";

    g_log.clear();
    // With no name or sender given, the removal drops all that is left for the listener, including
    // the registration bound to a sender.
    msgSend<void>(center, NIM_SEL("removeObserver:"), l.get());
    center->postNotificationName(NS("B"), nullptr);
    center->postNotificationName(NS("C"), sender.get());
    EXPECT_TRUE(g_log.empty());
}

TEST_F(NotificationCenter, HandlersAreCalledByMessage)
{
    Ref<LoudListener> loud = make<LoudListener>();
    center->addObserver(loud.get(), handle, NS("X"), nullptr);
    center->postNotificationName(NS("X"), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string> { "LOUD:X" })) << "the override registered on the subclass runs";
}

TEST_F(NotificationCenter, TheWatcherSeesEveryPostBeforeItsObservers)
{
    Ref<Listener> l = listener("l");
    Ref<NSObject> sender = make<NSObject>();
    center->addObserver(l.get(), handle, NS("X"), nullptr);
    Object* watchedObject = nullptr;
    // The watcher refers to a local variable, while the center lives in the fixture and outlasts
    // the test body, so the watcher has to be taken out before the test ends.
    center->setPostWatcher([&](NSString* name, Object* object) {
        g_log.push_back("watch:" + name->utf8());
        watchedObject = object;
    });
    center->postNotificationName(NS("X"), sender.get());
    // Nobody observes this name, yet the watcher is told. It also overwrites the sender recorded
    // by the first post, so the null checked below comes from this call.
    center->postNotificationName(NS("Unobserved"), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string> { "watch:X", "l:X", "watch:Unobserved" }));
    EXPECT_EQ(watchedObject, nullptr);

    auto previous = center->setPostWatcher(nullptr);
    EXPECT_TRUE(previous) << "installing a watcher hands back the one it replaces";
    g_log.clear();
    center->postNotificationName(NS("X"), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string> { "l:X" }));
}

TEST_F(NotificationCenter, TheDefaultCenterIsOneObjectReachableByMessage)
{
    NSNotificationCenter* theDefault = NSNotificationCenter::defaultCenter();
    ASSERT_TRUE(theDefault);
    EXPECT_EQ(NSNotificationCenter::defaultCenter(), theDefault);
    Ref<NSNotificationCenter> byMessage = msgSend<Ref<NSNotificationCenter>>(NSNotificationCenter::staticClass(), NIM_SEL("defaultCenter"));
    EXPECT_EQ(byMessage.get(), theDefault);

    Ref<Listener> l = listener("l");
    // The null sender is cast because message send takes its argument types from the call, and a
    // bare nullptr would not count as an object pointer.
    msgSend<void>(theDefault, NIM_SEL("addObserver:selector:name:object:"), l.get(), handle, NS("OpenRecentApplication"),
        static_cast<Object*>(nullptr));
    msgSend<void>(theDefault, NIM_SEL("postNotificationName:object:"), NS("OpenRecentApplication"), static_cast<Object*>(nullptr));
    EXPECT_EQ(g_log, (std::vector<std::string> { "l:OpenRecentApplication" }));
    // The default center outlives this test, so its registration is taken out by hand.
    theDefault->removeObserver(l.get());
}

}
