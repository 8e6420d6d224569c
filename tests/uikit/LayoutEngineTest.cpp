// The layout engine on the overlay's own constraints and on the rules that decide what a
// constraint set means: conflicts, intrinsic sizes, fixed frames, removal and ambiguity. Every
// expected frame below is worked out by hand from the constraints, never read back from the
// engine.

#include <LayoutEngine.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace layout;
using Attr = LayoutAttribute;

LayoutAnchor at(ItemId item, LayoutAttribute attribute) { return { item, attribute }; }

void expectFrame(const LayoutRect& actual, const LayoutRect& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.width, expected.width, tolerance) << "width";
    EXPECT_NEAR(actual.height, expected.height, tolerance) << "height";
}

class LayoutEngineTest : public ::testing::Test {
protected:
    LayoutEngineTest()
    {
        engine.setLogHandler([this](const std::string& line) { log.push_back(line); });
    }

    LayoutEngine engine;
    std::vector<std::string> log;
};

// The overlay in its host: a 390 by 844 screen whose safe area starts 47 points down, with the
// background blur, the router and the preview card, and the twelve constraints that place them.
struct Overlay {
    explicit Overlay(LayoutEngine& engine)
    {
        host = engine.addRoot("Host");
        engine.setFixedFrame(host, { 0, 0, 390, 844 });
        safeArea = engine.addGuide(host, "SafeArea", { 47, 0, 34, 0 });
        blur = engine.addItem(host, "Blur");
        router = engine.addItem(host, "Router");
        card = engine.addItem(host, "Card");
        constraints = engine.activate(std::vector<LayoutConstraint> {
            at(router, Attr::Bottom).equalTo(at(host, Attr::Bottom), 90),
            at(router, Attr::CenterX).equalTo(at(host, Attr::CenterX)),
            at(router, Attr::Width).equalToConstant(300),
            at(router, Attr::Height).equalToConstant(300),
            at(card, Attr::Bottom).equalTo(at(router, Attr::Top), -32),
            at(card, Attr::Leading).equalTo(at(host, Attr::Leading), 16),
            at(card, Attr::Top).equalTo(at(safeArea, Attr::Top), 16),
            at(card, Attr::Trailing).equalTo(at(host, Attr::Trailing), -16),
            at(blur, Attr::Top).equalTo(at(host, Attr::Top)),
            at(blur, Attr::Leading).equalTo(at(host, Attr::Leading)),
            at(blur, Attr::Trailing).equalTo(at(host, Attr::Trailing)),
            at(blur, Attr::Bottom).equalTo(at(host, Attr::Bottom)),
        });
    }

    ItemId host, safeArea, blur, router, card;
    std::vector<ConstraintId> constraints;
};

