// The layout engine on a tree of the size and shape a screen of controls has, built from the
// engine's items and constraints alone: a host of a phone's size with a full-size backdrop, a
// round dial near its foot with five tiles (each with a view pinned inside) and three knobs
// placed by their centres around its middle, a badge (a glyph over a counter, measured) among
// the tiles, and a panel above the dial with a picture and a measured row of three items. The
// cases rebuild the tiles, as a screen that refills its controls does, and solve again.

#include <LayoutEngine.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace layout;
using Attr = LayoutAttribute;

LayoutAnchor at(ItemId item, LayoutAttribute attribute) { return { item, attribute }; }

// Distance from the dial's middle, in the units of the frames. A negative y lies above the middle,
// since y grows downwards here.
struct Offset {
    double x;
    double y;
};

// The half turn added to the angle puts 0 degrees at the left end of the circle, 90 at its top and
// 180 at its right end. With radius 140, 45 degrees gives cos and sin of 225, so about (-99, -99),
// up and to the left.
Offset offsetForAngle(double degrees, double radius)
{
    double t = (degrees + 180) * 3.141592653589793 / 180;
    return { radius * std::cos(t), radius * std::sin(t) };
}

// Size and centre together settle both axes, so the view needs no other constraint. The centre is
// tied to the dial's centre, not to its corner, and so the offset holds whatever the dial's size.
void placeOnDial(LayoutEngine& engine, ItemId dial, ItemId view, Offset centre, double side)
{
    engine.activate(std::vector<LayoutConstraint> {
        at(view, Attr::Width).equalToConstant(side),
        at(view, Attr::Height).equalToConstant(side),
        at(view, Attr::CenterX).equalTo(at(dial, Attr::CenterX), centre.x),
        at(view, Attr::CenterY).equalTo(at(dial, Attr::CenterY), centre.y),
    });
}

// Gives the view no size of its own: it takes the frame of the other item, so the content of a
// 56-point tile comes out 56 by 56.
void pinEdges(LayoutEngine& engine, ItemId view, ItemId to)
{
    engine.activate(std::vector<LayoutConstraint> {
        at(view, Attr::Leading).equalTo(at(to, Attr::Leading)),
        at(view, Attr::Trailing).equalTo(at(to, Attr::Trailing)),
        at(view, Attr::Top).equalTo(at(to, Attr::Top)),
        at(view, Attr::Bottom).equalTo(at(to, Attr::Bottom)),
    });
}

// Builds the tree in the given engine and keeps the ids that the cases need to replace parts of
// it. It holds the engine by reference, so the engine must outlive the scene. The constructor
// leaves the tree unsolved; each case calls solve itself.
class DialScene {
public:
    explicit DialScene(LayoutEngine& engine)
        : m_engine(engine)
    {
        // Messages from the engine are dropped, so that a case with conflicting constraints does
        // not spend its time printing them.
        m_engine.setLogHandler([](const std::string&) {});
        host = m_engine.addRoot("Host");
        m_engine.setFixedFrame(host, { 0, 0, 390, 844 });
        ItemId safeArea = m_engine.addGuide(host, "SafeArea", { 47, 0, 34, 0 });
        ItemId backdrop = m_engine.addItem(host, "Backdrop");
        dial = m_engine.addItem(host, "Dial");
        ItemId panel = m_engine.addItem(host, "Panel");
        // In the 390 by 844 host the dial's bottom is at 844 - 80 = 764 and its top at 484, with
        // its middle at (195, 624). The panel ends 24 above that, at 460, and is 390 - 40 = 350
        // wide.
        m_engine.activate(std::vector<LayoutConstraint> {
            at(dial, Attr::Bottom).equalTo(at(host, Attr::Bottom), -80),
            at(dial, Attr::CenterX).equalTo(at(host, Attr::CenterX)),
            at(dial, Attr::Width).equalToConstant(280),
            at(dial, Attr::Height).equalToConstant(280),
            at(panel, Attr::Bottom).equalTo(at(dial, Attr::Top), -24),
            at(panel, Attr::Leading).equalTo(at(host, Attr::Leading), 20),
            at(panel, Attr::Top).equalTo(at(safeArea, Attr::Top), 16),
            at(panel, Attr::Trailing).equalTo(at(host, Attr::Trailing), -20),
            at(backdrop, Attr::Top).equalTo(at(host, Attr::Top)),
            at(backdrop, Attr::Leading).equalTo(at(host, Attr::Leading)),
            at(backdrop, Attr::Trailing).equalTo(at(host, Attr::Trailing)),
            at(backdrop, Attr::Bottom).equalTo(at(host, Attr::Bottom)),
        });

        ItemId face = m_engine.addItem(dial, "Face");
        pinEdges(m_engine, face, dial);
        // The badge and the knobs hang on the dial, so its id must be set before any of them is
        // added.
        addBadge(0);
        // At radius 70 these come to about (-61, -35), (0, -70) and (61, -35), an arc inside the
        // one the tiles stand on.
        double knobAngles[] = { 30, 90, 150 };
        for (double angle : knobAngles) {
            ItemId knob = m_engine.addItem(dial, "Knob");
            placeOnDial(m_engine, dial, knob, offsetForAngle(angle, 70), 44);
        }
        addTiles();
        buildPanel(panel);
    }

