#include "NimbrelTestSupport.h"

#include <support/GeometryExpectations.h>

#include <UI/Router/RouterView.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace nimbrel::test;

namespace {

// Offsets of the reference tables are given to two decimals.
constexpr double referenceTolerance = 0.005 + 1e-9;

void expectOffset(CGPoint actual, CGPoint expected, double tolerance = referenceTolerance)
{
    support::expectPoint(actual, expected, tolerance);
}

// Frames come out of a floating-point solve, a few units in the last place off.
void expectSide(CGRect frame, double side)
{
    EXPECT_NEAR(frame.size.width, side, 1e-9);
    EXPECT_NEAR(frame.size.height, side, 1e-9);
}

class RouterGeometryTest : public NimbrelTest { };

TEST_F(RouterGeometryTest, HardcodedAngleTable)
{
    // Rows by count 0 to 6, columns by order 0 to 5; blanks of the table read 0 here only
    // where the count is 0 or above 5 (callers never ask for an order at or past the count).
    struct Row {
        NSUInteger count;
        std::vector<double> angles;
    };
    // For counts 2 to 5 the angles go in steps of 30 centred on 105, so the first is 105 - 15
    // (count - 1): a count of 4 starts at 105 - 45 = 60 and ends at 150. A count of 1 gives 105
    // whatever order is asked for here.
    const Row rows[] = {
        { 0, { 0, 0, 0, 0, 0, 0 } },
        { 1, { 105, 105, 105, 105, 105, 105 } },
        { 2, { 90, 120 } },
        { 3, { 75, 105, 135 } },
        { 4, { 60, 90, 120, 150 } },
        { 5, { 45, 75, 105, 135, 165 } },
        { 6, { 0, 0, 0, 0, 0, 0 } },
    };
    Ref<RouterView> router = makeRouter();
    for (const Row& row : rows) {
        for (NSUInteger order = 0; order < row.angles.size(); ++order) {
            SCOPED_TRACE(testing::Message() << "count " << row.count << ", order " << order);
            // Exact comparison works because whole degrees are represented exactly in a double.
            EXPECT_EQ(router->getHardcodedAngleByApplicationsCount(row.count, order), row.angles[order]);
            // The host and tools reach it by selector.
            EXPECT_EQ(
                msgSend<double>(router.get(), NIM_SEL("getHardcodedAngleByApplicationsCount:order:"), row.count, order), row.angles[order]);
        }
    }
}

TEST_F(RouterGeometryTest, AngleToOffsetAtTheEndsAndTheTop)
{
    Ref<RouterView> router = makeRouter();
    struct Case {
        double angle;
        double radius;
        CGPoint expected;
        // Set per row, since residues near 10^-14 need a far smaller bound than ordinary
        // coordinates.
        double tolerance;
    };
    // The offset is (-radius cos angle, -radius sin angle): 30 at radius 75 gives -75 * 0.8660 =
    // -64.95 and -75 * 0.5 = -37.5. The first two rows expect what 150 sin(pi) and 150 cos(3 pi /
    // 2) leave in doubles, and their tolerance is tight enough that a plain zero fails.
    const Case cases[] = {
        // Straight left, straight above, straight right; the residues of a floating-point pi
        // stay, a few times 10^-14, rather than being rounded to zero.
        { 0, 150, { -150, 1.84e-14 }, 0.01e-14 },
        { 90, 150, { -2.76e-14, -150 }, 0.01e-14 },
        { 180, 150, { 150, 0 }, 1e-12 },
        { 30, 75, { -64.9519052838329, -37.5 }, 1e-9 },
        { 45, 150, { -106.066017177982, -106.066017177982 }, 1e-9 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " radius " << c.radius);
        CGPoint offset = msgSend<CGPoint>(router.get(), NIM_SEL("calculateCoordinatesForCellWithAngle:radius:"), c.angle, c.radius);
        expectOffset(offset, c.expected, c.tolerance);
    }
}

struct CellLayoutCase {
    std::size_t records;
    // In list order, which runs from the leftmost cell to the rightmost.
    std::vector<CGPoint> cells;
    CGPoint stack;
};

// GoogleTest picks this up to describe the parameter in its output; without it the struct would be
// printed as raw bytes.
void PrintTo(const CellLayoutCase& c, std::ostream* out) { *out << c.records << " records"; }

class RouterCellOffsetsTest : public NimbrelTest, public testing::WithParamInterface<CellLayoutCase> { };

TEST_P(RouterCellOffsetsTest, CellsAndStackCellStandAtTheReferenceOffsets)
{
    const CellLayoutCase& c = GetParam();
    // The offsets are from the router's centre, so a router of another size shows the same.
    for (CGRect frame : { routerFrame, CGRectMake(10, 20, 240, 200) }) {
        SCOPED_TRACE(testing::Message() << "router " << frame.size.width << " by " << frame.size.height);
        Ref<RouterView> router = makeRouter(frame);
        router->updateCellsWithNewApplications(makeRecords(c.records).get(), false);
        std::vector<RouterReusableCellView*> list = cells(router.get());
        // Fatal, because the loop below uses one index for both lists.
        ASSERT_EQ(list.size(), c.cells.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "cell " << i);
            expectOffset(offsetFromRouterCenter(router.get(), list[i]), c.cells[i]);
            expectSide(list[i]->frame(), 60);
        }
        expectOffset(offsetFromRouterCenter(router.get(), router->staticRouterStackCell()), c.stack);
        expectSide(router->staticRouterStackCell()->frame(), 60);
        router->removeFromSuperview();
    }
}