TEST_F(LayoutEngineTest, PlacesTheOverlayInItsHost)
{
    Overlay overlay(engine);
    engine.solve();
    EXPECT_TRUE(log.empty());

    // Router: centre x 195, bottom 844 + 90 = 934, so top 634. Card: 16 to 374 across, from
    // 47 + 16 = 63 down to 634 - 32 = 602. Blur: the whole host. Safe area: 844 - 47 - 34 high.
    struct Case {
        const char* name;
        ItemId item;
        LayoutRect expected;
    } cases[] = {
        { "router", overlay.router, { 45, 634, 300, 300 } },
        { "card", overlay.card, { 16, 63, 358, 539 } },
        { "blur", overlay.blur, { 0, 0, 390, 844 } },
        { "safe area", overlay.safeArea, { 0, 47, 390, 763 } },
        { "host", overlay.host, { 0, 0, 390, 844 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFrame(engine.frame(c.item), c.expected);
    }
    for (ConstraintId id : overlay.constraints)
        EXPECT_FALSE(engine.isBroken(id));
}

// A cell of the given side whose centre stands at an offset from the router's centre, with an
// image view pinned to its four edges, as the router and its cells constrain them.
struct Cell {
    ItemId cell;
    ItemId icon;
};

Cell addCell(LayoutEngine& engine, ItemId router, double dx, double dy, double side = 60)
{
    Cell c { engine.addItem(router, "Cell"), {} };
    c.icon = engine.addItem(c.cell, "Icon");
    engine.activate(std::vector<LayoutConstraint> {
        at(c.cell, Attr::Width).equalToConstant(side),
        at(c.cell, Attr::Height).equalToConstant(side),
        at(c.cell, Attr::CenterX).equalTo(at(router, Attr::CenterX), dx),
        at(c.cell, Attr::CenterY).equalTo(at(router, Attr::CenterY), dy),
        at(c.icon, Attr::Leading).equalTo(at(c.cell, Attr::Leading)),
        at(c.icon, Attr::Trailing).equalTo(at(c.cell, Attr::Trailing)),
        at(c.icon, Attr::Top).equalTo(at(c.cell, Attr::Top)),
        at(c.icon, Attr::Bottom).equalTo(at(c.cell, Attr::Bottom)),
    });
    return c;
}

// The router's conversion of an angle into an offset from its centre: 0 degrees to the left,
// 90 straight up, 180 to the right.
struct Offset {
    double x;
    double y;
};

Offset offsetForAngle(double degrees, double radius)
{
    double t = (degrees + 180) * 3.141592653589793 / 180;
    return { radius * std::cos(t), radius * std::sin(t) };
}

TEST_F(LayoutEngineTest, PlacesRouterCellsAroundTheRouterCentre)
{
    // Angles as the router gives them for each number of records, and the centre offsets to
    // two decimals that those angles must produce. The stack cell takes the mirror of the slot
    // after the last cell; with six or more records five cells stand 36 degrees apart.
    struct Case {
        int records;
        std::vector<double> angles;
        std::vector<Offset> expected;
        double stackAngle;
        Offset expectedStack;
    } cases[] = {
        { 1, { 105 }, { { 38.82, -144.89 } }, 105, { -38.82, -144.89 } },
        { 2, { 90, 120 }, { { 0, -150 }, { 75.00, -129.90 } }, 120, { -75.00, -129.90 } },
        { 3, { 75, 105, 135 }, { { -38.82, -144.89 }, { 38.82, -144.89 }, { 106.07, -106.07 } }, 135, { -106.07, -106.07 } },
        { 4, { 60, 90, 120, 150 }, { { -75.00, -129.90 }, { 0, -150 }, { 75.00, -129.90 }, { 129.90, -75.00 } }, 150, { -129.90, -75.00 } },
        { 5, { 45, 75, 105, 135, 165 },
            { { -106.07, -106.07 }, { -38.82, -144.89 }, { 38.82, -144.89 }, { 106.07, -106.07 }, { 144.89, -38.82 } }, 165,
            { -144.89, -38.82 } },
        { 6, { 36, 72, 108, 144, 180 }, { { -121.35, -88.17 }, { -46.35, -142.66 }, { 46.35, -142.66 }, { 121.35, -88.17 }, { 150.00, 0 } },
            165, { -144.89, -38.82 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("records: " + std::to_string(c.records));
        LayoutEngine local;
        local.setLogHandler([this](const std::string& line) { log.push_back(line); });
        Overlay overlay(local);
        std::vector<Cell> cells;
        for (double angle : c.angles) {
            Offset offset = offsetForAngle(angle, 150);
            cells.push_back(addCell(local, overlay.router, offset.x, offset.y));
        }
        Offset stack = offsetForAngle(c.stackAngle, 150);
        Cell stackCell = addCell(local, overlay.router, -stack.x, stack.y);
        std::vector<Cell> buttons;
        for (double angle : { 30.0, 90.0, 150.0 }) {
            Offset offset = offsetForAngle(angle, 75);
            buttons.push_back(addCell(local, overlay.router, offset.x, offset.y, 48));
        }
        local.solve();
        EXPECT_TRUE(log.empty());

        // The router's centre is (150, 150) in its own bounds; a 60-point cell's frame starts
        // 30 points before its centre. The offsets are rounded, hence the tolerance.
        for (std::size_t i = 0; i < cells.size(); ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            expectFrame(local.frame(cells[i].cell), { 120 + c.expected[i].x, 120 + c.expected[i].y, 60, 60 }, 0.006);
            expectFrame(local.frame(cells[i].icon), { 0, 0, 60, 60 });
        }
        expectFrame(local.frame(stackCell.cell), { 120 + c.expectedStack.x, 120 + c.expectedStack.y, 60, 60 }, 0.006);
        // Previous, search and close: (-64.95, -37.50), (0, -75), (64.95, -37.50), 48 points.
        Offset expectedButtons[] = { { -64.95, -37.50 }, { 0, -75 }, { 64.95, -37.50 } };
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            SCOPED_TRACE("button " + std::to_string(i));
            expectFrame(local.frame(buttons[i].cell), { 126 + expectedButtons[i].x, 126 + expectedButtons[i].y, 48, 48 }, 0.006);
        }
    }
}

TEST_F(LayoutEngineTest, BreaksAConflictingConstraintWithOneLineNamingBoth)
{
    struct Case {
        const char* name;
        std::function<std::vector<ConstraintId>(LayoutEngine&, Overlay&)> setUp;
        std::string expectedLine;
        ItemId Overlay::*item;
        LayoutRect expectedFrame;
    } cases[] = {
        { "a later width loses to an earlier one",
            [](LayoutEngine& e, Overlay& o) {
                ItemId router = e.addItem(o.host, "Router");
                e.setCurrentFrame(router, { 5, 6, 0, 0 });
                return e.activate(std::vector<LayoutConstraint> { at(router, Attr::Width).equalToConstant(200),
                    at(router, Attr::Height).equalToConstant(40), at(router, Attr::Width).equalToConstant(300) });
            },
            "Unable to simultaneously satisfy constraints: breaking <Router.width == 300> (conflicts with <Router.width == 200>)", nullptr,
            {} },
        { "edges and width that do not add up",
            [](LayoutEngine& e, Overlay& o) {
                return e.activate(std::vector<LayoutConstraint> { at(o.blur, Attr::Top).equalTo(at(o.host, Attr::Top)),
                    at(o.blur, Attr::Height).equalToConstant(1), at(o.blur, Attr::Leading).equalTo(at(o.host, Attr::Leading), 10),
                    at(o.blur, Attr::Width).equalToConstant(100), at(o.blur, Attr::Trailing).equalTo(at(o.host, Attr::Trailing), -10) });
            },
            "Unable to simultaneously satisfy constraints: breaking <Blur.trailing == Host.trailing - 10> (conflicts with "
            "<Blur.leading == Host.leading + 10>, <Blur.width == 100>)",
            &Overlay::blur, { 10, 0, 100, 1 } },
        { "a card height against the chain from the safe area to the router",
            [](LayoutEngine& e, Overlay& o) {
                auto ids = o.constraints;
                ids.push_back(e.activate(at(o.card, Attr::Height).equalToConstant(500)));
                return ids;
            },
            "Unable to simultaneously satisfy constraints: breaking <Card.height == 500> (conflicts with "
            "<Router.bottom == Host.bottom + 90>, <Router.height == 300>, <Card.bottom == Router.top - 32>, "
            "<Card.top == SafeArea.top + 16>)",
            &Overlay::card, { 16, 63, 358, 539 } },
        { "a width against a fixed frame",
            [](LayoutEngine& e, Overlay& o) {
                e.setFixedFrame(o.blur, { 20, 30, 50, 60 });
                return std::vector<ConstraintId> { e.activate(at(o.blur, Attr::Width).equalToConstant(80)) };
            },
            "Unable to simultaneously satisfy constraints: breaking <Blur.width == 80> (conflicts with the fixed frame of Blur)",
            &Overlay::blur, { 20, 30, 50, 60 } },
        { "two edges tied both ways with different gaps",
            [](LayoutEngine& e, Overlay& o) {
                return e.activate(std::vector<LayoutConstraint> { at(o.blur, Attr::Leading).equalTo(at(o.card, Attr::Leading)),
                    at(o.card, Attr::Leading).equalTo(at(o.blur, Attr::Leading), 10) });
            },
            "Unable to simultaneously satisfy constraints: breaking <Card.leading == Blur.leading + 10> (conflicts with "
            "<Blur.leading == Card.leading>)",
            nullptr, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutEngine local;
        std::vector<std::string> lines;
        local.setLogHandler([&](const std::string& line) { lines.push_back(line); });
        // Only the host, its guide and two bare items, unless the case brings the whole overlay.
        Overlay overlay(local);
        bool wholeOverlay = std::string(c.name).find("card height") != std::string::npos;
        if (!wholeOverlay) {
            local.deactivate(overlay.constraints);
            overlay.constraints.clear();
        }
        std::vector<ConstraintId> ids = c.setUp(local, overlay);
        local.solve();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.expectedLine);
        EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [&](ConstraintId id) { return local.isBroken(id); }), 1);
        EXPECT_TRUE(local.isBroken(ids.back())) << "the later of the conflicting constraints is the one broken";
        EXPECT_TRUE(local.isActive(ids.back())) << "a broken constraint stays active";
        if (c.item)
            expectFrame(local.frame(overlay.*c.item), c.expectedFrame);
    }
}

TEST_F(LayoutEngineTest, ABrokenConstraintIsLoggedOnceAndComesBackWhenItsRivalGoes)
{
    ItemId host = engine.addRoot("Host");
    engine.setFixedFrame(host, { 0, 0, 390, 844 });
    ItemId router = engine.addItem(host, "Router");
    ConstraintId narrow = engine.activate(at(router, Attr::Width).equalToConstant(200));
    ConstraintId left = engine.activate(at(router, Attr::Leading).equalTo(at(host, Attr::Leading), 10));
    ConstraintId wide = engine.activate(at(router, Attr::Width).equalToConstant(300));
    engine.solve();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_DOUBLE_EQ(engine.frame(router).width, 200);

    // Solving the same group again for another reason keeps the break without a second line.
    engine.setConstant(left, 20);
    engine.solve();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(engine.isBroken(wide));
    EXPECT_DOUBLE_EQ(engine.frame(router).x, 20);

    engine.deactivate(narrow);
    engine.solve();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_FALSE(engine.isBroken(wide));
    EXPECT_DOUBLE_EQ(engine.frame(router).width, 300);

    // A new rival comes after the survivor in activation order, so now the newcomer breaks.
    ConstraintId again = engine.activate(at(router, Attr::Width).equalToConstant(200));
    engine.solve();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(
        log[1], "Unable to simultaneously satisfy constraints: breaking <Router.width == 200> (conflicts with <Router.width == 300>)");
    EXPECT_TRUE(engine.isBroken(again));
    EXPECT_DOUBLE_EQ(engine.frame(router).width, 300);
}

TEST_F(LayoutEngineTest, UsesIntrinsicSizesOnlyWhereNothingElseDecides)
{
    // A label whose text measures 120 by 20, in the 390-point host.
    struct Case {
        const char* name;
        std::function<void(LayoutEngine&, ItemId host, ItemId label, ItemId other)> setUp;
        LayoutRect expected;
    } cases[] = {
        { "position only: both sizes intrinsic",
            [](LayoutEngine& e, ItemId host, ItemId label, ItemId) {
                e.activate(at(label, Attr::Leading).equalTo(at(host, Attr::Leading), 8));
                e.activate(at(label, Attr::Top).equalTo(at(host, Attr::Top), 8));
            },
            { 8, 8, 120, 20 } },
        { "a width constraint wins over the intrinsic width",
            [](LayoutEngine& e, ItemId host, ItemId label, ItemId) {
                e.activate(at(label, Attr::Leading).equalTo(at(host, Attr::Leading), 8));
                e.activate(at(label, Attr::Top).equalTo(at(host, Attr::Top), 8));
                e.activate(at(label, Attr::Width).equalToConstant(200));
            },
            { 8, 8, 200, 20 } },
        { "pinned edges decide the width",
            [](LayoutEngine& e, ItemId host, ItemId label, ItemId) {
                e.activate(at(label, Attr::Leading).equalTo(at(host, Attr::Leading), 8));
                e.activate(at(label, Attr::Trailing).equalTo(at(host, Attr::Trailing), -8));
                e.activate(at(label, Attr::Top).equalTo(at(host, Attr::Top), 8));
            },
            { 8, 8, 374, 20 } },
        { "a width decided through another item",
            [](LayoutEngine& e, ItemId host, ItemId label, ItemId other) {
                e.activate(at(label, Attr::Leading).equalTo(at(other, Attr::Trailing)));
                e.activate(at(label, Attr::Trailing).equalTo(at(host, Attr::Trailing)));
                e.activate(at(other, Attr::Leading).equalTo(at(host, Attr::Leading)));
                e.activate(at(other, Attr::Width).equalToConstant(50));
                e.activate(at(label, Attr::CenterY).equalTo(at(host, Attr::CenterY)));
            },
            { 50, 412, 340, 20 } },
        { "a height tied to the width: the width comes first and the height follows it",
            [](LayoutEngine& e, ItemId host, ItemId label, ItemId) {
                e.activate(at(label, Attr::Height).equalTo(at(label, Attr::Width), 0.5, 0));
                e.activate(at(label, Attr::Leading).equalTo(at(host, Attr::Leading)));
                e.activate(at(label, Attr::Top).equalTo(at(host, Attr::Top)));
            },
            { 0, 0, 120, 60 } },
        { "no constraints at all: sizes intrinsic, origin kept",
            [](LayoutEngine& e, ItemId, ItemId label, ItemId) {
                e.setCurrentFrame(label, { 5, 6, 7, 8 });
            },
            { 5, 6, 120, 20 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutEngine local;
        std::vector<std::string> lines;
        local.setLogHandler([&](const std::string& line) { lines.push_back(line); });
        ItemId host = local.addRoot("Host");
        local.setFixedFrame(host, { 0, 0, 390, 844 });
        ItemId label = local.addItem(host, "Label");
        ItemId other = local.addItem(host, "Other");
        local.setIntrinsicSize(label, 120, 20);
        c.setUp(local, host, label, other);
        local.solve();
        EXPECT_TRUE(lines.empty());
        expectFrame(local.frame(label), c.expected);
    }
}

TEST_F(LayoutEngineTest, SizesTheCardRowByItsBundleLabel)
{
    // The card's bottom row: the icon, an 8-point gap and the bundle identifier's natural width
    // make the row's width, and the row is centred in the card; the name may run past it.
    ItemId card = engine.addRoot("Card");
    engine.setFixedFrame(card, { 16, 63, 358, 539 });
    ItemId row = engine.addItem(card, "Row");
    ItemId icon = engine.addItem(row, "Icon");
    ItemId name = engine.addItem(row, "Name");
    ItemId bundle = engine.addItem(row, "Bundle");
    engine.setIntrinsicSize(name, 210, 26);
    engine.setIntrinsicSize(bundle, 150, 19);
    engine.activate(std::vector<LayoutConstraint> {
        at(row, Attr::Bottom).equalTo(at(card, Attr::Bottom), -16),
        at(row, Attr::CenterX).equalTo(at(card, Attr::CenterX)),
        at(row, Attr::Trailing).equalTo(at(bundle, Attr::Trailing)),
        at(icon, Attr::Width).equalToConstant(45),
        at(icon, Attr::Height).equalToConstant(45),
        at(icon, Attr::Bottom).equalTo(at(row, Attr::Bottom)),
        at(icon, Attr::Leading).equalTo(at(row, Attr::Leading)),
        at(icon, Attr::Top).equalTo(at(row, Attr::Top)),
        at(name, Attr::Top).equalTo(at(icon, Attr::Top)),
        at(name, Attr::Leading).equalTo(at(icon, Attr::Trailing), 8),
        at(bundle, Attr::Bottom).equalTo(at(icon, Attr::Bottom)),
        at(bundle, Attr::Leading).equalTo(at(icon, Attr::Trailing), 8),
    });
    engine.solve();
    EXPECT_TRUE(log.empty());
    // Row: 45 + 8 + 150 = 203 wide, (358 - 203) / 2 = 77.5 from the left, 45 high with its
    // bottom at 539 - 16 = 523. Inside it the labels start at 53; the bundle label sits on the
    // row's bottom, 45 - 19 = 26 down.
    expectFrame(engine.frame(row), { 77.5, 478, 203, 45 });
    expectFrame(engine.frame(icon), { 0, 0, 45, 45 });
    expectFrame(engine.frame(name), { 53, 0, 210, 26 });
    expectFrame(engine.frame(bundle), { 53, 26, 150, 19 });
}

TEST_F(LayoutEngineTest, LaysOutTheStackCellContent)
{
    // The stack cell's vertical stack, centred in the 60-point cell: a 24-point symbol over a
    // counter label 17 points high. The stack's natural size (24 wide, 24 + 17 high) and the
    // arrangement of its two subviews are what the stack view supplies.
    ItemId cell = engine.addRoot("StackCell");
    engine.setFixedFrame(cell, { 0, 0, 60, 60 });
    ItemId stack = engine.addItem(cell, "Stack");
    ItemId symbol = engine.addItem(stack, "Symbol");
    ItemId counter = engine.addItem(stack, "Counter");
    engine.setIntrinsicSize(stack, 24, 41);
    engine.setIntrinsicSize(counter, 9, 16.5);
    engine.activate(std::vector<LayoutConstraint> {
        at(stack, Attr::CenterX).equalTo(at(cell, Attr::CenterX)),
        at(stack, Attr::CenterY).equalTo(at(cell, Attr::CenterY)),
        at(symbol, Attr::Width).equalToConstant(24),
        at(symbol, Attr::Height).equalToConstant(24),
        at(counter, Attr::Height).equalToConstant(17),
        at(symbol, Attr::Top).equalTo(at(stack, Attr::Top)),
        at(counter, Attr::Top).equalTo(at(symbol, Attr::Bottom)),
        at(symbol, Attr::CenterX).equalTo(at(stack, Attr::CenterX)),
        at(counter, Attr::CenterX).equalTo(at(stack, Attr::CenterX)),
    });
    engine.solve();
    EXPECT_TRUE(log.empty());
    expectFrame(engine.frame(stack), { 18, 9.5, 24, 41 });
    expectFrame(engine.frame(symbol), { 0, 0, 24, 24 });
    {
        SCOPED_TRACE("the constraint, not the measured 16.5, gives the height");
        expectFrame(engine.frame(counter), { 7.5, 24, 9, 17 });
    }
}

TEST_F(LayoutEngineTest, ConvertsBetweenCoordinateSpacesThroughTheCommonAncestor)
{
    ItemId host = engine.addRoot("Host");
    engine.setFixedFrame(host, { 0, 0, 390, 844 });
    ItemId panel = engine.addItem(host, "Panel");
    ItemId badge = engine.addItem(panel, "Badge");
    ItemId tag = engine.addItem(host, "Tag");
    ItemId half = engine.addItem(host, "Half");
    ItemId framed = engine.addItem(host, "Framed");
    engine.setFixedFrame(framed, { 100, 500, 80, 40 });
    ItemId inner = engine.addItem(framed, "Inner");
    engine.activate(std::vector<LayoutConstraint> {
        at(panel, Attr::Leading).equalTo(at(host, Attr::Leading), 20),
        at(panel, Attr::Top).equalTo(at(host, Attr::Top), 100),
        at(panel, Attr::Width).equalToConstant(200),
        at(panel, Attr::Height).equalToConstant(300),
        at(badge, Attr::Leading).equalTo(at(panel, Attr::Leading), 10),
        at(badge, Attr::Top).equalTo(at(panel, Attr::Top), 5),
        at(badge, Attr::Width).equalToConstant(30),
        at(badge, Attr::Height).equalTo(at(badge, Attr::Width)),
        // A cousin: badge's trailing edge is at 20 + 10 + 30 = 60 and its centre at 100 + 5 + 15.
        at(tag, Attr::Leading).equalTo(at(badge, Attr::Trailing), 4),
        at(tag, Attr::CenterY).equalTo(at(badge, Attr::CenterY)),
        at(tag, Attr::Width).equalToConstant(50),
        at(tag, Attr::Height).equalToConstant(20),
        // Half the host's width, and an item's own height at twice its width.
        at(half, Attr::Width).equalTo(at(host, Attr::Width), 0.5, 0),
        at(half, Attr::Height).equalTo(at(half, Attr::Width), 2, 0),
        at(half, Attr::Leading).equalTo(at(host, Attr::Leading)),
        at(half, Attr::Bottom).equalTo(at(host, Attr::Bottom)),
        // Inside a fixed frame, tied to the panel outside it: the panel's bottom edge, 400 in
        // the host, is 400 - 500 = -100 in the framed item's bounds.
        at(inner, Attr::Top).equalTo(at(panel, Attr::Bottom)),
        at(inner, Attr::Leading).equalTo(at(framed, Attr::Leading)),
        at(inner, Attr::Trailing).equalTo(at(framed, Attr::Trailing)),
        at(inner, Attr::Height).equalToConstant(10),
    });
    engine.solve();
    EXPECT_TRUE(log.empty());
    expectFrame(engine.frame(panel), { 20, 100, 200, 300 });
    expectFrame(engine.frame(badge), { 10, 5, 30, 30 });
    expectFrame(engine.frame(tag), { 64, 110, 50, 20 });
    expectFrame(engine.frame(half), { 0, 454, 195, 390 });
    expectFrame(engine.frame(inner), { 0, -100, 80, 10 });
}

TEST_F(LayoutEngineTest, KeepsFixedFramesAndFollowsTheirChanges)
{
    Overlay overlay(engine);
    engine.solve();

    // Turning the host sideways: the router's centre moves to 422 and its bottom to 390 + 90;
    // the card now spans 16 to 828 across and 63 down to 180 - 32.
    engine.setFixedFrame(overlay.host, { 0, 0, 844, 390 });
    std::vector<ItemId> changed = engine.solve();
    EXPECT_TRUE(log.empty());
    expectFrame(engine.frame(overlay.host), { 0, 0, 844, 390 });
    expectFrame(engine.frame(overlay.router), { 272, 180, 300, 300 });
    expectFrame(engine.frame(overlay.card), { 16, 63, 812, 85 });
    expectFrame(engine.frame(overlay.blur), { 0, 0, 844, 390 });
    expectFrame(engine.frame(overlay.safeArea), { 0, 47, 844, 309 });
    ASSERT_EQ(changed.size(), 5u);
    EXPECT_EQ(changed[0], overlay.host) << "parents come before their children";
    for (ItemId item : { overlay.safeArea, overlay.blur, overlay.router, overlay.card })
        EXPECT_NE(std::find(changed.begin(), changed.end(), item), changed.end()) << engine.name(item);

    // A fixed item keeps its frame against the constraints that name it; freed again, it
    // follows them.
    engine.setFixedFrame(overlay.router, { 1, 2, 3, 4 });
    engine.solve();
    expectFrame(engine.frame(overlay.router), { 1, 2, 3, 4 });
    EXPECT_EQ(log.size(), 4u) << "each of the router's own constraints contradicts its frame";
    {
        SCOPED_TRACE("the card still hangs 32 points above the router");
        expectFrame(engine.frame(overlay.card), { 16, 63, 812, 2 - 32 - 63 });
    }

    engine.clearFixedFrame(overlay.router);
    engine.solve();
    expectFrame(engine.frame(overlay.router), { 272, 180, 300, 300 });
    for (ConstraintId id : overlay.constraints)
        EXPECT_FALSE(engine.isBroken(id));
}

TEST_F(LayoutEngineTest, FollowsTheSafeAreaInsets)
{
    Overlay overlay(engine);
    engine.solve();
    engine.setGuideInsets(overlay.safeArea, { 59, 0, 34, 0 });
    std::vector<ItemId> changed = engine.solve();
    expectFrame(engine.frame(overlay.safeArea), { 0, 59, 390, 751 });
    expectFrame(engine.frame(overlay.card), { 16, 75, 358, 527 });
    std::vector<ItemId> expected { overlay.safeArea, overlay.card };
    EXPECT_EQ(changed, expected);
}

TEST_F(LayoutEngineTest, RemovingAnItemTakesItsConstraintsAndItsSubtree)
{
    Overlay overlay(engine);
    std::vector<Cell> cells;
    for (double dx : { -60.0, 0.0, 60.0 })
        cells.push_back(addCell(engine, overlay.router, dx, -100));
    engine.solve();

    // One cell goes: its constraints go with it, the others stay where they were.
    engine.removeItem(cells[1].cell);
    engine.solve();
    EXPECT_FALSE(engine.contains(cells[1].cell));
    EXPECT_FALSE(engine.contains(cells[1].icon)) << "the subtree goes too";
    expectFrame(engine.frame(cells[0].cell), { 60, 20, 60, 60 });
    expectFrame(engine.frame(cells[2].cell), { 180, 20, 60, 60 });

    // A new cell may reuse the slot; the old handle must not reach it.
    Cell replacement = addCell(engine, overlay.router, 0, 0);
    engine.solve();
    EXPECT_FALSE(engine.contains(cells[1].cell));
    expectFrame(engine.frame(replacement.cell), { 120, 120, 60, 60 });
    engine.setFixedFrame(cells[1].cell, { 9, 9, 9, 9 });
    engine.removeItem(cells[1].icon);
    engine.solve();
    EXPECT_TRUE(engine.contains(replacement.cell));
    EXPECT_TRUE(engine.contains(replacement.icon));
    expectFrame(engine.frame(replacement.cell), { 120, 120, 60, 60 });
    expectFrame(engine.frame(replacement.icon), { 0, 0, 60, 60 });

    // The router goes with its cells. The card's bottom was tied to the router, so its height
    // is no longer decided and keeps its last value.
    engine.removeItem(overlay.router);
    EXPECT_TRUE(engine.needsSolve());
    engine.solve();
    EXPECT_TRUE(log.empty());
    for (std::size_t i : { 0u, 1u, 2u, 3u, 4u })
        EXPECT_FALSE(engine.isActive(overlay.constraints[i])) << "constraint " << i;
    for (std::size_t i : { 5u, 6u, 7u, 8u, 9u, 10u, 11u })
        EXPECT_TRUE(engine.isActive(overlay.constraints[i])) << "constraint " << i;
    EXPECT_FALSE(engine.contains(replacement.cell));
    expectFrame(engine.frame(overlay.card), { 16, 63, 358, 539 });
}

TEST_F(LayoutEngineTest, AnAmbiguousLayoutKeepsItsCurrentValues)
{
    ItemId host = engine.addRoot("Host");
    engine.setFixedFrame(host, { 0, 0, 390, 844 });
    ItemId sized = engine.addItem(host, "Sized");
    ItemId trailing = engine.addItem(host, "Trailing");
    ItemId left = engine.addItem(host, "Left");
    ItemId right = engine.addItem(host, "Right");
    engine.setCurrentFrame(sized, { 7, 9, 1, 1 });
    engine.setCurrentFrame(trailing, { 0, 0, 50, 20 });
    engine.setCurrentFrame(left, { 0, 0, 100, 10 });
    engine.setCurrentFrame(right, { 0, 0, 100, 10 });
    engine.activate(std::vector<LayoutConstraint> {
        at(sized, Attr::Width).equalToConstant(40),
        at(sized, Attr::Height).equalToConstant(30),
        at(trailing, Attr::Trailing).equalTo(at(host, Attr::Trailing), -10),
        // Two items share the host's width with nothing to say how: the older keeps its width.
        at(left, Attr::Leading).equalTo(at(host, Attr::Leading)),
        at(left, Attr::Trailing).equalTo(at(right, Attr::Leading)),
        at(right, Attr::Trailing).equalTo(at(host, Attr::Trailing)),
    });
    engine.solve();
    EXPECT_TRUE(log.empty());
    struct Case {
        const char* name;
        ItemId item;
        LayoutRect expected;
    } cases[] = {
        { "sizes decided, origin kept", sized, { 7, 9, 40, 30 } },
        { "trailing edge decided: the width is kept and the origin follows", trailing, { 330, 0, 50, 20 } },
        { "the older of two sharing a span keeps its width", left, { 0, 0, 100, 10 } },
        { "the younger takes the rest", right, { 100, 0, 290, 10 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFrame(engine.frame(c.item), c.expected);
    }

    // Stable: knocking the younger item's width off and solving again brings back the same
    // split, and a kept width stays kept.
    engine.setCurrentFrame(right, { 0, 0, 100, 10 });
    engine.setCurrentFrame(trailing, { 0, 0, 50, 20 });
    std::vector<ItemId> changed = engine.solve();
    EXPECT_TRUE(changed.empty()) << "every frame came back to what the previous solve reported";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFrame(engine.frame(c.item), c.expected);
    }
}

TEST_F(LayoutEngineTest, SolvesOnlyWhatChangedAndReportsOnlyChangedFrames)
{
    Overlay overlay(engine);
    std::vector<ItemId> first = engine.solve();
    EXPECT_EQ(first.size(), 5u) << "the host, its safe area, blur, router and card all moved from zero";

    EXPECT_FALSE(engine.needsSolve());
    EXPECT_TRUE(engine.solve().empty());
    EXPECT_EQ(engine.lastSolveStatistics().groupsSolved, 0u);

    // The card's leading constant touches only the card's horizontal unknowns.
    engine.setConstant(overlay.constraints[5], 20);
    std::vector<ItemId> changed = engine.solve();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], overlay.card);
    EXPECT_EQ(engine.lastSolveStatistics().groupsSolved, 1u);
    expectFrame(engine.frame(overlay.card), { 20, 63, 354, 539 });

    // Setting a constant to the value it has changes nothing at all.
    engine.setConstant(overlay.constraints[5], 20);
    EXPECT_FALSE(engine.needsSolve());
}

// Two labels sharing a row, each wanting its intrinsic width: the spacing and the second
// label's width leave two open unknowns per row, so the row goes to the dense solve.
struct LabelRow {
    LabelRow(LayoutEngine& engine, double leftWidth, double rightWidth, double spacing)
    {
        host = engine.addRoot("Host");
        engine.setFixedFrame(host, { 0, 0, 390, 844 });
        left = engine.addItem(host, "Left");
        right = engine.addItem(host, "Right");
        engine.setIntrinsicSize(left, leftWidth, 20);
        engine.setIntrinsicSize(right, rightWidth, 20);
        constraints = engine.activate(std::vector<LayoutConstraint> {
            at(left, Attr::Leading).equalTo(at(host, Attr::Leading), 10),
            at(left, Attr::Trailing).equalTo(at(right, Attr::Leading), -spacing),
            at(right, Attr::Trailing).equalTo(at(host, Attr::Trailing), -10),
            at(left, Attr::Top).equalTo(at(host, Attr::Top), 30),
            at(right, Attr::Top).equalTo(at(host, Attr::Top), 30),
        });
    }

    ItemId host, left, right;
    std::vector<ConstraintId> constraints;
};

TEST_F(LayoutEngineTest, NewConstantsAndIntrinsicSizesReuseTheFactorisationAndGiveTheSameFrames)
{
    LabelRow row(engine, 120, 80, 8);
    engine.solve();
    EXPECT_GT(engine.lastSolveStatistics().denseRows, 0u);
    EXPECT_EQ(engine.lastSolveStatistics().factorisationsReused, 0u) << "nothing was factorised before";
    expectFrame(engine.frame(row.left), { 10, 30, 120, 20 });
    expectFrame(engine.frame(row.right), { 138, 30, 242, 20 });

    // New text in the first label and a new spacing: the same equations with new numbers.
    engine.setIntrinsicSize(row.left, 150.5, 20);
    engine.setConstant(row.constraints[1], -12);
    engine.solve();
    EXPECT_GT(engine.lastSolveStatistics().denseRows, 0u);
    EXPECT_EQ(engine.lastSolveStatistics().factorisationsReused, 1u);

    // An engine that meets these numbers first solves them from scratch, to the same bits.
    LayoutEngine fresh;
    LabelRow freshRow(fresh, 150.5, 80, 12);
    fresh.solve();
    EXPECT_EQ(fresh.lastSolveStatistics().factorisationsReused, 0u);
    for (auto [item, freshItem] : { std::pair { row.left, freshRow.left }, std::pair { row.right, freshRow.right } }) {
        LayoutRect reused = engine.frame(item);
        LayoutRect solved = fresh.frame(freshItem);
        EXPECT_EQ(reused.x, solved.x);
        EXPECT_EQ(reused.y, solved.y);
        EXPECT_EQ(reused.width, solved.width);
        EXPECT_EQ(reused.height, solved.height);
    }
    expectFrame(engine.frame(row.left), { 10, 30, 150.5, 20 });
    expectFrame(engine.frame(row.right), { 172.5, 30, 207.5, 20 });

    // Taking the intrinsic width away changes which rows are added, so that is factorised anew.
    engine.setIntrinsicSize(row.right, std::nullopt, 20);
    engine.solve();
    EXPECT_EQ(engine.lastSolveStatistics().factorisationsReused, 0u);
    expectFrame(engine.frame(row.left), { 10, 30, 150.5, 20 });
    expectFrame(engine.frame(row.right), { 172.5, 30, 207.5, 20 });
}

TEST_F(LayoutEngineTest, RefusesConstraintsThatCannotBeExpressed)
{
    ItemId host = engine.addRoot("Host");
    ItemId view = engine.addItem(host, "View");
    ItemId stranger = engine.addRoot("Stranger");
    ItemId gone = engine.addItem(host, "Gone");
    engine.removeItem(gone);
    struct Case {
        LayoutConstraint constraint;
        std::string expectedLine;
    } cases[] = {
        { at(view, Attr::Leading).equalTo(at(host, Attr::Top)),
            "Unable to activate constraint <View.leading == Host.top>: its attributes do not lie on the same axis" },
        { at(view, Attr::Width).equalTo(at(host, Attr::CenterX)),
            "Unable to activate constraint <View.width == Host.centerX>: its attributes do not lie on the same axis" },
        { at(view, Attr::Leading).equalToConstant(10),
            "Unable to activate constraint <View.leading == 10>: only a width or a height can equal a constant" },
        { at(view, Attr::Top).equalTo(at(stranger, Attr::Top)),
            "Unable to activate constraint <View.top == Stranger.top>: its items have no common ancestor" },
        { at(gone, Attr::Width).equalToConstant(10), "Unable to activate constraint <?.width == 10>: its first item does not exist" },
        { at(view, Attr::Width).equalToConstant(std::nan("")),
            "Unable to activate constraint <View.width == nan>: its constant or multiplier is not a finite number" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedLine);
        log.clear();
        ConstraintId id = engine.activate(c.constraint);
        EXPECT_FALSE(id.isValid());
        EXPECT_FALSE(engine.isActive(id));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], c.expectedLine);
    }
}

