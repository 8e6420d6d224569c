#include "NimbrelTestSupport.h"

#include <uikit/NSLayoutConstraint.h>

#include <UI/Router/RouterView.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace nimbrel::test;

namespace {

class RouterPopulationTest : public NimbrelTest {
protected:
    void SetUp() override
    {
        NimbrelTest::SetUp();
        m_router = makeRouter();
    }

    // The angle at which a view stands on the outer circle, read back from its placed frame:
    // 0 straight left, 90 straight above, 180 straight right.
    double angleOf(UIView* view)
    {
        // Both signs are turned because angle 0 points left and y grows downwards: an offset of
        // (75, -129.90) becomes atan2(129.90, -75), which is 120 degrees.
        CGPoint offset = offsetFromRouterCenter(m_router.get(), view);
        return std::atan2(-offset.y, -offset.x) * 180 / 3.141592653589793;
    }

    // Angles in the order of the router's cell list, which need not be the order of its subviews.
    std::vector<double> cellAngles()
    {
        std::vector<double> angles;
        for (RouterReusableCellView* cell : cells(m_router.get()))
            angles.push_back(angleOf(cell));
        return angles;
    }

    void expectAngles(const std::vector<double>& expected)
    {
        std::vector<double> actual = cellAngles();
        // In a helper this returns from the helper alone: it prevents indexing past the shorter
        // list, but the calling test goes on.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-6) << "cell " << i;
    }

    // Matches the exact class. The stack cell is of the same class as the application cells, so
    // expected counts carry one extra for it.
    std::size_t routerSubviewsOfClass(Class cls)
    {
        std::size_t count = 0;
        for (const Ref<UIView>& view : m_router->subviewList())
            count += view->isMemberOfClass(cls);
        return count;
    }

    Ref<RouterView> m_router;
};

TEST_F(RouterPopulationTest, FirstPopulationFromTheHost)
{
    // Drops the line written during construction, so that the one checked below comes from the
    // update.
    m_logLines.clear();
    m_router->updateCellsWithNewApplications(NSArray::array().get(), false);

    // An empty list still creates the array, while a router that was never populated has none.
    ASSERT_NE(m_router->reusableRouterCells(), nullptr);
    EXPECT_EQ(m_router->reusableRouterCells()->count(), 0u);
    EXPECT_FALSE(m_router->goToPreviousAppButton()->isEnabled());
    CGPoint stack = offsetFromRouterCenter(m_router.get(), m_router->staticRouterStackCell());
    EXPECT_NEAR(stack.x, 0, 1e-9);
    EXPECT_NEAR(stack.y, -150, 1e-9);
    EXPECT_EQ(m_router->staticRouterStackCell()->applicationsCounter(), 0u);
    EXPECT_EQ(text(m_router->staticRouterStackCell()->applicationsCounterLabel()->text()), "0");
    EXPECT_EQ(m_logLines, std::vector<std::string> { "-0.000000 -150.000000" });
}

TEST_F(RouterPopulationTest, NullRecordsChangeNothing)
{
    RouterReusableCellView* stack = m_router->staticRouterStackCell();
    // The flag is set on purpose: had the update gone on, the counter would have become 1.
    m_router->updateCellsWithNewApplications(nullptr, true);
    EXPECT_EQ(m_router->reusableRouterCells(), nullptr);
    EXPECT_EQ(m_router->staticRouterStackCell(), stack);
    EXPECT_EQ(stack->applicationsCounter(), 0u);
}

TEST_F(RouterPopulationTest, ThreeRecordsWithTheFrontMostFlag)
{
    Ref<NSArray> records = makeRecords(3);
    m_logLines.clear();
    m_router->updateCellsWithNewApplications(records.get(), true);

    expectAngles({ 75, 105, 135 });
    // Record 0 in the rightmost cell (135 degrees), record 2 in the leftmost (75 degrees).
    std::vector<NimbrelApplicationLayoutStruct*> shown = cellRecords(m_router.get());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], records->objectAtIndex(0));
    EXPECT_EQ(shown[1], records->objectAtIndex(1));
    EXPECT_EQ(shown[0], records->objectAtIndex(2));
    for (RouterReusableCellView* cell : cells(m_router.get()))
        EXPECT_EQ(cell->routerCellTintColor(), UIColor::clearColor());

    CGPoint stack = offsetFromRouterCenter(m_router.get(), m_router->staticRouterStackCell());
    EXPECT_NEAR(stack.x, -106.07, 0.005);
    EXPECT_NEAR(stack.y, -106.07, 0.005);
    // Three records plus one for the front-most application. The flag adds to the counter but
    // makes no further cell, and the stack cell stays at the place for three cells, the mirror of
    // 90 + 45 = 135 degrees.
    EXPECT_EQ(m_router->staticRouterStackCell()->applicationsCounter(), 4u);
    EXPECT_EQ(text(m_router->staticRouterStackCell()->applicationsCounterLabel()->text()), "4");
    EXPECT_TRUE(m_router->goToPreviousAppButton()->isEnabled());
    EXPECT_EQ(m_logLines, std::vector<std::string> { "106.066017 -106.066017" });
}

