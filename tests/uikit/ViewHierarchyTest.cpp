// The view tree: adding, reordering and removing subviews (with their layers and constraints),
// the window callbacks sent through the run time (seen by a hook on a subclass, as the
// extension hooks SpringBoard's pass-through view), the responder chain and tint inheritance.

#include "UIKitTestSupport.h"

#include <substrate/Substrate.h>

#include <functional>
#include <map>

namespace {

using namespace uikit_test;

// The tree under a view as text, "P[A,B[C]]", from the views' names; each view's layer must
// sit in its superview's layer in the same order, or the text says so.
std::string describe(UIView* view, const std::map<UIView*, std::string>& names)
{
    auto found = names.find(view);
    std::string text = found != names.end() ? found->second : "?";
    const auto& subviews = view->subviewList();
    // A view without subviews is written as its bare name and its layer's sublayers are not
    // compared; the brackets and the layer check are for views that have some.
    if (subviews.empty())
        return text;
    text += "[";
    std::vector<CALayer*> viewLayers;
    for (std::size_t i = 0; i < subviews.size(); ++i) {
        text += (i ? "," : "") + describe(subviews[i].get(), names);
        if (subviews[i]->superview() != view)
            text += "(wrong superview)";
        viewLayers.push_back(subviews[i]->layer());
    }
    std::vector<CALayer*> layers;
    for (const Ref<CALayer>& sublayer : view->layer()->sublayers())
        layers.push_back(sublayer.get());
    // Whole lists are compared, so a layer that is absent, extra or out of place shows. P[A,B,C]
    // whose layers stand as A, C, B reads "P[A,B,C(layers out of order)]", which matches no
    // expected text.
    if (layers != viewLayers)
        text += "(layers out of order)";
    return text + "]";
}

// One operation on the starting tree and the text describe() should then give for P and for Q. The
// operation gets bare pointers to all five views and uses those it needs.
struct TreeCase {
    const char* name;
    std::function<void(UIView* p, UIView* q, UIView* a, UIView* b, UIView* c)> act;
    const char* expectedP;
    const char* expectedQ;
};

class TreeOperations : public UIKitTest, public testing::WithParamInterface<TreeCase> { };

TEST_P(TreeOperations, LeaveTheTreeAsExpected)
{
    Ref<UIView> p = makeView(), q = makeView(), a = makeView(), b = makeView(), c = makeView();
    std::map<UIView*, std::string> names { { p.get(), "P" }, { q.get(), "Q" }, { a.get(), "A" }, { b.get(), "B" }, { c.get(), "C" } };
    // Every case starts from P[A,B,C] and an empty Q.
    p->addSubview(a);
    p->addSubview(b);
    p->addSubview(c);
    // Catches the lines the refused additions write. Their wording is checked in
    // RefusedAddsSayWhy; here only the tree counts.
    DiagnosticCapture diagnostics;
    GetParam().act(p.get(), q.get(), a.get(), b.get(), c.get());
    EXPECT_EQ(describe(p.get(), names), GetParam().expectedP);
    EXPECT_EQ(describe(q.get(), names), GetParam().expectedQ);
}

INSTANTIATE_TEST_SUITE_P(Views, TreeOperations,
    testing::Values(TreeCase { "nothing", [](UIView*, UIView*, UIView*, UIView*, UIView*) {}, "P[A,B,C]", "Q" },
        TreeCase { "secondAddBringsToFront", [](UIView* p, UIView*, UIView* a, UIView*, UIView*) { p->addSubview(a); }, "P[B,C,A]", "Q" },
        TreeCase {
            "addMovesFromTheOldSuperview", [](UIView*, UIView* q, UIView*, UIView* b, UIView*) { q->addSubview(b); }, "P[A,C]", "Q[B]" },
        TreeCase {
            "insertAtIndex", [](UIView*, UIView*, UIView*, UIView*, UIView* c) { c->superview()->insertSubview(c, 0); }, "P[C,A,B]", "Q" },
        TreeCase { "insertPastTheEndAppends",
            [](UIView* p, UIView* q, UIView*, UIView*, UIView*) {
                Ref<UIView> keep = q;
                // Index 99 lies beyond the three subviews present, so Q goes in as the fourth, at
                // the front.
                p->insertSubview(q, 99);
            },
            "P[A,B,C,Q]", "Q" },
        TreeCase { "bringToFrontAndSendToBack",
            [](UIView* p, UIView*, UIView* a, UIView*, UIView* c) {
                // A,B,C becomes B,C,A and then C,B,A: the last in the list is the frontmost.
                p->bringSubviewToFront(a);
                p->sendSubviewToBack(c);
            },
            "P[C,B,A]", "Q" },
        TreeCase { "removeFromSuperview", [](UIView*, UIView*, UIView*, UIView* b, UIView*) { b->removeFromSuperview(); }, "P[A,C]", "Q" },
        TreeCase { "removeTwiceIsHarmless",
            [](UIView*, UIView*, UIView*, UIView* b, UIView*) {
                b->removeFromSuperview();
                b->removeFromSuperview();
            },
            "P[A,C]", "Q" },
        TreeCase { "nesting", [](UIView*, UIView*, UIView* a, UIView* b, UIView*) { a->addSubview(b); }, "P[A[B],C]", "Q" },
        TreeCase { "addToItselfIsRefused", [](UIView*, UIView*, UIView* a, UIView*, UIView*) { a->addSubview(a); }, "P[A,B,C]", "Q" },
        TreeCase { "addAnAncestorIsRefused",
            [](UIView* p, UIView*, UIView* a, UIView* b, UIView*) {
                a->addSubview(b);
                // B is inside A, which is inside P, so this would close a ring. It is refused and
                // the first step stays: P[A[B],C].
                b->addSubview(p);
            },
            "P[A[B],C]", "Q" },
        TreeCase { "addNullIsHarmless", [](UIView* p, UIView*, UIView*, UIView*, UIView*) { p->addSubview(nullptr); }, "P[A,B,C]", "Q" }),
    [](const testing::TestParamInfo<TreeCase>& tested) { return std::string(tested.param.name); });

using ViewTree = UIKitTest;

TEST_F(ViewTree, RefusedAddsSayWhy)
{
    Ref<UIView> parent = makeView();
    Ref<UIView> child = makeView();
    parent->addSubview(child);
    // Made after the lawful addition, so the one line expected below is the refusal's.
    DiagnosticCapture diagnostics;
    child->addSubview(parent);
    ASSERT_EQ(diagnostics.lines.size(), 1u);
    EXPECT_NE(diagnostics.lines[0].find("cannot become a subview of itself or of a view inside it"), std::string::npos);
}

TEST_F(ViewTree, SubviewsIsAnArrayInOrderAndASubviewLivesAsLongAsItsSuperview)
{
    Ref<UIView> parent = makeView();
    WeakRef<UIView> weakChild;
    {
        Ref<UIView> child = makeView();
        weakChild = child.get();
        parent->addSubview(child);
        parent->addSubview(makeView());
    }
    Ref<NSArray> subviews = msgSend<Ref<NSArray>>(parent, NIM_SEL("subviews"));
    ASSERT_EQ(subviews->count(), 2u);
    EXPECT_EQ(subviews->objectAtIndex(0), weakChild.get()) << "the superview holds its subviews";
    // The array holds its elements too, so it has to go before the removal can free the child.
    subviews = nullptr;
    weakChild.get()->removeFromSuperview();
    EXPECT_FALSE(weakChild.get()) << "a removed view that nothing else holds is gone";
    EXPECT_EQ(parent->subviewList().size(), 1u);
}

TEST_F(ViewTree, ASubviewOutlivingItsSuperviewBecomesARoot)
{
    Ref<UIView> child = makeView(CGRectMake(5, 6, 7, 8));
    {
        Ref<UIView> parent = makeView(CGRectMake(0, 0, 100, 100));
        parent->addSubview(child);
    }
    // The parent has been destroyed with its last reference, so these links must have been
    // cleared, or they would point at freed memory. The frame keeps the numbers it had in the old
    // parent's space.
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(child->layer()->superlayer(), nullptr);
    expectRect(child->frame(), CGRectMake(5, 6, 7, 8));
}

TEST_F(ViewTree, RemovalTakesConstraintsWithOutsideViewsAndKeepsThoseInside)
{
    Ref<UIView> host = makeView(CGRectMake(0, 0, 200, 200));
    Ref<UIView> box = makeView();
    Ref<UIView> inner = makeView();
    host->addSubview(box);
    box->addSubview(inner);
    box->setTranslatesAutoresizingMaskIntoConstraints(false);
    inner->setTranslatesAutoresizingMaskIntoConstraints(false);
    Ref<NSLayoutConstraint> outside = box->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor(), 10);
    Ref<NSLayoutConstraint> ownSize = box->widthAnchor()->constraintEqualToConstant(50);
    Ref<NSLayoutConstraint> inside = inner->leadingAnchor()->constraintEqualToAnchor(box->leadingAnchor(), 5);
    activate({ outside.get(), ownSize.get(), inside.get() });
    // Without this, a constraint that never became active would look like one the removal switched
    // off.
    ASSERT_TRUE(outside->isActive() && ownSize->isActive() && inside->isActive());

