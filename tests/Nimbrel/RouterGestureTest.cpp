#include "NimbrelTestSupport.h"

#include <UI/Router/RouterView.h>

#include <vector>

using namespace nimbrel::test;

namespace {

// Phase values as the gesture selector takes them. Tracking moves the selection without launching
// or posting; ended launches the cell's application or runs the button's action.
constexpr unsigned long long tracking = 2;
constexpr unsigned long long ended = 3;

class RouterGestureTest : public NimbrelTest {
protected:
    void SetUp() override
    {
        NimbrelTest::SetUp();
        m_router = makeRouter();
        // The block captures the fixture and notes the record of each call, null included, so a
        // test can check both how often the callback ran and with what.
        m_router->setLayoutUpdateBlock([this](NimbrelApplicationLayoutStruct* record) { m_callbacks.push_back(record); });
    }

    // The clearing comes after the update, so that a test counts only what its own gestures cause.
    // The records stay in m_records because the tests compare callback pointers with them.
    void populate(std::size_t count)
    {
        m_records = makeRecords(count);
        m_router->updateCellsWithNewApplications(m_records.get(), false);
        clearObservations();
        m_callbacks.clear();
    }

    // The index is that of the record list, which runs against the cell list: of three cells, cell
    // 0 shows record 2. It must be below the count given to populate.
    NimbrelApplicationLayoutStruct* record(std::size_t index) const
    {
        return static_cast<NimbrelApplicationLayoutStruct*>(m_records->objectAtIndex(index));
    }

