// The overlay's layout as a swipe makes it: the host with its blur, the router with five
// application cells (an image view each), the stack cell (a symbol and a counter in a stack),
// three buttons, and the preview card with its twenty constraints. A swipe rebuilds the
// router's cells and lays everything out again before the first frame is drawn.

#include <LayoutEngine.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace layout;
using Attr = LayoutAttribute;

LayoutAnchor at(ItemId item, LayoutAttribute attribute) { return { item, attribute }; }

struct Offset {
    double x;
    double y;
};

// The half turn added to the angle puts 0 degrees at the left end of the circle and 90 at its top,
// since y grows downwards. With a radius of 150, 0 gives (-150, 0), 90 gives (0, -150) and 180
// gives (150, 0), apart from rounding, so angles from 0 to 180 run over the upper half from left
// to right.
Offset offsetForAngle(double degrees, double radius)
{
    double t = (degrees + 180) * 3.141592653589793 / 180;
    return { radius * std::cos(t), radius * std::sin(t) };
}

// The centre is an offset from the router's own centre, not a point in the host. Two constraints
// fix the size and two the position, so the view needs no intrinsic size.
void placeInRouter(LayoutEngine& engine, ItemId router, ItemId view, Offset centre, double side)
{
    engine.activate(std::vector<LayoutConstraint> {
        at(view, Attr::Width).equalToConstant(side),
        at(view, Attr::Height).equalToConstant(side),
        at(view, Attr::CenterX).equalTo(at(router, Attr::CenterX), centre.x),
        at(view, Attr::CenterY).equalTo(at(router, Attr::CenterY), centre.y),
    });
}

void pinEdges(LayoutEngine& engine, ItemId view, ItemId to)
{
    engine.activate(std::vector<LayoutConstraint> {
        at(view, Attr::Leading).equalTo(at(to, Attr::Leading)),
        at(view, Attr::Trailing).equalTo(at(to, Attr::Trailing)),
        at(view, Attr::Top).equalTo(at(to, Attr::Top)),
        at(view, Attr::Bottom).equalTo(at(to, Attr::Bottom)),
    });
}