    box->removeFromSuperview();
    EXPECT_FALSE(outside->isActive()) << "tied the box to a view outside it";
    EXPECT_TRUE(ownSize->isActive());
    EXPECT_TRUE(inside->isActive());
    EXPECT_EQ(host->constraints()->count(), 0u);
}

// A subclass made at run time, as SpringBoard's classes are, whose didMoveToWindow is hooked
// the way the extension hooks the pass-through view: on the subclass, which only inherits it.
struct WindowEvent {
    UIView* view;
    UIWindow* window;
    UIView* superview;
};

// Globals, because the hook is a plain function with nothing but self and the selector to go by.
// The pointers in the events are for comparing and keep nothing alive.
std::vector<WindowEvent> g_windowEvents;
std::function<void(UIView*)> g_duringDidMoveToWindow;
IMP g_previousDidMoveToWindow = nullptr;

void hookedDidMoveToWindow(id self, SEL cmd)
{
    auto* view = static_cast<UIView*>(self);
    // Window and superview are noted as they stand during the callback. Recording comes before
    // g_duringDidMoveToWindow runs, so views that it adds appear after the view that added them.
    g_windowEvents.push_back({ view, view->window(), view->superview() });
    if (g_duringDidMoveToWindow)
        g_duringDidMoveToWindow(view);
    rt::callIMP<void>(g_previousDidMoveToWindow, self, cmd);
}

