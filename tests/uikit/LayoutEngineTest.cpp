// The layout engine on a small tree of its own (a host with a safe area, a backdrop, a square
// and a panel) and on the rules that decide what a constraint set means: conflicts, intrinsic
// sizes, fixed frames, removal and ambiguity. Every expected frame below is worked out by hand
// from the constraints, never read back from the engine.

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

// A 400 by 800 host whose safe area starts 40 points down and ends 30 above the bottom, with
// a backdrop pinned to its four edges, a 200-point square centred across with its bottom 20
// above the host's, and a panel 12 in from each side, from 10 under the safe area's top down
// to 20 above the square: twelve constraints, in this order.
struct Tree {
    explicit Tree(LayoutEngine& engine)
    {
        host = engine.addRoot("Host");
        engine.setFixedFrame(host, { 0, 0, 400, 800 });
        safeArea = engine.addGuide(host, "SafeArea", { 40, 0, 30, 0 });
        backdrop = engine.addItem(host, "Backdrop");
        square = engine.addItem(host, "Square");
        panel = engine.addItem(host, "Panel");
        constraints = engine.activate(std::vector<LayoutConstraint> {
            at(square, Attr::Bottom).equalTo(at(host, Attr::Bottom), -20),
            at(square, Attr::CenterX).equalTo(at(host, Attr::CenterX)),
            at(square, Attr::Width).equalToConstant(200),
            at(square, Attr::Height).equalToConstant(200),
            at(panel, Attr::Bottom).equalTo(at(square, Attr::Top), -20),
            at(panel, Attr::Leading).equalTo(at(host, Attr::Leading), 12),
            at(panel, Attr::Top).equalTo(at(safeArea, Attr::Top), 10),
            at(panel, Attr::Trailing).equalTo(at(host, Attr::Trailing), -12),
            at(backdrop, Attr::Top).equalTo(at(host, Attr::Top)),
            at(backdrop, Attr::Leading).equalTo(at(host, Attr::Leading)),
            at(backdrop, Attr::Trailing).equalTo(at(host, Attr::Trailing)),
            at(backdrop, Attr::Bottom).equalTo(at(host, Attr::Bottom)),
        });
    }

    ItemId host, safeArea, backdrop, square, panel;
    std::vector<ConstraintId> constraints;
};