    // A point given in the router's own space, as the gesture bridge hands it: in the window's.
    static CGPoint inWindow(CGPoint routerPoint)
    {
        // Shifts by the origin of routerFrame alone, so it holds for a router that stands at that
        // frame in the window without a transform.
        return CGPointMake(routerPoint.x + routerFrame.origin.x, routerPoint.y + routerFrame.origin.y);
    }
    // A frame is in the coordinates of the view's superview, so the view passed here has to be a
    // direct subview of the router.
    static CGPoint middleOf(UIView* view)
    {
        CGRect frame = view->frame();
        return inWindow(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    }

    // Sends one event by selector, the way the host reaches the router. The flag governs the
    // buttons; cells respond with it on or off.
    void gesture(CGPoint windowPoint, unsigned long long phase, bool interactionEnabled = true)
    {
        msgSend<void>(
            m_router.get(), NIM_SEL("handleGestureWithPosition:phase:interactionEnabled:"), windowPoint, phase, interactionEnabled);
    }

    std::vector<std::string> launchedIdentifiers() const
    {
        std::vector<std::string> identifiers;
        for (const RecordingApplication::Launch& launch : m_application->launches())
            identifiers.push_back(launch.identifier);
        return identifiers;
    }

    // The border layer exists exactly while a cell is selected, so its presence serves as the sign
    // of selection.
    static bool isSelected(RouterReusableCellView* cell) { return cell->borderLayer() != nullptr; }

    Ref<RouterView> m_router;
    Ref<NSArray> m_records;
    // One entry per callback in order of arrival; null stands for an event that leaves no
    // application's card to show.
    std::vector<NimbrelApplicationLayoutStruct*> m_callbacks;
};

TEST_F(RouterGestureTest, FrameEdges)
{
    populate(2);
    RouterReusableCellView* cell = cells(m_router.get()).back();
    CGRect frame = cell->frame();
    struct Case {
        const char* name;
        CGPoint point;
        bool hits;
    };
    // The left and top edges belong to the frame, the right and bottom edges do not, as with
    // CGRectContainsPoint. The last point is 29 across and 29 down from the centre, about 41 away
    // and so outside the disc of radius 30, yet it hits.
    const Case cases[] = {
        { "top-left corner", { CGRectGetMinX(frame), CGRectGetMinY(frame) }, true },
        { "left edge", { CGRectGetMinX(frame), CGRectGetMidY(frame) }, true },
        { "top edge", { CGRectGetMidX(frame), CGRectGetMinY(frame) }, true },
        { "right edge", { CGRectGetMaxX(frame), CGRectGetMidY(frame) }, false },
        { "bottom edge", { CGRectGetMidX(frame), CGRectGetMaxY(frame) }, false },
        // The test is on the square frame, not the disc the cell shows.
        { "corner outside the disc", { CGRectGetMinX(frame) + 1, CGRectGetMinY(frame) + 1 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the null that the move away at the end of the previous case has added.
        m_callbacks.clear();
        gesture(inWindow(c.point), tracking);
        EXPECT_EQ(isSelected(cell), c.hits);
        ASSERT_EQ(m_callbacks.size(), 1u);
        // The last of two cells shows record 0, since records fill the cells from the right.
        EXPECT_EQ(m_callbacks[0], c.hits ? record(0) : nullptr);
        // Away from every cell between cases.
        gesture(inWindow(CGPointMake(150, 290)), tracking);
    }
}

TEST_F(RouterGestureTest, MovingFromOneCellToAnotherInOneCall)
{
    populate(3);
    std::vector<RouterReusableCellView*> list = cells(m_router.get());
    gesture(middleOf(list[2]), tracking);
    ASSERT_TRUE(isSelected(list[2]));
    m_callbacks.clear();

    // One event has to do both halves, letting go of the old cell and selecting the new one, and
    // still report once. A callback for the unselecting would add a null here.
    gesture(middleOf(list[1]), tracking);
    EXPECT_FALSE(isSelected(list[2]));
    EXPECT_TRUE(isSelected(list[1]));
    EXPECT_FALSE(isSelected(list[0]));
    EXPECT_EQ(m_callbacks, std::vector<NimbrelApplicationLayoutStruct*> { record(1) });
    EXPECT_TRUE(m_application->launches().empty());
}

TEST_F(RouterGestureTest, TheCallbackRunsOnEveryEventNotOnlyOnChanges)
{
    populate(1);
    RouterReusableCellView* cell = cells(m_router.get()).front();
    gesture(middleOf(cell), tracking);
    gesture(middleOf(cell), tracking);
    // This point, in the router's own space, lies on no cell or button; the suite uses it as the
    // place away from everything.
    gesture(inWindow(CGPointMake(150, 290)), tracking);
    // The second event changes no selection and is reported all the same. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(m_callbacks, (std::vector<NimbrelApplicationLayoutStruct*> { record(0), record(0), nullptr }));
}

TEST_F(RouterGestureTest, MovingOntoTheStackCell)
{
    populate(2);
    RouterReusableCellView* stack = m_router->staticRouterStackCell();
    // Starting on a cell makes the next event show that entering the stack cell also lets go of
    // the cell before it.
    gesture(middleOf(cells(m_router.get())[0]), tracking);
    m_callbacks.clear();

    gesture(middleOf(stack), tracking);
    gesture(middleOf(stack), tracking);
    // The card hides, while the stack cell shows as selected and taps once.
    EXPECT_EQ(m_callbacks, (std::vector<NimbrelApplicationLayoutStruct*> { nullptr, nullptr }));
    EXPECT_TRUE(isSelected(stack));
    EXPECT_FALSE(isSelected(cells(m_router.get())[0]));
    // The tap belongs to becoming selected, so the second event on the selected stack cell adds
    // none.
    EXPECT_EQ(impactCount(UIImpactFeedbackStyleMedium), 1u);
    EXPECT_EQ(impactCount(UIImpactFeedbackStyleLight), 0u);
}

TEST_F(RouterGestureTest, ReleaseOverACellLaunchesItsApplication)
{
    populate(3);
    RouterReusableCellView* cell = cells(m_router.get())[0];
    // Selects the cell first, so that the release has a selection to take away.
    gesture(middleOf(cell), tracking);
    m_callbacks.clear();

    gesture(middleOf(cell), ended);
    EXPECT_FALSE(isSelected(cell));
    ASSERT_EQ(m_application->launches().size(), 1u);
    // The leftmost of three cells shows record 2.
    EXPECT_EQ(m_application->launches()[0].identifier, "com.example.app2");
    EXPECT_FALSE(m_application->launches()[0].suspended);
    // One callback for the event: the card goes with the launch.
    EXPECT_EQ(m_callbacks, std::vector<NimbrelApplicationLayoutStruct*> { nullptr });
}

TEST_F(RouterGestureTest, ReleaseOverTheStackCellMakesALaunchRequestWithoutIdentifier)
{
    populate(2);
    gesture(middleOf(m_router->staticRouterStackCell()), ended);
    ASSERT_EQ(launchedIdentifiers(), std::vector<std::string> { "(null)" });
    EXPECT_FALSE(m_application->launches()[0].suspended);
    EXPECT_FALSE(isSelected(m_router->staticRouterStackCell()));
    EXPECT_EQ(m_callbacks, std::vector<NimbrelApplicationLayoutStruct*> { nullptr });
    EXPECT_EQ(impactCount(UIImpactFeedbackStyleMedium), 0u) << "a release selects nothing on its way out";
}

TEST_F(RouterGestureTest, ReleaseAwayFromEverythingDoesNothing)
{
    populate(2);
    gesture(inWindow(CGPointMake(150, 290)), ended);
    EXPECT_TRUE(m_application->launches().empty());
    EXPECT_TRUE(m_posts.empty());
    EXPECT_EQ(m_callbacks, std::vector<NimbrelApplicationLayoutStruct*> { nullptr });
}

TEST_F(RouterGestureTest, OverlapOfTheStackCellAndTheFirstCellWithSevenRecords)
{
    populate(7);
    RouterReusableCellView* first = cells(m_router.get())[0];
    RouterReusableCellView* stack = m_router->staticRouterStackCell();
    CGRect overlap = CGRectIntersection(first->frame(), stack->frame());
    // CGRectIntersection gives the null rectangle when two frames do not meet, and a middle taken
    // from that would be no usable point.
    ASSERT_FALSE(CGRectIsNull(overlap));
    CGPoint point = inWindow(CGPointMake(CGRectGetMidX(overlap), CGRectGetMidY(overlap)));
    // The first cell (36 degrees) shows record 4 of the five shown.
    NimbrelApplicationLayoutStruct* firstRecord = record(4);

    // The first candidate under the finger, the cell, is the one hit: the stack cell stays
    // unselected and does not tap, and the card hears of the cell's record once per event.
    gesture(point, tracking);
    gesture(point, tracking);
    EXPECT_TRUE(isSelected(first));
    EXPECT_FALSE(isSelected(stack));
    EXPECT_EQ(m_callbacks, (std::vector<NimbrelApplicationLayoutStruct*> { firstRecord, firstRecord }));
    EXPECT_EQ(impactCount(UIImpactFeedbackStyleMedium), 0u);

    m_callbacks.clear();
    // The release must choose the same candidate as tracking did. If the stack cell won here,
    // nothing would be launched.
    gesture(point, ended);
    EXPECT_EQ(launchedIdentifiers(), std::vector<std::string> { "com.example.app4" });
    EXPECT_EQ(m_callbacks, std::vector<NimbrelApplicationLayoutStruct*> { nullptr });
    EXPECT_FALSE(isSelected(first));
    EXPECT_FALSE(isSelected(stack));
}

TEST_F(RouterGestureTest, WithoutACellListNothingIsACandidate)
{
    // Right after construction the stack cell stands at the right end, yet is not tracked.
    gesture(middleOf(m_router->staticRouterStackCell()), tracking);
    EXPECT_FALSE(isSelected(m_router->staticRouterStackCell()));
    EXPECT_EQ(m_callbacks, std::vector<NimbrelApplicationLayoutStruct*> { nullptr });
}

TEST_F(RouterGestureTest, InteractionFlagOffLeavesButtonsAlone)
{
    populate(2);
    UIButton* close = m_router->closeAppButton();
    // With the flag off, the button is neither highlighted while tracked nor run on release.
    gesture(middleOf(close), tracking, false);
    EXPECT_FALSE(close->isHighlighted());
    gesture(middleOf(close), ended, false);
    EXPECT_TRUE(m_posts.empty());
    EXPECT_EQ(impactCount(UIImpactFeedbackStyleLight), 0u);

    // A highlight set before is not removed either while the flag is off.
    gesture(middleOf(close), tracking, true);
    ASSERT_TRUE(close->isHighlighted());
    gesture(inWindow(CGPointMake(150, 290)), tracking, false);
    EXPECT_TRUE(close->isHighlighted());

    // Cells still select and launch.
    RouterReusableCellView* cell = cells(m_router.get())[1];
    // The second of two cells shows record 0, hence app0 in the launch below.
    gesture(middleOf(cell), tracking, false);
    EXPECT_TRUE(isSelected(cell));
    gesture(middleOf(cell), ended, false);
    EXPECT_EQ(launchedIdentifiers(), std::vector<std::string> { "com.example.app0" });
}

TEST_F(RouterGestureTest, ImpactsOnEnteringStayingOnAndReenteringAButton)
{
    populate(1);
    UIButton* search = m_router->searchButton();
    struct Step {
        const char* name;
        bool over;
        bool highlighted;
        // A running total: nothing is cleared between steps, so staying on the button keeps 1 and
        // coming back makes 2.
        std::size_t impacts;
    };
    const Step steps[] = {
        { "enter", true, true, 1 },
        { "stay", true, true, 1 },
        { "stay again", true, true, 1 },
        { "leave", false, false, 1 },
        { "re-enter", true, true, 2 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        gesture(step.over ? middleOf(search) : inWindow(CGPointMake(150, 290)), tracking);
        EXPECT_EQ(search->isHighlighted(), step.highlighted);
        EXPECT_EQ(impactCount(UIImpactFeedbackStyleLight), step.impacts);
    }
    EXPECT_TRUE(m_posts.empty());
}

TEST_F(RouterGestureTest, ReleaseOverAButtonThatWasNotHighlighted)
{
    populate(1);
    UIButton* close = m_router->closeAppButton();
    // No tracking event came first, so the release alone must give the light impact, run the
    // action and leave the button unhighlighted.
    gesture(middleOf(close), ended);
    EXPECT_EQ(impactCount(UIImpactFeedbackStyleLight), 1u);
    EXPECT_FALSE(close->isHighlighted());
    ASSERT_EQ(m_posts.size(), 1u);
    EXPECT_EQ(m_posts[0].name, "ReleaseFrontMostApplication");
    EXPECT_EQ(m_posts[0].object, m_router.get());
}

TEST_F(RouterGestureTest, ReleaseOverTheDisabledPreviousButtonStillRunsItsAction)
{
    // With an empty list the button is disabled and its action finds no cell: no tap, no post.
    populate(0);
    UIButton* previous = m_router->goToPreviousAppButton();
    // Guards the premise: on an enabled button the checks below would test something else.
    ASSERT_FALSE(previous->isEnabled());
    gesture(middleOf(previous), tracking);
    EXPECT_FALSE(previous->isHighlighted());
    gesture(middleOf(previous), ended);
    EXPECT_EQ(impactCount(UIImpactFeedbackStyleLight), 0u);
    EXPECT_TRUE(m_posts.empty());

    // Disabled by hand while cells exist: the action, sent anyway, posts.
    populate(2);
    // The disabled state holds back the impact but not the action, so the post shows that the
    // action depends on there being a cell rather than on the button's state.
    previous->setEnabled(false);
    gesture(middleOf(previous), ended);
    EXPECT_EQ(impactCount(UIImpactFeedbackStyleLight), 0u);
    EXPECT_EQ(postNames(), std::vector<std::string> { "OpenRecentApplication" });
}

TEST_F(RouterGestureTest, NoCallbackInstalled)
{
    populate(1);
    // Selecting and launching must not depend on a block being there, so the router has to cope
    // with an empty one on both events.
    m_router->setLayoutUpdateBlock(nullptr);
    RouterReusableCellView* cell = cells(m_router.get())[0];
    gesture(middleOf(cell), tracking);
    EXPECT_TRUE(isSelected(cell));
    gesture(middleOf(cell), ended);
    EXPECT_EQ(launchedIdentifiers(), std::vector<std::string> { "com.example.app0" });
    EXPECT_TRUE(m_callbacks.empty());
}

TEST_F(RouterGestureTest, TheCallbackIsTheRoutersOwnCopy)
{
    populate(1);
    std::vector<std::string> seen;
    // Replaces the block installed by SetUp. It refers to the local vector, so it must not be
    // called once this test has returned.
    RouterView::LayoutUpdateBlock block = [&seen](NimbrelApplicationLayoutStruct* record) { seen.push_back(record ? "record" : "null"); };
    msgSend<void>(m_router.get(), NIM_SEL("setLayoutUpdateBlock:"), block);
    // Empties the caller's variable; the gesture that follows can reach the block only through
    // what the router has kept.
    block = nullptr;
    gesture(middleOf(cells(m_router.get())[0]), tracking);
    EXPECT_EQ(seen, std::vector<std::string> { "record" });
    // Reading the block back and calling it adds to the same vector, which shows that the getter
    // returns a working block and not just a non-empty one.
    RouterView::LayoutUpdateBlock stored = msgSend<RouterView::LayoutUpdateBlock>(m_router.get(), NIM_SEL("layoutUpdateBlock"));
    ASSERT_TRUE(static_cast<bool>(stored));
    stored(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string> { "record", "null" }));
}

}