// Holds the ids the benchmarks need to take parts out and put them back, while the items and
// constraints themselves live in the engine. Build it once per engine, since the constructor adds
// a root.
class OverlayLayout {
public:
    explicit OverlayLayout(LayoutEngine& engine)
        : m_engine(engine)
    {
        // The empty handler discards the engine's messages, so that writing them does not enter
        // the timings.
        m_engine.setLogHandler([](const std::string&) {});
        host = m_engine.addRoot("Host");
        m_engine.setFixedFrame(host, { 0, 0, 390, 844 });
        ItemId safeArea = m_engine.addGuide(host, "SafeArea", { 47, 0, 34, 0 });
        ItemId blur = m_engine.addItem(host, "Blur");
        router = m_engine.addItem(host, "Router");
        ItemId card = m_engine.addItem(host, "Card");
        // The router's centre lies at (195, 784): its bottom is 844 + 90 = 934 and its height 300.
        // The card hangs between the safe area and the router, its bottom at 634 - 32 = 602, and
        // so depends on the router's position.
        m_engine.activate(std::vector<LayoutConstraint> {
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

        ItemId backdrop = m_engine.addItem(router, "Backdrop");
        pinEdges(m_engine, backdrop, router);
        addStackCell(0);
        // A radius of 75 is half that of the cells' circle. The middle button, at 90 degrees, is
        // centred 75 above the router's centre.
        double buttonAngles[] = { 30, 90, 150 };
        for (double angle : buttonAngles) {
            ItemId button = m_engine.addItem(router, "Button");
            placeInRouter(m_engine, router, button, offsetForAngle(angle, 75), 48);
        }
        addCells();
        buildCard(card);
    }

    void addCells()
    {
        // Steps of 30 degrees on a radius of 150 put neighbouring centres about 77.6 apart, which
        // leaves a gap between cells 60 wide.
        double angles[] = { 45, 75, 105, 135, 165 };
        for (double angle : angles) {
            ItemId cell = m_engine.addItem(router, "Cell");
            ItemId icon = m_engine.addItem(cell, "Icon");
            placeInRouter(m_engine, router, cell, offsetForAngle(angle, 150), 60);
            pinEdges(m_engine, icon, cell);
            cells.push_back(cell);
        }
    }

    // Only the cells' ids are passed to the engine, as those of the icons are not kept. The list
    // is emptied so that the next call does not pass ids already removed.
    void removeCells()
    {
        for (ItemId cell : cells)
            m_engine.removeItem(cell);
        cells.clear();
    }

    // Call it again only after the old stack cell has been removed, because the new id overwrites
    // the only one kept.
    void addStackCell(double angle)
    {
        stackCell = m_engine.addItem(router, "StackCell");
        Offset offset = offsetForAngle(angle, 150);
        // The x offset is negated, which mirrors the angle: 0 lands at the right end, (150, 0),
        // and 165 at about (-144.9, -38.8), where an application cell at 15 degrees would stand.
        placeInRouter(m_engine, router, stackCell, { -offset.x, offset.y }, 60);
        ItemId stack = m_engine.addItem(stackCell, "Stack");
        ItemId symbol = m_engine.addItem(stack, "Symbol");
        ItemId counter = m_engine.addItem(stack, "Counter");
        // The stack's height of 41 is the symbol's 24 plus the counter's constrained 17, not the
        // counter's intrinsic 16.5.
        m_engine.setIntrinsicSize(stack, 24, 41);
        m_engine.setIntrinsicSize(counter, 9, 16.5);
        m_engine.activate(std::vector<LayoutConstraint> {
            at(stack, Attr::CenterX).equalTo(at(stackCell, Attr::CenterX)),
            at(stack, Attr::CenterY).equalTo(at(stackCell, Attr::CenterY)),
            at(symbol, Attr::Width).equalToConstant(24),
            at(symbol, Attr::Height).equalToConstant(24),
            at(counter, Attr::Height).equalToConstant(17),
            at(symbol, Attr::Top).equalTo(at(stack, Attr::Top)),
            at(counter, Attr::Top).equalTo(at(symbol, Attr::Bottom)),
            at(symbol, Attr::CenterX).equalTo(at(stack, Attr::CenterX)),
            at(counter, Attr::CenterX).equalTo(at(stack, Attr::CenterX)),
        });
    }

    void buildCard(ItemId card)
    {
        ItemId row = m_engine.addItem(card, "Row");
        ItemId shadow = m_engine.addItem(card, "Shadow");
        ItemId snapshot = m_engine.addItem(card, "Snapshot");
        ItemId icon = m_engine.addItem(row, "AppIcon");
        ItemId name = m_engine.addItem(row, "Name");
        ItemId bundle = m_engine.addItem(row, "Bundle");
        m_engine.setIntrinsicSize(name, 210, 26);
        m_engine.setIntrinsicSize(bundle, 150, 19);
        // The row's width comes from its content: icon 45, gap 8 and bundle label 150 make 203.
        // Its leading edge then follows from the card's centre, 195 - 101.5 = 93.5, so position
        // and width have to be solved together. The name label does not widen the row. The
        // snapshot takes the height left above the row, and the shadow copies its edges.
        m_engine.activate(std::vector<LayoutConstraint> {
            at(row, Attr::Bottom).equalTo(at(card, Attr::Bottom), -16),
            at(row, Attr::CenterX).equalTo(at(card, Attr::CenterX)),
            at(row, Attr::Trailing).equalTo(at(bundle, Attr::Trailing)),
            at(icon, Attr::Width).equalToConstant(45),
            at(icon, Attr::Height).equalToConstant(45),
            at(icon, Attr::Bottom).equalTo(at(row, Attr::Bottom)),
            at(icon, Attr::Leading).equalTo(at(row, Attr::Leading)),
            at(icon, Attr::Top).equalTo(at(row, Attr::Top)),
            at(shadow, Attr::Leading).equalTo(at(snapshot, Attr::Leading)),
            at(shadow, Attr::Trailing).equalTo(at(snapshot, Attr::Trailing)),
            at(shadow, Attr::Top).equalTo(at(snapshot, Attr::Top)),
            at(shadow, Attr::Bottom).equalTo(at(snapshot, Attr::Bottom)),
            at(snapshot, Attr::Top).equalTo(at(card, Attr::Top), 16),
            at(snapshot, Attr::Leading).equalTo(at(card, Attr::Leading), 16),
            at(snapshot, Attr::Trailing).equalTo(at(card, Attr::Trailing), -16),
            at(snapshot, Attr::Bottom).equalTo(at(row, Attr::Top), -24),
            at(name, Attr::Top).equalTo(at(icon, Attr::Top)),
            at(name, Attr::Leading).equalTo(at(icon, Attr::Trailing), 8),
            at(bundle, Attr::Bottom).equalTo(at(icon, Attr::Bottom)),
            at(bundle, Attr::Leading).equalTo(at(icon, Attr::Trailing), 8),
        });
    }

    ItemId host;
    ItemId router;
    ItemId stackCell;
    // In the order of the angles in addCells, so index 0 is the cell at 45 degrees.
    std::vector<ItemId> cells;

private:
    // Not owned: the engine must outlive this object, which is why each benchmark declares it
    // first.
    LayoutEngine& m_engine;
};

// The figures are those of the latest solve alone, so call this after solve(). A later call
// overwrites the counters.
void reportShape(benchmark::State& state, const LayoutEngine& engine)
{
    const LayoutSolveStatistics& statistics = engine.lastSolveStatistics();
    state.counters["groups"] = static_cast<double>(statistics.groupsSolved);
    state.counters["rows"] = static_cast<double>(statistics.rowsSolved);
    state.counters["denseRows"] = static_cast<double>(statistics.denseRows);
}

// Building the whole overlay and laying it out for the first time.
void BM_LayOutOverlayFromScratch(benchmark::State& state)
{
    for (auto _ : state) {
        // A new engine for each iteration keeps earlier layouts from being reused. Building and
        // destroying both objects counts in the time, and the shape must be reported before the
        // engine goes.
        LayoutEngine engine;
        OverlayLayout overlay(engine);
        benchmark::DoNotOptimize(engine.solve());
        reportShape(state, engine);
    }
}
BENCHMARK(BM_LayOutOverlayFromScratch);

// A swipe: five cells (with their image views and constraints) removed, five added, solved.
void BM_RebuildCellsAndSolve(benchmark::State& state)
{
    LayoutEngine engine;
    OverlayLayout overlay(engine);
    // The first layout is done outside the timed loop, so every iteration starts from a solved
    // overlay.
    engine.solve();
    for (auto _ : state) {
        // Removal has to come first: addCells appends to the same list, so the other order would
        // remove the new cells too.
        overlay.removeCells();
        overlay.addCells();
        benchmark::DoNotOptimize(engine.solve());
    }
    reportShape(state, engine);
}
BENCHMARK(BM_RebuildCellsAndSolve);

// The same with the stack cell replaced too, as every population of the router does.
void BM_RebuildCellsAndStackCellAndSolve(benchmark::State& state)
{
    LayoutEngine engine;
    OverlayLayout overlay(engine);
    engine.solve();
    for (auto _ : state) {
        overlay.removeCells();
        // The id must be used before addStackCell replaces it.
        engine.removeItem(overlay.stackCell);
        overlay.addStackCell(165);
        overlay.addCells();
        benchmark::DoNotOptimize(engine.solve());
    }
    reportShape(state, engine);
}
BENCHMARK(BM_RebuildCellsAndStackCellAndSolve);

// What a hit test or a frame costs when nothing has changed since the last solve.
void BM_SolveWhenNothingChanged(benchmark::State& state)
{
    LayoutEngine engine;
    OverlayLayout overlay(engine);
    // Leaves the engine solved, so that no iteration of the loop has a change to work on.
    engine.solve();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.solve());
}
BENCHMARK(BM_SolveWhenNothingChanged);

// A router group that carries a broken constraint is searched in order each time it is solved.
void BM_ResolveGroupWithAConflict(benchmark::State& state)
{
    LayoutEngine engine;
    OverlayLayout overlay(engine);
    // Contradicts the width of 300 set by the constructor, so the two cannot both hold.
    engine.activate(at(overlay.router, Attr::Width).equalToConstant(280));
    // The cell's other constraints put its top about 13.9 below the router's: 150 - 106.1 - 30.
    // Neither 1 nor 2 agrees with that, so the conflict lasts through every iteration.
    ConstraintId nudge = engine.activate(at(overlay.cells[0], Attr::Top).equalTo(at(overlay.router, Attr::Top), 1));
    engine.solve();
    double constant = 1;
    for (auto _ : state) {
        // Switching between 1 and 2 makes each value differ from the one before, so every solve
        // follows a real change.
        constant = constant == 1 ? 2 : 1;
        engine.setConstant(nudge, constant);
        benchmark::DoNotOptimize(engine.solve());
    }
    reportShape(state, engine);
}
BENCHMARK(BM_ResolveGroupWithAConflict);

}