// Up to 5 records the cells take the table's angles, and the stack cell the mirror of 90 + 15 per
// cell: for 2 records, 120 degrees is (75.00, -129.90), so the stack cell stands at (-75.00,
// -129.90). With 6 or 9 records five cells are shown in even steps of 180 / 5 = 36 degrees, the
// first at -150 cos 36 = -121.35, and the stack cell stays where five cells put it.
INSTANTIATE_TEST_SUITE_P(ReferenceTables, RouterCellOffsetsTest,
    testing::Values(CellLayoutCase { 0, {}, { 0, -150 } }, CellLayoutCase { 1, { { 38.82, -144.89 } }, { -38.82, -144.89 } },
        CellLayoutCase { 2, { { 0, -150 }, { 75.00, -129.90 } }, { -75.00, -129.90 } },
        CellLayoutCase { 3, { { -38.82, -144.89 }, { 38.82, -144.89 }, { 106.07, -106.07 } }, { -106.07, -106.07 } },
        CellLayoutCase { 4, { { -75.00, -129.90 }, { 0, -150 }, { 75.00, -129.90 }, { 129.90, -75.00 } }, { -129.90, -75.00 } },
        CellLayoutCase { 5, { { -106.07, -106.07 }, { -38.82, -144.89 }, { 38.82, -144.89 }, { 106.07, -106.07 }, { 144.89, -38.82 } },
            { -144.89, -38.82 } },
        CellLayoutCase {
            6, { { -121.35, -88.17 }, { -46.35, -142.66 }, { 46.35, -142.66 }, { 121.35, -88.17 }, { 150.00, 0 } }, { -144.89, -38.82 } },
        CellLayoutCase {
            9, { { -121.35, -88.17 }, { -46.35, -142.66 }, { 46.35, -142.66 }, { 121.35, -88.17 }, { 150.00, 0 } }, { -144.89, -38.82 } }),
    [](const testing::TestParamInfo<CellLayoutCase>& tested) { return "records" + std::to_string(tested.param.records); });

TEST_F(RouterGeometryTest, StackCellBeforeAnyListStandsAtTheRightEnd)
{
    Ref<RouterView> router = makeRouter();
    // No list at all is a different state from an empty list, which puts the stack cell straight
    // above instead.
    EXPECT_EQ(router->reusableRouterCells(), nullptr);
    expectOffset(offsetFromRouterCenter(router.get(), router->staticRouterStackCell()), { 150.00, 0 });
    // The line is written before the mirror: angle 0 is straight left.
    ASSERT_EQ(m_logLines.size(), 1u);
    EXPECT_EQ(m_logLines[0], "-150.000000 0.000000");
}

TEST_F(RouterGeometryTest, StackCellLogLineForEachNumberOfCells)
{
    // Angles 90 + 15 k for k cells, at radius 150, x before mirroring.
    struct Case {
        std::size_t records;
        const char* line;
    };
    // The -0.000000 is the tiny negative residue at 90 degrees printed with its sign, so rounding
    // it away would change the text. Seven records make five cells, hence the same line as for 5,
    // at 90 + 75 = 165 degrees.
    const Case cases[] = {
        { 0, "-0.000000 -150.000000" },
        { 1, "38.822857 -144.888874" },
        { 2, "75.000000 -129.903811" },
        { 3, "106.066017 -106.066017" },
        { 4, "129.903811 -75.000000" },
        { 5, "144.888874 -38.822857" },
        { 7, "144.888874 -38.822857" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records");
        Ref<RouterView> router = makeRouter();
        // Construction has already logged the stack cell's first place.
        m_logLines.clear();
        router->updateCellsWithNewApplications(makeRecords(c.records).get(), false);
        ASSERT_EQ(m_logLines.size(), 1u);
        EXPECT_EQ(m_logLines[0], c.line);
        router->removeFromSuperview();
    }
}

TEST_F(RouterGeometryTest, ButtonsStandOnTheInnerCircle)
{
    Ref<RouterView> router = makeRouter();
    struct Case {
        const char* name;
        UIButton* button;
        CGPoint expected;
    };
    // Angles 30, 90 and 150 at radius 75: 75 cos 30 = 64.95 and 75 sin 30 = 37.50. The router has
    // had no list yet, so the buttons must stand there from construction on.
    const Case cases[] = {
        { "previous application", router->goToPreviousAppButton(), { -64.95, -37.50 } },
        { "search", router->searchButton(), { 0, -75 } },
        { "close application", router->closeAppButton(), { 64.95, -37.50 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.button, nullptr);
        expectOffset(offsetFromRouterCenter(router.get(), c.button), c.expected);
        expectSide(c.button->frame(), 48);
    }
}

TEST_F(RouterGeometryTest, ManyRecordsMakeTheStackCellOverlapTheFirstCell)
{
    Ref<RouterView> router = makeRouter();
    router->updateCellsWithNewApplications(makeRecords(7).get(), false);
    CGPoint first = offsetFromRouterCenter(router.get(), cells(router.get()).front());
    CGPoint stack = offsetFromRouterCenter(router.get(), router->staticRouterStackCell());
    // Mirror of 165 degrees against 36 degrees: 21 degrees apart on a circle of 150.
    EXPECT_NEAR(std::hypot(first.x - stack.x, first.y - stack.y), 54.67, 0.005);
    // The centres are 23.54 apart across and 49.35 apart down, both less than the side of 60, so
    // the square frames meet.
    EXPECT_TRUE(CGRectIntersectsRect(cells(router.get()).front()->frame(), router->staticRouterStackCell()->frame()));
}

}