TEST_F(LayoutEngineTest, PlacesPinnedCentredAndSizedItemsInTheirHost)
{
    Tree tree(engine);
    engine.solve();
    EXPECT_TRUE(log.empty());

    // Square: centre x 200, bottom 800 - 20 = 780, so top 580. Panel: 12 to 388 across, from
    // 40 + 10 = 50 down to 580 - 20 = 560. Backdrop: the whole host. Safe area: 800 - 40 - 30
    // high.
    struct Case {
        const char* name;
        ItemId item;
        LayoutRect expected;
    } cases[] = {
        { "square", tree.square, { 100, 580, 200, 200 } },
        { "panel", tree.panel, { 12, 50, 376, 510 } },
        { "backdrop", tree.backdrop, { 0, 0, 400, 800 } },
        { "safe area", tree.safeArea, { 0, 40, 400, 730 } },
        { "host", tree.host, { 0, 0, 400, 800 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFrame(engine.frame(c.item), c.expected);
    }
    for (ConstraintId id : tree.constraints)
        EXPECT_FALSE(engine.isBroken(id));
}

// A square child of the given side whose centre stands at an offset from its parent's centre,
// with a fill pinned to its four edges.
struct Centred {
    ItemId item;
    ItemId fill;
};

Centred addCentred(LayoutEngine& engine, ItemId parent, double dx, double dy, double side = 60)
{
    Centred c { engine.addItem(parent, "Child"), {} };
    c.fill = engine.addItem(c.item, "Fill");
    engine.activate(std::vector<LayoutConstraint> {
        at(c.item, Attr::Width).equalToConstant(side),
        at(c.item, Attr::Height).equalToConstant(side),
        at(c.item, Attr::CenterX).equalTo(at(parent, Attr::CenterX), dx),
        at(c.item, Attr::CenterY).equalTo(at(parent, Attr::CenterY), dy),
        at(c.fill, Attr::Leading).equalTo(at(c.item, Attr::Leading)),
        at(c.fill, Attr::Trailing).equalTo(at(c.item, Attr::Trailing)),
        at(c.fill, Attr::Top).equalTo(at(c.item, Attr::Top)),
        at(c.fill, Attr::Bottom).equalTo(at(c.item, Attr::Bottom)),
    });
    return c;
}

TEST_F(LayoutEngineTest, PlacesItemsByTheirCentresAroundTheirParentsCentre)
{
    // Children of the square, whose centre is (100, 100) in its own bounds: a child's frame
    // starts half its side before its centre. Offsets either way, fractional ones, sizes mixed
    // in one parent, children overlapping and one standing half outside its parent.
    struct Child {
        double dx;
        double dy;
        double side;
        LayoutRect expected;
    };
    struct Case {
        const char* name;
        std::vector<Child> children;
    } cases[] = {
        { "one on the centre", { { 0, 0, 60, { 70, 70, 60, 60 } } } },
        { "a row across", { { -70, 0, 40, { 10, 80, 40, 40 } }, { 0, 0, 40, { 80, 80, 40, 40 } }, { 70, 0, 40, { 150, 80, 40, 40 } } } },
        { "the corners of a ring",
            { { -56.25, -56.25, 48, { 19.75, 19.75, 48, 48 } }, { 56.25, -56.25, 48, { 132.25, 19.75, 48, 48 } },
                { -56.25, 56.25, 48, { 19.75, 132.25, 48, 48 } }, { 56.25, 56.25, 48, { 132.25, 132.25, 48, 48 } } } },
        { "mixed sizes, overlapping and past the edge",
            { { -10, -10, 60, { 60, 60, 60, 60 } }, { 10, 10, 30, { 95, 95, 30, 30 } }, { 100, -100, 20, { 190, -10, 20, 20 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutEngine local;
        local.setLogHandler([this](const std::string& line) { log.push_back(line); });
        Tree tree(local);
        std::vector<Centred> placed;
        for (const Child& child : c.children)
            placed.push_back(addCentred(local, tree.square, child.dx, child.dy, child.side));
        local.solve();
        EXPECT_TRUE(log.empty());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            SCOPED_TRACE("child " + std::to_string(i));
            expectFrame(local.frame(placed[i].item), c.children[i].expected);
            double side = c.children[i].side;
            expectFrame(local.frame(placed[i].fill), { 0, 0, side, side });
        }
        expectFrame(local.frame(tree.square), { 100, 580, 200, 200 });
    }
}

TEST_F(LayoutEngineTest, BreaksAConflictingConstraintWithOneLineNamingBoth)
{
    struct Case {
        const char* name;
        // Whether the tree keeps its twelve constraints; otherwise only its items stay.
        bool wholeTree;
        std::function<std::vector<ConstraintId>(LayoutEngine&, Tree&)> setUp;
        std::string expectedLine;
        ItemId Tree::*item;
        LayoutRect expectedFrame;
    } cases[] = {
        { "a later width loses to an earlier one", false,
            [](LayoutEngine& e, Tree& t) {
                ItemId box = e.addItem(t.host, "Box");
                e.setCurrentFrame(box, { 5, 6, 0, 0 });
                return e.activate(std::vector<LayoutConstraint> { at(box, Attr::Width).equalToConstant(200),
                    at(box, Attr::Height).equalToConstant(40), at(box, Attr::Width).equalToConstant(300) });
            },
            "Unable to simultaneously satisfy constraints: breaking <Box.width == 300> (conflicts with <Box.width == 200>)", nullptr, {} },
        { "edges and width that do not add up", false,
            [](LayoutEngine& e, Tree& t) {
                return e.activate(std::vector<LayoutConstraint> { at(t.backdrop, Attr::Top).equalTo(at(t.host, Attr::Top)),
                    at(t.backdrop, Attr::Height).equalToConstant(1), at(t.backdrop, Attr::Leading).equalTo(at(t.host, Attr::Leading), 10),
                    at(t.backdrop, Attr::Width).equalToConstant(100),
                    at(t.backdrop, Attr::Trailing).equalTo(at(t.host, Attr::Trailing), -10) });
            },
            "Unable to simultaneously satisfy constraints: breaking <Backdrop.trailing == Host.trailing - 10> (conflicts with "
            "<Backdrop.leading == Host.leading + 10>, <Backdrop.width == 100>)",
            &Tree::backdrop, { 10, 0, 100, 1 } },
        { "a panel height against the chain from the safe area to the square", true,
            [](LayoutEngine& e, Tree& t) {
                auto ids = t.constraints;
                ids.push_back(e.activate(at(t.panel, Attr::Height).equalToConstant(500)));
                return ids;
            },
            "Unable to simultaneously satisfy constraints: breaking <Panel.height == 500> (conflicts with "
            "<Square.bottom == Host.bottom - 20>, <Square.height == 200>, <Panel.bottom == Square.top - 20>, "
            "<Panel.top == SafeArea.top + 10>)",
            &Tree::panel, { 12, 50, 376, 510 } },
        { "a width against a fixed frame", false,
            [](LayoutEngine& e, Tree& t) {
                e.setFixedFrame(t.backdrop, { 20, 30, 50, 60 });
                return std::vector<ConstraintId> { e.activate(at(t.backdrop, Attr::Width).equalToConstant(80)) };
            },
            "Unable to simultaneously satisfy constraints: breaking <Backdrop.width == 80> (conflicts with the fixed frame of Backdrop)",
            &Tree::backdrop, { 20, 30, 50, 60 } },
        { "two edges tied both ways with different gaps", false,
            [](LayoutEngine& e, Tree& t) {
                return e.activate(std::vector<LayoutConstraint> { at(t.backdrop, Attr::Leading).equalTo(at(t.panel, Attr::Leading)),
                    at(t.panel, Attr::Leading).equalTo(at(t.backdrop, Attr::Leading), 10) });
            },
            "Unable to simultaneously satisfy constraints: breaking <Panel.leading == Backdrop.leading + 10> (conflicts with "
            "<Backdrop.leading == Panel.leading>)",
            nullptr, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutEngine local;
        std::vector<std::string> lines;
        local.setLogHandler([&](const std::string& line) { lines.push_back(line); });
        Tree tree(local);
        if (!c.wholeTree) {
            local.deactivate(tree.constraints);
            tree.constraints.clear();
        }
        std::vector<ConstraintId> ids = c.setUp(local, tree);
        local.solve();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.expectedLine);
        EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [&](ConstraintId id) { return local.isBroken(id); }), 1);
        EXPECT_TRUE(local.isBroken(ids.back())) << "the later of the conflicting constraints is the one broken";
        EXPECT_TRUE(local.isActive(ids.back())) << "a broken constraint stays active";
        if (c.item)
            expectFrame(local.frame(tree.*c.item), c.expectedFrame);
    }
}

TEST_F(LayoutEngineTest, ABrokenConstraintIsLoggedOnceAndComesBackWhenItsRivalGoes)
{
    ItemId host = engine.addRoot("Host");
    engine.setFixedFrame(host, { 0, 0, 390, 844 });
    ItemId box = engine.addItem(host, "Box");
    ConstraintId narrow = engine.activate(at(box, Attr::Width).equalToConstant(200));
    ConstraintId left = engine.activate(at(box, Attr::Leading).equalTo(at(host, Attr::Leading), 10));
    ConstraintId wide = engine.activate(at(box, Attr::Width).equalToConstant(300));
    engine.solve();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_DOUBLE_EQ(engine.frame(box).width, 200);

    // Solving the same group again for another reason keeps the break without a second line.
    engine.setConstant(left, 20);
    engine.solve();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(engine.isBroken(wide));
    EXPECT_DOUBLE_EQ(engine.frame(box).x, 20);

    engine.deactivate(narrow);
    engine.solve();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_FALSE(engine.isBroken(wide));
    EXPECT_DOUBLE_EQ(engine.frame(box).width, 300);

    // A new rival comes after the survivor in activation order, so now the newcomer breaks.
    ConstraintId again = engine.activate(at(box, Attr::Width).equalToConstant(200));
    engine.solve();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "Unable to simultaneously satisfy constraints: breaking <Box.width == 200> (conflicts with <Box.width == 300>)");
    EXPECT_TRUE(engine.isBroken(again));
    EXPECT_DOUBLE_EQ(engine.frame(box).width, 300);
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

TEST_F(LayoutEngineTest, SizesARowByItsSecondLabel)
{
    // A row of a 40-point badge and two labels beside it, one on its top and one on its
    // bottom: the badge, an 8-point gap and the second label's natural width make the row's
    // width, and the row is centred in its 300-point box; the first label may run past it.
    ItemId box = engine.addRoot("Box");
    engine.setFixedFrame(box, { 10, 20, 300, 400 });
    ItemId row = engine.addItem(box, "Row");
    ItemId badge = engine.addItem(row, "Badge");
    ItemId title = engine.addItem(row, "Title");
    ItemId subtitle = engine.addItem(row, "Subtitle");
    engine.setIntrinsicSize(title, 210, 26);
    engine.setIntrinsicSize(subtitle, 150, 19);
    engine.activate(std::vector<LayoutConstraint> {
        at(row, Attr::Bottom).equalTo(at(box, Attr::Bottom), -16),
        at(row, Attr::CenterX).equalTo(at(box, Attr::CenterX)),
        at(row, Attr::Trailing).equalTo(at(subtitle, Attr::Trailing)),
        at(badge, Attr::Width).equalToConstant(40),
        at(badge, Attr::Height).equalToConstant(40),
        at(badge, Attr::Bottom).equalTo(at(row, Attr::Bottom)),
        at(badge, Attr::Leading).equalTo(at(row, Attr::Leading)),
        at(badge, Attr::Top).equalTo(at(row, Attr::Top)),
        at(title, Attr::Top).equalTo(at(badge, Attr::Top)),
        at(title, Attr::Leading).equalTo(at(badge, Attr::Trailing), 8),
        at(subtitle, Attr::Bottom).equalTo(at(badge, Attr::Bottom)),
        at(subtitle, Attr::Leading).equalTo(at(badge, Attr::Trailing), 8),
    });
    engine.solve();
    EXPECT_TRUE(log.empty());
    // Row: 40 + 8 + 150 = 198 wide, (300 - 198) / 2 = 51 from the left, 40 high with its
    // bottom at 400 - 16 = 384. Inside it the labels start at 48; the subtitle sits on the
    // row's bottom, 40 - 19 = 21 down.
    expectFrame(engine.frame(row), { 51, 344, 198, 40 });
    expectFrame(engine.frame(badge), { 0, 0, 40, 40 });
    expectFrame(engine.frame(title), { 48, 0, 210, 26 });
    expectFrame(engine.frame(subtitle), { 48, 21, 150, 19 });
}

TEST_F(LayoutEngineTest, CentresAColumnByItsNaturalSize)
{
    // A column centred in an 80-point tile: a 30-point symbol over a caption 20 points high.
    // The column's natural size (30 wide, 30 + 20 high) and the arrangement of its two items
    // are what a stack view supplies.
    ItemId tile = engine.addRoot("Tile");
    engine.setFixedFrame(tile, { 0, 0, 80, 80 });
    ItemId column = engine.addItem(tile, "Column");
    ItemId symbol = engine.addItem(column, "Symbol");
    ItemId caption = engine.addItem(column, "Caption");
    engine.setIntrinsicSize(column, 30, 50);
    engine.setIntrinsicSize(caption, 12, 18.5);
    engine.activate(std::vector<LayoutConstraint> {
        at(column, Attr::CenterX).equalTo(at(tile, Attr::CenterX)),
        at(column, Attr::CenterY).equalTo(at(tile, Attr::CenterY)),
        at(symbol, Attr::Width).equalToConstant(30),
        at(symbol, Attr::Height).equalToConstant(30),
        at(caption, Attr::Height).equalToConstant(20),
        at(symbol, Attr::Top).equalTo(at(column, Attr::Top)),
        at(caption, Attr::Top).equalTo(at(symbol, Attr::Bottom)),
        at(symbol, Attr::CenterX).equalTo(at(column, Attr::CenterX)),
        at(caption, Attr::CenterX).equalTo(at(column, Attr::CenterX)),
    });
    engine.solve();
    EXPECT_TRUE(log.empty());
    expectFrame(engine.frame(column), { 25, 15, 30, 50 });
    expectFrame(engine.frame(symbol), { 0, 0, 30, 30 });
    {
        SCOPED_TRACE("the constraint, not the measured 18.5, gives the height");
        expectFrame(engine.frame(caption), { 9, 30, 12, 20 });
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
    Tree tree(engine);
    engine.solve();

    // Turning the host sideways: the square's centre moves to 400 and its bottom to 400 - 20;
    // the panel now spans 12 to 788 across and 50 down to 180 - 20.
    engine.setFixedFrame(tree.host, { 0, 0, 800, 400 });
    std::vector<ItemId> changed = engine.solve();
    EXPECT_TRUE(log.empty());
    expectFrame(engine.frame(tree.host), { 0, 0, 800, 400 });
    expectFrame(engine.frame(tree.square), { 300, 180, 200, 200 });
    expectFrame(engine.frame(tree.panel), { 12, 50, 776, 110 });
    expectFrame(engine.frame(tree.backdrop), { 0, 0, 800, 400 });
    expectFrame(engine.frame(tree.safeArea), { 0, 40, 800, 330 });
    ASSERT_EQ(changed.size(), 5u);
    EXPECT_EQ(changed[0], tree.host) << "parents come before their children";
    for (ItemId item : { tree.safeArea, tree.backdrop, tree.square, tree.panel })
        EXPECT_NE(std::find(changed.begin(), changed.end(), item), changed.end()) << engine.name(item);

    // A fixed item keeps its frame against the constraints that name it; freed again, it
    // follows them.
    engine.setFixedFrame(tree.square, { 1, 2, 3, 4 });
    engine.solve();
    expectFrame(engine.frame(tree.square), { 1, 2, 3, 4 });
    EXPECT_EQ(log.size(), 4u) << "each of the square's own constraints contradicts its frame";
    {
        SCOPED_TRACE("the panel still ends 20 points above the square");
        expectFrame(engine.frame(tree.panel), { 12, 50, 776, 2 - 20 - 50 });
    }

    engine.clearFixedFrame(tree.square);
    engine.solve();
    expectFrame(engine.frame(tree.square), { 300, 180, 200, 200 });
    for (ConstraintId id : tree.constraints)
        EXPECT_FALSE(engine.isBroken(id));
}

TEST_F(LayoutEngineTest, FollowsTheSafeAreaInsets)
{
    Tree tree(engine);
    engine.solve();
    engine.setGuideInsets(tree.safeArea, { 60, 0, 30, 0 });
    std::vector<ItemId> changed = engine.solve();
    expectFrame(engine.frame(tree.safeArea), { 0, 60, 400, 710 });
    expectFrame(engine.frame(tree.panel), { 12, 70, 376, 490 });
    std::vector<ItemId> expected { tree.safeArea, tree.panel };
    EXPECT_EQ(changed, expected);
}

TEST_F(LayoutEngineTest, RemovingAnItemTakesItsConstraintsAndItsSubtree)
{
    Tree tree(engine);
    std::vector<Centred> children;
    for (double dx : { -60.0, 0.0, 60.0 })
        children.push_back(addCentred(engine, tree.square, dx, -50));
    engine.solve();

    // One child goes: its constraints go with it, the others stay where they were.
    engine.removeItem(children[1].item);
    engine.solve();
    EXPECT_FALSE(engine.contains(children[1].item));
    EXPECT_FALSE(engine.contains(children[1].fill)) << "the subtree goes too";
    expectFrame(engine.frame(children[0].item), { 10, 20, 60, 60 });
    expectFrame(engine.frame(children[2].item), { 130, 20, 60, 60 });

    // A new child may reuse the slot; the old handle must not reach it.
    Centred replacement = addCentred(engine, tree.square, 0, 0);
    engine.solve();
    EXPECT_FALSE(engine.contains(children[1].item));
    expectFrame(engine.frame(replacement.item), { 70, 70, 60, 60 });
    engine.setFixedFrame(children[1].item, { 9, 9, 9, 9 });
    engine.removeItem(children[1].fill);
    engine.solve();
    EXPECT_TRUE(engine.contains(replacement.item));
    EXPECT_TRUE(engine.contains(replacement.fill));
    expectFrame(engine.frame(replacement.item), { 70, 70, 60, 60 });
    expectFrame(engine.frame(replacement.fill), { 0, 0, 60, 60 });

    // The square goes with its children. The panel's bottom was tied to the square, so its
    // height is no longer decided and keeps its last value.
    engine.removeItem(tree.square);
    EXPECT_TRUE(engine.needsSolve());
    engine.solve();
    EXPECT_TRUE(log.empty());
    for (std::size_t i : { 0u, 1u, 2u, 3u, 4u })
        EXPECT_FALSE(engine.isActive(tree.constraints[i])) << "constraint " << i;
    for (std::size_t i : { 5u, 6u, 7u, 8u, 9u, 10u, 11u })
        EXPECT_TRUE(engine.isActive(tree.constraints[i])) << "constraint " << i;
    EXPECT_FALSE(engine.contains(replacement.item));
    expectFrame(engine.frame(tree.panel), { 12, 50, 376, 510 });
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
    Tree tree(engine);
    std::vector<ItemId> first = engine.solve();
    EXPECT_EQ(first.size(), 5u) << "the host, its safe area, backdrop, square and panel all moved from zero";

    EXPECT_FALSE(engine.needsSolve());
    EXPECT_TRUE(engine.solve().empty());
    EXPECT_EQ(engine.lastSolveStatistics().groupsSolved, 0u);

    // The panel's leading constant touches only the panel's horizontal unknowns.
    engine.setConstant(tree.constraints[5], 20);
    std::vector<ItemId> changed = engine.solve();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], tree.panel);
    EXPECT_EQ(engine.lastSolveStatistics().groupsSolved, 1u);
    expectFrame(engine.frame(tree.panel), { 20, 50, 368, 510 });

    // Setting a constant to the value it has changes nothing at all.
    engine.setConstant(tree.constraints[5], 20);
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
    Tree tree(engine);
    Centred child = addCentred(engine, tree.square, 0, -50);
    engine.solve();
    ItemId elsewhere = engine.addItem(tree.host, "Elsewhere");
    engine.activate(std::vector<LayoutConstraint> {
        at(elsewhere, Attr::Leading).equalTo(at(tree.host, Attr::Leading), 5),
        at(elsewhere, Attr::Top).equalTo(at(tree.host, Attr::Top), 5),
        at(elsewhere, Attr::Width).equalToConstant(100),
        at(elsewhere, Attr::Height).equalToConstant(100),
    });

    EXPECT_FALSE(engine.setParent(tree.square, child.fill)) << "an item cannot move under its own subtree";
    EXPECT_FALSE(engine.setParent(tree.safeArea, ItemId {})) << "a guide needs a parent";

    // The child's size and its fill's edges stay; its centre was tied to the square and goes.
    ASSERT_TRUE(engine.setParent(child.item, elsewhere));
    engine.solve();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(engine.parent(child.item), elsewhere);
    {
        SCOPED_TRACE("its origin is no longer decided and stays");
        expectFrame(engine.frame(child.item), { 70, 20, 60, 60 });
    }
    expectFrame(engine.frame(child.fill), { 0, 0, 60, 60 });
    engine.activate(at(child.item, Attr::Leading).equalTo(at(elsewhere, Attr::Leading), 1));
    engine.activate(at(child.item, Attr::Top).equalTo(at(elsewhere, Attr::Top), 2));
    engine.solve();
    expectFrame(engine.frame(child.item), { 1, 2, 60, 60 });

    // Becoming a root drops every tie to the old tree.
    ASSERT_TRUE(engine.setParent(elsewhere, ItemId {}));
    engine.solve();
    EXPECT_FALSE(engine.parent(elsewhere).isValid());
    {
        SCOPED_TRACE("ties inside the moved subtree stay");
        expectFrame(engine.frame(child.item), { 1, 2, 60, 60 });
    }
}

}