    // Appends to the list without looking at what it holds, so a refill calls removeTiles first;
    // otherwise a second set of five would stand on the same places.
    void addTiles()
    {
        double angles[] = { 45, 75, 105, 135, 165 };
        for (double angle : angles) {
            ItemId tile = m_engine.addItem(dial, "Tile");
            ItemId content = m_engine.addItem(tile, "TileContent");
            placeOnDial(m_engine, dial, tile, offsetForAngle(angle, 140), 56);
            pinEdges(m_engine, content, tile);
            tiles.push_back(tile);
        }
    }

    // Only the tile is named, as its content is its child. The list is emptied too, or the next
    // call would hand the engine ids it has already removed.
    void removeTiles()
    {
        for (ItemId tile : tiles)
            m_engine.removeItem(tile);
        tiles.clear();
    }

    // Overwrites the kept id, so an earlier badge has to be removed before the call.
    void addBadge(double angle)
    {
        badge = m_engine.addItem(dial, "Badge");
        Offset offset = offsetForAngle(angle, 140);
        // The x is mirrored, so the angle runs from the right end here: 0 gives (140, 0), and 165
        // gives about (-135, -36), left of the first tile.
        placeOnDial(m_engine, dial, badge, { -offset.x, offset.y }, 56);
        ItemId content = m_engine.addItem(badge, "BadgeContent");
        ItemId glyph = m_engine.addItem(content, "Glyph");
        ItemId counter = m_engine.addItem(content, "Counter");
        // The content's height is the sum of what it stacks, the glyph's 24 and the counter's 17.
        m_engine.setIntrinsicSize(content, 24, 41);
        m_engine.setIntrinsicSize(counter, 9, 16.5);
        m_engine.activate(std::vector<LayoutConstraint> {
            at(content, Attr::CenterX).equalTo(at(badge, Attr::CenterX)),
            at(content, Attr::CenterY).equalTo(at(badge, Attr::CenterY)),
            at(glyph, Attr::Width).equalToConstant(24),
            at(glyph, Attr::Height).equalToConstant(24),
            at(counter, Attr::Height).equalToConstant(17),
            at(glyph, Attr::Top).equalTo(at(content, Attr::Top)),
            at(counter, Attr::Top).equalTo(at(glyph, Attr::Bottom)),
            at(glyph, Attr::CenterX).equalTo(at(content, Attr::CenterX)),
            at(counter, Attr::CenterX).equalTo(at(content, Attr::CenterX)),
        });
    }

    // The layout runs from the bottom up: the row stands on the panel's foot and the picture fills
    // what is left above it.
    void buildPanel(ItemId panel)
    {
        ItemId row = m_engine.addItem(panel, "Row");
        ItemId frame = m_engine.addItem(panel, "Frame");
        ItemId picture = m_engine.addItem(panel, "Picture");
        ItemId icon = m_engine.addItem(row, "RowIcon");
        ItemId title = m_engine.addItem(row, "Title");
        ItemId subtitle = m_engine.addItem(row, "Subtitle");
        m_engine.setIntrinsicSize(title, 210, 26);
        m_engine.setIntrinsicSize(subtitle, 150, 19);
        // The icon sets the row's height, 45, and the subtitle its width: 45 + 8 + 150 = 203. The
        // title, 210 wide from the same start, reaches 60 past the row's end. With the panel's
        // bottom at 460 the row spans 399 to 444, and the picture ends at 375.
        m_engine.activate(std::vector<LayoutConstraint> {
            at(row, Attr::Bottom).equalTo(at(panel, Attr::Bottom), -16),
            at(row, Attr::CenterX).equalTo(at(panel, Attr::CenterX)),
            at(row, Attr::Trailing).equalTo(at(subtitle, Attr::Trailing)),
            at(icon, Attr::Width).equalToConstant(45),
            at(icon, Attr::Height).equalToConstant(45),
            at(icon, Attr::Bottom).equalTo(at(row, Attr::Bottom)),
            at(icon, Attr::Leading).equalTo(at(row, Attr::Leading)),
            at(icon, Attr::Top).equalTo(at(row, Attr::Top)),
            at(frame, Attr::Leading).equalTo(at(picture, Attr::Leading)),
            at(frame, Attr::Trailing).equalTo(at(picture, Attr::Trailing)),
            at(frame, Attr::Top).equalTo(at(picture, Attr::Top)),
            at(frame, Attr::Bottom).equalTo(at(picture, Attr::Bottom)),
            at(picture, Attr::Top).equalTo(at(panel, Attr::Top), 16),
            at(picture, Attr::Leading).equalTo(at(panel, Attr::Leading), 16),
            at(picture, Attr::Trailing).equalTo(at(panel, Attr::Trailing), -16),
            at(picture, Attr::Bottom).equalTo(at(row, Attr::Top), -24),
            at(title, Attr::Top).equalTo(at(icon, Attr::Top)),
            at(title, Attr::Leading).equalTo(at(icon, Attr::Trailing), 8),
            at(subtitle, Attr::Bottom).equalTo(at(icon, Attr::Bottom)),
            at(subtitle, Attr::Leading).equalTo(at(icon, Attr::Trailing), 8),
        });
    }

