#include "NimbrelTestSupport.h"

#include <quartz/CALayer.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>

#include <UI/Router/RouterView.h>

#include <vector>

using namespace nimbrel::test;

namespace {

class RouterViewTest : public NimbrelTest {
protected:
    void SetUp() override
    {
        NimbrelTest::SetUp();
        FakeSpringBoardServer::staticClass();
        FakeSpringBoardServer::setWithholdsServer(false);
        FakeSpringBoardServer::shared()->resetReveals();
    }
};

TEST_F(RouterViewTest, ConstructionBuildsBackdropStackCellAndButtons)
{
    Ref<UIBlurEffect> effect = UIBlurEffect::effectWithStyle(UIBlurEffectStyleSystemUltraThinMaterial);
    Ref<RouterView> router = make<RouterView>();
    EXPECT_EQ(router->initWithBlurEffect(effect.get(), nullptr), router.get());

    EXPECT_EQ(router->nimbrelBlurEffect(), effect.get());
    ASSERT_NE(router->nimbrelBlurView(), nullptr);
    EXPECT_EQ(router->nimbrelBlurView()->effect(), effect.get());
    EXPECT_TRUE(router->nimbrelBlurView()->clipsToBounds());
    EXPECT_EQ(router->nimbrelBlurView()->layer()->cornerRadius(), 150);
    EXPECT_EQ(router->layer()->cornerRadius(), 150);
    // The backdrop clips, so the blur is cut to a circle. The router has the same radius but does
    // not clip, so its subviews may draw beyond its edge.
    EXPECT_FALSE(router->clipsToBounds());
    EXPECT_EQ(router->alpha(), 1);
    // Null rather than an empty array until the router is first filled. The previous action has to
    // cope with both states.
    EXPECT_EQ(router->reusableRouterCells(), nullptr);
    EXPECT_FALSE(static_cast<bool>(router->layoutUpdateBlock()));

    // Back to front: backdrop, stack cell, previous application, search, close application.
    const std::vector<Ref<UIView>>& subviews = router->subviewList();
    // Asserted, not just expected, because the indexing below would run past the end of a shorter
    // vector.
    ASSERT_EQ(subviews.size(), 5u);
    EXPECT_EQ(subviews[0].get(), router->nimbrelBlurView());
    EXPECT_EQ(subviews[1].get(), router->staticRouterStackCell());
    EXPECT_EQ(subviews[2].get(), router->goToPreviousAppButton());
    EXPECT_EQ(subviews[3].get(), router->searchButton());
    EXPECT_EQ(subviews[4].get(), router->closeAppButton());

    EXPECT_TRUE(router->staticRouterStackCell()->isStackStyle());
    EXPECT_EQ(router->staticRouterStackCell()->applicationsCounter(), 0u);
    // The router has no application cells yet, so there is nothing to go back to; the other two
    // buttons do not depend on the list.
    EXPECT_FALSE(router->goToPreviousAppButton()->isEnabled());
    EXPECT_TRUE(router->searchButton()->isEnabled());
    EXPECT_TRUE(router->closeAppButton()->isEnabled());
}

TEST_F(RouterViewTest, BackdropFillsTheRouter)
{
    Ref<RouterView> router = makeRouter();
    // A side of 300 is twice the corner radius of 150, which is what makes the router a full
    // circle.
    EXPECT_EQ(router->nimbrelBlurView()->frame(), CGRectMake(0, 0, 300, 300));
}

TEST_F(RouterViewTest, ButtonsShowWhiteSymbolsInsetByTen)
{
    Ref<RouterView> router = makeRouter();
    // The button pointers are borrowed from the router, which the test holds until the end of the
    // loop.
    struct Case {
        UIButton* button;
        const char* symbol;
        const char* action;
    };
    const Case cases[] = {
        { router->closeAppButton(), "xmark", "closeApp" },
        { router->goToPreviousAppButton(), "arrow.left", "openPrevousApp" },
        { router->searchButton(), "magnifyingglass", "searchApp" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        UIImage* image = c.button->imageForState(UIControlStateNormal);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->symbolName(), c.symbol);
        EXPECT_EQ(c.button->allControlEvents(), UIControlEventTouchUpInside);
        EXPECT_EQ(c.button->imageView()->contentMode(), UIViewContentModeScaleAspectFit);
        EXPECT_EQ(c.button->contentHorizontalAlignment(), UIControlContentHorizontalAlignmentFill);
        EXPECT_EQ(c.button->contentVerticalAlignment(), UIControlContentVerticalAlignmentFill);
        EXPECT_EQ(c.button->imageEdgeInsets(), UIEdgeInsetsMake(10, 10, 10, 10));
        EXPECT_TRUE(c.button->tintColor()->isEqual(UIColor::whiteColor()));
        // A button is 48 points wide, and 48 - 10 - 10 = 28. The fill alignments stretch the image
        // to that inset rectangle; with centred content it could keep the symbol's own size.
        EXPECT_EQ(c.button->imageView()->frame(), CGRectMake(10, 10, 28, 28));
        EXPECT_TRUE(router->respondsToSelector(sel_registerName(c.action)));
    }
}

TEST_F(RouterViewTest, BackgroundColourAndTheStackCellsColour)
{
    // The checks on kept colours compare pointers, so an equal red in another object would not
    // pass. Holding it here keeps that pointer valid through both cases.
    Ref<UIColor> red = UIColor::colorWithRed(1, 0, 0, 1);
    struct Case {
        const char* name;
        UIColor* given;
        UIColor* background;
        UIColor* stackColor;
    };
    const Case cases[] = {
        { "no colour", nullptr, UIColor::clearColor(), UIColor::systemGrayColor() },
        { "red", red.get(), red.get(), red.get() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<RouterView> router = makeRouter(routerFrame, c.given);
        EXPECT_EQ(router->nimbrelViewBackgroundColor(), c.background);
        EXPECT_EQ(router->backgroundColor(), c.background);
        EXPECT_EQ(router->staticRouterStackCell()->routerCellTintColor(), c.stackColor);
        router->updateCellsWithNewApplications(makeRecords(2).get(), false);
        // Asked again after the fill. With no colour given, the application cells take the clear
        // background while the stack cell must stay on its own grey.
        EXPECT_EQ(router->staticRouterStackCell()->routerCellTintColor(), c.stackColor);
        // Drawn the same grey whatever colour it keeps.
        UIColor* fill = router->staticRouterStackCell()->backgroundColor();
        ASSERT_NE(fill, nullptr);
        EXPECT_TRUE(fill->isEqual(UIColor::systemGray2Color()->colorWithAlphaComponent(0.8).get()));
        for (RouterReusableCellView* cell : cells(router.get()))
            EXPECT_EQ(cell->routerCellTintColor(), c.background);
        // Takes this router out of the window before the next case makes its own.
        router->removeFromSuperview();
    }
}

TEST_F(RouterViewTest, ConstructionWritesOneLogLine)
{
    makeRouter();
    // The whole list is compared, so a second line fails the test just as a changed digit or
    // another number format does.
    EXPECT_EQ(m_logLines, std::vector<std::string> { "-150.000000 0.000000" });
}

TEST_F(RouterViewTest, EveryPlacingLeavesExactlyOneStackCell)
{
    Ref<RouterView> router = makeRouter();
    for (int i = 0; i < 4; ++i) {
        // Held, so that the new stack cell cannot take the old one's freed place.
        Ref<RouterReusableCellView> before = router->staticRouterStackCell();
        msgSend<void>(router.get(), NIM_SEL("updateStaticCellPosition"));
        std::size_t stackCells = 0;
        // Counts stack cells among the real subviews, because the property would still name a
        // single cell if an old one were left in the view.
        for (const Ref<UIView>& view : router->subviewList()) {
            auto* cell = objectCast<RouterReusableCellView>(view.get());
            stackCells += cell && cell->isStackStyle();
        }
        EXPECT_EQ(stackCells, 1u);
        EXPECT_NE(router->staticRouterStackCell(), before.get());
        // During construction the buttons are added after the stack cell, which leaves it second
        // from the back. Placing it again adds the new one last, in front of the buttons.
        EXPECT_EQ(router->subviewList().back().get(), router->staticRouterStackCell());
    }
}

TEST_F(RouterViewTest, CloseActionPostsEveryTime)
{
    Ref<RouterView> router = makeRouter();
    msgSend<void>(router.get(), NIM_SEL("closeApp"));
    msgSend<void>(router.get(), NIM_SEL("closeApp"));
    // Two sends give two posts: the action keeps no memory of having already asked for the close.
    ASSERT_EQ(m_posts.size(), 2u);
    for (const Post& post : m_posts) {
        EXPECT_EQ(post.name, "ReleaseFrontMostApplication");
        EXPECT_EQ(post.object, router.get());
    }
}

TEST_F(RouterViewTest, PreviousActionDecidesByTheCellList)
{
    Ref<RouterView> router = makeRouter();
    struct Step {
        const char* name;
        std::size_t records;
        bool populate;
        bool enabledByHand;
        bool posts;
    };
    // The steps share one router, so their order matters. The first needs the list to be null
    // still, which holds only until a step fills the router; the second then turns it into an
    // empty list.
    const Step steps[] = {
        { "no cell list", 0, false, true, false },
        { "empty list", 0, true, true, false },
        { "two cells, button disabled by hand", 2, true, false, true },
        { "two cells", 2, true, true, true },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.populate)
            router->updateCellsWithNewApplications(makeRecords(step.records).get(), false);
        // Set after the fill, because filling can change the button's state itself. The third step
        // shows that the action goes by the cells: the button is disabled, yet the post is made.
        router->goToPreviousAppButton()->setEnabled(step.enabledByHand);
        // Without this the fourth step would find two posts, its own and the one from the third.
        m_posts.clear();
        msgSend<void>(router.get(), NIM_SEL("openPrevousApp"));
        if (step.posts) {
            ASSERT_EQ(m_posts.size(), 1u);
            EXPECT_EQ(m_posts[0].name, "OpenRecentApplication");
            EXPECT_EQ(m_posts[0].object, router.get());
        } else {
            EXPECT_TRUE(m_posts.empty());
        }
    }
}

TEST_F(RouterViewTest, SearchRevealsThroughTheAccessibilityServer)
{
    Ref<RouterView> router = makeRouter();
    msgSend<void>(router.get(), NIM_SEL("searchApp"));
    EXPECT_EQ(FakeSpringBoardServer::shared()->reveals(), 1u);
    EXPECT_TRUE(m_posts.empty());

    // A server class that gives no server: nothing happens, and nothing is refused either.
    support::DiagnosticCapture diagnostics;
    FakeSpringBoardServer::setWithholdsServer(true);
    msgSend<void>(router.get(), NIM_SEL("searchApp"));
    // Lifted again before the next check reads the count through shared().
    FakeSpringBoardServer::setWithholdsServer(false);
    diagnostics.stop();
    // Still the 1 from the first search; the second one added nothing.
    EXPECT_EQ(FakeSpringBoardServer::shared()->reveals(), 1u);
    EXPECT_TRUE(diagnostics.lines.empty());
}

TEST_F(RouterViewTest, TheRouterIsKnownByName)
{
    Class cls = objc_getClass("RouterView");
    ASSERT_EQ(cls, RouterView::staticClass());
    // Selectors are matched as text, colons and the spelling openPrevousApp included, so changing
    // a spelling breaks a caller that reaches the router through the run time.
    for (const char* selector : { "initWithBlurEffect:backgroundColor:", "updateCellsWithNewApplications:includingFrontMostApplication:",
             "handleGestureWithPosition:phase:interactionEnabled:", "setLayoutUpdateBlock:", "layoutUpdateBlock", "closeApp",
             "openPrevousApp", "searchApp", "setupView", "setupStaticCell", "setupQuickActionButtons", "updateStaticCellPosition",
             "prepareReusableRouterCells:", "getHardcodedAngleByApplicationsCount:order:", "calculateCoordinatesForCellWithAngle:radius:",
             "activateConstraintsForCell:withCenter:", "activateConstraintsForQuickActionButton:withCenter:", "nimbrelBlurEffect",
             "setNimbrelBlurEffect:", "nimbrelViewBackgroundColor", "setNimbrelViewBackgroundColor:", "nimbrelBlurView",
             "setNimbrelBlurView:", "reusableRouterCells", "setReusableRouterCells:", "staticRouterStackCell",
             "setStaticRouterStackCell:", "closeAppButton", "setCloseAppButton:", "goToPreviousAppButton",
             "setGoToPreviousAppButton:", "searchButton", "setSearchButton:" })
        EXPECT_TRUE(class_respondsToSelector(cls, sel_registerName(selector))) << selector;

    // Made and built entirely through the run time, as the host does.
    Ref<Object> router = cls->createInstance();
    Ref<UIBlurEffect> effect = UIBlurEffect::effectWithStyle(UIBlurEffectStyleSystemUltraThinMaterial);
    // The null colour is cast so that msgSend receives a UIColor pointer; a bare nullptr would be
    // deduced as a type of its own.
    Ref<Object> built
        = msgSend<Ref<Object>>(router.get(), NIM_SEL("initWithBlurEffect:backgroundColor:"), effect.get(), static_cast<UIColor*>(nullptr));
    EXPECT_EQ(built.get(), router.get());
    // A stack cell in place shows that the initialiser did its building when reached by name, and
    // did not merely return the object.
    EXPECT_NE(msgSend<Ref<Object>>(router.get(), NIM_SEL("staticRouterStackCell")), nullptr);
}

}