TEST_F(RouterPopulationTest, SevenThenFiveRecordsKeepTheEvenStepCells)
{
    struct Case {
        bool frontMost;
        // Counts all seven records, including the two without a cell, and one more with the flag.
        NSUInteger counterAfterSeven;
    };
    for (Case c : { Case { false, 7 }, Case { true, 8 } }) {
        SCOPED_TRACE(c.frontMost ? "with the front-most flag" : "without the front-most flag");
        // Stored in the fixture's member because the angle helpers read the router from there.
        m_router = makeRouter();
        Ref<NSArray> seven = makeRecords(7);
        m_router->updateCellsWithNewApplications(seven.get(), c.frontMost);
        // Five cells in steps of 180 / 5 = 36 degrees. Records 0 to 4 are shown from right to
        // left; records 5 and 6 have no cell.
        expectAngles({ 36, 72, 108, 144, 180 });
        EXPECT_EQ(cellRecords(m_router.get()).back(), seven->objectAtIndex(0));
        EXPECT_EQ(cellRecords(m_router.get()).front(), seven->objectAtIndex(4));
        EXPECT_EQ(m_router->staticRouterStackCell()->applicationsCounter(), c.counterAfterSeven);
        std::vector<RouterReusableCellView*> before = cells(m_router.get());

        // A router given five records from the start would place them at 45, 75, 105, 135 and 165.
        // Here five cells already exist, so the update refills them and the even steps stay.
        Ref<NSArray> five = makeRecords(5);
        m_router->updateCellsWithNewApplications(five.get(), false);
        // The same cell objects at the same even-step angles, not moved to the table's angles.
        EXPECT_EQ(cells(m_router.get()), before);
        expectAngles({ 36, 72, 108, 144, 180 });
        std::vector<NimbrelApplicationLayoutStruct*> shown = cellRecords(m_router.get());
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(shown[4 - i], five->objectAtIndex(i)) << "record " << i;
        EXPECT_EQ(m_router->staticRouterStackCell()->applicationsCounter(), 5u);
        // The stack cell depends on the number of cells alone: five give 90 + 75 = 165 degrees,
        // mirrored to the left side.
        CGPoint stack = offsetFromRouterCenter(m_router.get(), m_router->staticRouterStackCell());
        EXPECT_NEAR(stack.x, -144.89, 0.005);
        EXPECT_NEAR(stack.y, -38.82, 0.005);
        m_router->removeFromSuperview();
    }
}

TEST_F(RouterPopulationTest, TwoRecordsAfterFourRebuild)
{
    m_router->updateCellsWithNewApplications(makeRecords(4).get(), false);
    std::vector<RouterReusableCellView*> old = cells(m_router.get());
    ASSERT_EQ(old.size(), 4u);
    // Keeps the old cells alive to look at after the router has let them go.
    Ref<NSArray> oldList = m_router->reusableRouterCells();

    m_router->updateCellsWithNewApplications(makeRecords(2).get(), false);
    expectAngles({ 90, 120 });
    for (RouterReusableCellView* cell : old)
        EXPECT_EQ(cell->superview(), nullptr);
    // Two application cells and the stack cell. A higher count would mean that an old cell or the
    // former stack cell was left among the subviews.
    EXPECT_EQ(routerSubviewsOfClass(RouterReusableCellView::staticClass()), 2u + 1u);
}

TEST_F(RouterPopulationTest, TheSameRecordsTwiceMakeOnlyANewStackCell)
{
    Ref<NSArray> records = makeRecords(3);
    m_router->updateCellsWithNewApplications(records.get(), false);
    std::vector<RouterReusableCellView*> first = cells(m_router.get());
    // Held, so that the new stack cell cannot take the old one's freed place and compare equal.
    Ref<RouterReusableCellView> firstStack = m_router->staticRouterStackCell();
    std::size_t subviewsBefore = m_router->subviewList().size();

    m_router->updateCellsWithNewApplications(records.get(), false);
    EXPECT_EQ(cells(m_router.get()), first);
    EXPECT_NE(m_router->staticRouterStackCell(), firstStack.get());
    EXPECT_EQ(m_router->subviewList().size(), subviewsBefore);
    // The new stack cell stands in front of everything; the old one has left.
    EXPECT_EQ(m_router->subviewList().back().get(), m_router->staticRouterStackCell());
    EXPECT_EQ(routerSubviewsOfClass(RouterReusableCellView::staticClass()), 3u + 1u);
}