Class probeClass()
{
    // Static, so the class is made and hooked once in the process. A second registration under the
    // same name would fail, and a second hook would store the hook itself as the previous
    // implementation, which would then call itself without end.
    static Class cls = [] {
        Class made = objc_allocateClassPair(UIView::staticClass(), "WindowProbeView", 0);
        objc_registerClassPair(made);
        // Set on the new class and not on UIView, so plain views are never recorded. The previous
        // implementation is written to the global that the hook calls through.
        MSHookMessageEx(made, NIM_SEL("didMoveToWindow"), rt::makeIMP<&hookedDidMoveToWindow>(), &g_previousDidMoveToWindow);
        return made;
    }();
    return cls;
}

Ref<UIView> makeProbe()
{
    // createInstance gives a bare instance, which needs init before use. The result of init is
    // dropped: view goes on naming the object that init was called on.
    Ref<Object> object = probeClass()->createInstance();
    Ref<UIView> view = objectCast<UIView>(object.get());
    view->init();
    return view;
}

class WindowCallbacks : public UIKitTest {
protected:
    void SetUp() override
    {
        UIKitTest::SetUp();
        // Views destroyed at the end of an earlier test can have added events after its last
        // check.
        g_windowEvents.clear();
        g_duringDidMoveToWindow = nullptr;
        probeClass();
        ASSERT_NE(g_previousDidMoveToWindow, nullptr) << "the hook went in";
    }
    void TearDown() override
    {
        // May refer to locals of the test body, which has ended, so it is emptied before the base
        // class runs the clock out.
        g_duringDidMoveToWindow = nullptr;
        UIKitTest::TearDown();
    }

    // A probe holding a plain view holding a probe.
    struct Subtree {
        // The middle one is a plain view: it leaves no event, but the move has to pass through it
        // to reach bottom.
        Ref<UIView> top = makeProbe();
        Ref<UIView> middle = makeView();
        Ref<UIView> bottom = makeProbe();
        Subtree()
        {
            top->addSubview(middle);
            middle->addSubview(bottom);
        }
    };
};