TEST_F(LayoutEngineTest, MovingAnItemKeepsOnlyTheConstraintsInsideItsSubtree)
{
    Overlay overlay(engine);
    Cell cell = addCell(engine, overlay.router, 0, -100);
    engine.solve();
    ItemId elsewhere = engine.addItem(overlay.host, "Elsewhere");
    engine.activate(std::vector<LayoutConstraint> {
        at(elsewhere, Attr::Leading).equalTo(at(overlay.host, Attr::Leading), 5),
        at(elsewhere, Attr::Top).equalTo(at(overlay.host, Attr::Top), 5),
        at(elsewhere, Attr::Width).equalToConstant(100),
        at(elsewhere, Attr::Height).equalToConstant(100),
    });

    EXPECT_FALSE(engine.setParent(overlay.router, cell.icon)) << "an item cannot move under its own subtree";
    EXPECT_FALSE(engine.setParent(overlay.safeArea, ItemId {})) << "a guide needs a parent";

    // The cell's size and its icon's edges stay; its centre was tied to the router and goes.
    ASSERT_TRUE(engine.setParent(cell.cell, elsewhere));
    engine.solve();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(engine.parent(cell.cell), elsewhere);
    {
        SCOPED_TRACE("its origin is no longer decided and stays");
        expectFrame(engine.frame(cell.cell), { 120, 20, 60, 60 });
    }
    expectFrame(engine.frame(cell.icon), { 0, 0, 60, 60 });
    engine.activate(at(cell.cell, Attr::Leading).equalTo(at(elsewhere, Attr::Leading), 1));
    engine.activate(at(cell.cell, Attr::Top).equalTo(at(elsewhere, Attr::Top), 2));
    engine.solve();
    expectFrame(engine.frame(cell.cell), { 1, 2, 60, 60 });

    // Becoming a root drops every tie to the old tree.
    ASSERT_TRUE(engine.setParent(elsewhere, ItemId {}));
    engine.solve();
    EXPECT_FALSE(engine.parent(elsewhere).isValid());
    {
        SCOPED_TRACE("ties inside the moved subtree stay");
        expectFrame(engine.frame(cell.cell), { 1, 2, 60, 60 });
    }
}

}