    ItemId host;
    ItemId dial;
    ItemId badge;
    std::vector<ItemId> tiles;

private:
    LayoutEngine& m_engine;
};

// The figures describe the last solve alone, not a sum over the iterations, and a later call
// replaces them.
void reportShape(benchmark::State& state, const LayoutEngine& engine)
{
    const LayoutSolveStatistics& statistics = engine.lastSolveStatistics();
    state.counters["groups"] = static_cast<double>(statistics.groupsSolved);
    state.counters["rows"] = static_cast<double>(statistics.rowsSolved);
    state.counters["denseRows"] = static_cast<double>(statistics.denseRows);
}

// Building the whole tree and laying it out for the first time.
void BM_LayOutFromScratch(benchmark::State& state)
{
    for (auto _ : state) {
        LayoutEngine engine;
        DialScene scene(engine);
        benchmark::DoNotOptimize(engine.solve());
        // Called inside the loop because the engine is gone when the pass ends.
        reportShape(state, engine);
    }
}
BENCHMARK(BM_LayOutFromScratch);

// Five tiles (with the views inside them and their constraints) removed, five added, solved.
void BM_RebuildTilesAndSolve(benchmark::State& state)
{
    LayoutEngine engine;
    DialScene scene(engine);
    // Solved once before the loop, so that the first pass also starts from a laid-out tree.
    engine.solve();
    for (auto _ : state) {
        scene.removeTiles();
        scene.addTiles();
        benchmark::DoNotOptimize(engine.solve());
    }
    reportShape(state, engine);
}
BENCHMARK(BM_RebuildTilesAndSolve);

// The same with the badge replaced too.
void BM_RebuildTilesAndBadgeAndSolve(benchmark::State& state)
{
    LayoutEngine engine;
    DialScene scene(engine);
    engine.solve();
    for (auto _ : state) {
        scene.removeTiles();
        // Must come before addBadge, which replaces the id; the old badge could not be reached
        // afterwards and the tree would grow with each pass.
        engine.removeItem(scene.badge);
        scene.addBadge(165);
        scene.addTiles();
        benchmark::DoNotOptimize(engine.solve());
    }
    reportShape(state, engine);
}
BENCHMARK(BM_RebuildTilesAndBadgeAndSolve);

// What reading frames costs when nothing has changed since the last solve.
void BM_SolveWhenNothingChanged(benchmark::State& state)
{
    LayoutEngine engine;
    DialScene scene(engine);
    // Without this the first timed pass would do the whole layout.
    engine.solve();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.solve());
}
BENCHMARK(BM_SolveWhenNothingChanged);

// A dial group that carries a broken constraint is searched in order each time it is solved.
void BM_ResolveGroupWithAConflict(benchmark::State& state)
{
    LayoutEngine engine;
    DialScene scene(engine);
    // The dial is already held at a width of 280, so the two widths cannot both be met.
    engine.activate(at(scene.dial, Attr::Width).equalToConstant(260));
    // This one cannot be met either: the first tile's centre is about 41 below the dial's top,
    // which puts its own top at about 13, not at 1 or 2.
    ConstraintId nudge = engine.activate(at(scene.tiles[0], Attr::Top).equalTo(at(scene.dial, Attr::Top), 1));
    engine.solve();
    double constant = 1;
    for (auto _ : state) {
        // Alternates 2, 1, 2 and so on, so that each pass really changes the constraint and the
        // group has to be solved again.
        constant = constant == 1 ? 2 : 1;
        engine.setConstant(nudge, constant);
        benchmark::DoNotOptimize(engine.solve());
    }
    reportShape(state, engine);
}
BENCHMARK(BM_ResolveGroupWithAConflict);

}