TEST_F(RouterPopulationTest, FiveCellsThenTwoRecordsRebuild)
{
    m_router->updateCellsWithNewApplications(makeRecords(5).get(), false);
    std::vector<RouterReusableCellView*> old = cells(m_router.get());
    // Holds the old cells through the rebuild, so that their superviews can still be read at the
    // end.
    Ref<NSArray> oldList = m_router->reusableRouterCells();

    Ref<NSArray> two = makeRecords(2);
    m_router->updateCellsWithNewApplications(two.get(), false);
    // Two cells at the table's angles for two, each showing one of the two records: none is
    // left showing a record that is no longer in the list.
    expectAngles({ 90, 120 });
    std::vector<NimbrelApplicationLayoutStruct*> shown = cellRecords(m_router.get());
    EXPECT_EQ(shown,
        (std::vector<NimbrelApplicationLayoutStruct*> { static_cast<NimbrelApplicationLayoutStruct*>(two->objectAtIndex(1)),
            static_cast<NimbrelApplicationLayoutStruct*>(two->objectAtIndex(0)) }));
    for (RouterReusableCellView* cell : old)
        EXPECT_EQ(cell->superview(), nullptr);
}

TEST_F(RouterPopulationTest, AnEmptyListAfterCellsLeavesNone)
{
    for (bool frontMost : { false, true }) {
        SCOPED_TRACE(frontMost);
        // Gives the router cells to remove. In the second pass it also refills a router that the
        // first pass had emptied.
        m_router->updateCellsWithNewApplications(makeRecords(3).get(), true);
        m_router->updateCellsWithNewApplications(NSArray::array().get(), frontMost);
        EXPECT_EQ(m_router->reusableRouterCells()->count(), 0u);
        EXPECT_FALSE(m_router->goToPreviousAppButton()->isEnabled());
        // With no records left the flag alone decides the counter: 0 without it, 1 with it.
        EXPECT_EQ(m_router->staticRouterStackCell()->applicationsCounter(), frontMost ? 1u : 0u);
        CGPoint stack = offsetFromRouterCenter(m_router.get(), m_router->staticRouterStackCell());
        EXPECT_NEAR(stack.x, 0, 1e-9);
        EXPECT_NEAR(stack.y, -150, 1e-9);
    }
}

TEST_F(RouterPopulationTest, TheHostPopulatesThroughTheRunTime)
{
    Ref<NSArray> records = makeRecords(2);
    // The update and the getters are reached by selector here, so a changed selector name or
    // argument order would show even while the direct calls still work.
    msgSend<void>(m_router.get(), NIM_SEL("updateCellsWithNewApplications:includingFrontMostApplication:"), records.get(), true);
    Ref<NSArray> list = msgSend<Ref<NSArray>>(m_router.get(), NIM_SEL("reusableRouterCells"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2u);
    Ref<Object> stack = msgSend<Ref<Object>>(m_router.get(), NIM_SEL("staticRouterStackCell"));
    // Two records plus one for the front-most flag.
    EXPECT_EQ(msgSend<unsigned long long>(stack.get(), NIM_SEL("applicationsCounter")), 3u);
}

// The router holds the two centre constraints of every cell it shows and of its stack cell. A
// cell that leaves (at a rebuild, and the stack cell at every population) takes them with it,
// so showing after showing leaves the router with the same set.
TEST_F(RouterPopulationTest, CellsThatLeaveTakeTheirCentreConstraintsWithThem)
{
    struct Step {
        std::size_t records;
        std::size_t cells;
    };
    const Step steps[] = { { 4, 4 }, { 2, 2 }, { 2, 2 }, { 7, 5 }, { 0, 0 }, { 4, 4 } };
    std::optional<std::size_t> others;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.records << " records");
        m_router->updateCellsWithNewApplications(makeRecords(step.records).get(), false);
        Ref<NSArray> held = m_router->constraints();
        std::size_t ofCells = 0;
        for (const Ref<Object>& object : *held) {
            auto* constraint = objectCast<NSLayoutConstraint>(object.get());
            auto* view = constraint ? objectCast<UIView>(constraint->firstItem()) : nullptr;
            if (!view || !view->isMemberOfClass(RouterReusableCellView::staticClass()))
                continue;
            ++ofCells;
            EXPECT_EQ(view->superview(), m_router.get()) << "a constraint of a cell that has left";
        }
        EXPECT_EQ(ofCells, 2 * (step.cells + 1));
        // The backdrop's edges and the buttons' centres stay as they were.
        std::size_t rest = held->count() - ofCells;
        if (others) {
            EXPECT_EQ(rest, *others);
        }
        others = rest;
    }
}

}