TEST_F(WindowCallbacks, EveryViewOfAMovedSubtreeHearsThroughTheRunTime)
{
    Ref<UIWindow> window = makeWindow();
    Ref<UIView> container = makeView();
    window->addSubview(container);
    Subtree tree;
    ASSERT_TRUE(g_windowEvents.empty()) << "building a tree outside any window changes no window";

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<UIView*> heard; // the probes, in the order they hear
        UIWindow* window;
    };
    // The steps build on one another. In the fifth, the temporary parent is gone by the end of the
    // statement, and top had no window before or after, so nothing is heard. The last takes middle
    // from under top, so only bottom, the probe beneath it, hears.
    Step steps[] = {
        { "into the window", [&] { container->addSubview(tree.top); }, { tree.top.get(), tree.bottom.get() }, window.get() },
        { "within the window", [&] { window->addSubview(tree.top); }, {}, window.get() },
        { "reordered", [&] { window->sendSubviewToBack(tree.top.get()); }, {}, window.get() },
        { "out of the window", [&] { tree.top->removeFromSuperview(); }, { tree.top.get(), tree.bottom.get() }, nullptr },
        { "into a view in no window", [&] { makeView()->addSubview(tree.top); }, {}, nullptr },
        { "a window's own subtree", [&] { window->addSubview(tree.middle); }, { tree.bottom.get() }, window.get() },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        g_windowEvents.clear();
        step.act();
        ASSERT_EQ(g_windowEvents.size(), step.heard.size());
        for (std::size_t i = 0; i < step.heard.size(); ++i) {
            EXPECT_EQ(g_windowEvents[i].view, step.heard[i]);
            EXPECT_EQ(g_windowEvents[i].window, step.window) << "the window is already the new one when the view hears";
        }
    }
}

TEST_F(WindowCallbacks, ViewsAddedDuringTheCallbackHearOfTheirOwnMoveOnce)
{
    // A view that builds its subviews inside its own didMoveToWindow.
    Ref<UIWindow> window = makeWindow();
    Ref<UIView> host = makeProbe();
    Ref<UIView> overlay = makeProbe();
    g_duringDidMoveToWindow = [&](UIView* view) {
        // Runs for the overlay's own move as well; comparing with host keeps it from adding again
        // there, and the superview test keeps a later move of host from doing so.
        if (view == host.get() && !overlay->superview())
            host->addSubview(overlay);
    };
    window->addSubview(host);
    // Two and not three: the overlay hears through its own addSubview, and the walk over host's
    // subviews must not tell it again.
    ASSERT_EQ(g_windowEvents.size(), 2u);
    EXPECT_EQ(g_windowEvents[0].view, host.get());
    EXPECT_EQ(g_windowEvents[0].superview, window.get());
    EXPECT_EQ(g_windowEvents[1].view, overlay.get());
    EXPECT_EQ(g_windowEvents[1].window, window.get());
}

TEST_F(WindowCallbacks, ViewsThatOutliveTheirWindowHearTheyLeftIt)
{
    Subtree tree;
    {
        Ref<UIWindow> window = makeWindow();
        window->addSubview(tree.top);
        // Drops the events of joining, so what is left comes from the window's end at the close of
        // this scope.
        g_windowEvents.clear();
    }
    ASSERT_EQ(g_windowEvents.size(), 2u);
    EXPECT_EQ(g_windowEvents[0].view, tree.top.get());
    EXPECT_EQ(g_windowEvents[0].window, nullptr);
    EXPECT_EQ(g_windowEvents[0].superview, nullptr);
    EXPECT_EQ(g_windowEvents[1].view, tree.bottom.get());
}

// The responder chain: nextResponder through the run time.
using ResponderChain = UIKitTest;

TEST_F(ResponderChain, FromViewToApplication)
{
    Ref<UIWindow> window = makeWindow();
    Ref<UIViewController> controller = make<UIViewController>()->init();
    window->setRootViewController(controller);
    Ref<UIView> root = controller->view();
    Ref<UIView> child = makeView();
    Ref<UIView> grandchild = makeView();
    root->addSubview(child);
    child->addSubview(grandchild);
    Ref<UIView> loose = makeView();

    // Asks by message, so an override put in at run time would be seen too. The pointer outlives
    // the reference returned and is only compared.
    auto next = [](Object* responder) { return msgSend<Ref<UIResponder>>(responder, NIM_SEL("nextResponder")).get(); };
    struct Link {
        const char* what;
        Object* from;
        Object* expected;
    };
    // The chain these links belong to runs grandchild, child, root, controller, window,
    // application, null: the controller stands between its view and that view's superview.
    const Link links[] = {
        { "a subview gives its superview", grandchild.get(), child.get() },
        { "the root view gives its controller", root.get(), controller.get() },
        { "the controller gives its view's superview", controller.get(), window.get() },
        { "the window gives the application", window.get(), UIApplication::sharedApplication() },
        { "the application ends the chain", UIApplication::sharedApplication(), nullptr },
        { "a view in no tree ends it", loose.get(), nullptr },
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.what);
        EXPECT_EQ(next(link.from), link.expected);
    }
    EXPECT_EQ(root->owningViewController(), controller.get());
}

TEST_F(ResponderChain, AControllerWhoseViewIsInNoTreeEndsTheChain)
{
    Ref<UIViewController> controller = make<UIViewController>()->init();
    EXPECT_EQ(msgSend<Ref<UIResponder>>(controller, NIM_SEL("nextResponder")).get(), nullptr);
    EXPECT_FALSE(controller->isViewLoaded()) << "asking the chain loads nothing";
}

// Tint: a view without its own takes its superview's, up to the default system blue.
std::map<UIView*, int> g_tintChanges;
IMP g_previousTintColorDidChange = nullptr;

void hookedTintColorDidChange(id self, SEL cmd)
{
    // A view heard from for the first time starts at 0 in the map, so this makes it 1.
    ++g_tintChanges[static_cast<UIView*>(self)];
    rt::callIMP<void>(g_previousTintColorDidChange, self, cmd);
}

Class tintProbeClass()
{
    static Class cls = [] {
        // An image view, since the test also watches the colour its template symbol is drawn in.
        // Made and hooked once, for the same reasons as the window probe.
        Class made = objc_allocateClassPair(UIImageView::staticClass(), "TintProbeImageView", 0);
        objc_registerClassPair(made);
        MSHookMessageEx(made, NIM_SEL("tintColorDidChange"), rt::makeIMP<&hookedTintColorDidChange>(), &g_previousTintColorDidChange);
        return made;
    }();
    return cls;
}

using TintInheritance = UIKitTest;

TEST_F(TintInheritance, EffectiveTintAndTheTemplateColourFollowTheTree)
{
    Ref<UIView> outer = makeView();
    Ref<UIView> middle = makeView();
    Ref<UIImageView> symbol = objectCast<UIImageView>(tintProbeClass()->createInstance().get());
    symbol->init();
    symbol->setImage(UIImage::systemImageNamed(NS("xmark")));
    outer->addSubview(middle);
    g_tintChanges.clear();
    middle->addSubview(symbol);
    // Kept as pointers and compared as such, so the tint must come back as the very object that
    // was set, or as the shared default.
    UIColor* red = UIColor::redColor();
    UIColor* white = UIColor::whiteColor();
    UIColor* blue = UIColor::systemBlueColor();

    struct Step {
        const char* what;
        std::function<void()> act;
        UIColor* expected;
        int changes; // tintColorDidChange heard by the image view in the step
    };
    // Each step starts from the tints the last one left. When null is set on the symbol, outer and
    // middle are both white, and leaving its own blue for white counts as one change; out of the
    // tree it falls back to the default blue, and under outer it is white again.
    Step steps[] = {
        { "default", [] {}, blue, 0 },
        { "from the grandparent", [&] { outer->setTintColor(red); }, red, 1 },
        { "the nearer one wins", [&] { middle->setTintColor(white); }, white, 1 },
        { "the same again changes nothing", [&] { middle->setTintColor(white); }, white, 0 },
        { "its own wins over both", [&] { symbol->setTintColor(blue); }, blue, 1 },
        { "an ancestor's change does not reach a view with its own", [&] { outer->setTintColor(white); }, blue, 0 },
        { "null inherits again", [&] { symbol->setTintColor(nullptr); }, white, 1 },
        { "leaving the tree", [&] { symbol->removeFromSuperview(); }, blue, 1 },
        { "joining another", [&] { outer->addSubview(symbol); }, white, 1 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        g_tintChanges.clear();
        step.act();
        EXPECT_EQ(msgSend<Ref<UIColor>>(symbol, NIM_SEL("tintColor")).get(), step.expected);
        // Indexing the map gives 0 for a view that heard nothing, which the steps expecting no
        // change rely on.
        EXPECT_EQ(g_tintChanges[symbol.get()], step.changes);
        // A template symbol is drawn in the effective tint.
        EXPECT_TRUE(CGColorEqualToColor(symbol->layer()->contentsTintColor(), step.expected->CGColor()));
    }
    // An image drawn as it is takes no tint.
    symbol->setImage(UIImage::systemImageNamed(NS("xmark"))->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal));
    // The symbol's name stays on the layer; only the tint goes.
    EXPECT_EQ(symbol->layer()->contentsTintColor(), nullptr);
    EXPECT_EQ(symbol->layer()->contentsSymbol(), "xmark");
}

}
