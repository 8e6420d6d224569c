// Layout of the switcher's overlay made of the extension's own views, as a showing lays it out:
// the background blur, the router (which builds its backdrop, stack cell and three buttons
// itself) and the preview card (its views and their constraints), in a host of the
// screen's size in a window. The host ties them to itself with constraints that live in the
// loaded module; here they stand at the frames those constraints give on the default screen
// (the extension's OverlayHostTest checks those frames in the real host), so what is timed is
// the layout of the extension's views themselves. The records are the made-up applications'
// that the pictures tool draws, with their icons and snapshots.
//
//     BuildOverlay                  the three views made, the router filled with five records,
//                                   the card with one, everything laid out the first time
//     ShowingRefillsTheRouter       a showing with as many records as the last one: the cells
//                                   are kept and refilled, a new stack cell replaces the old
//                                   one, and the frames the hit test and the first drawn frame
//                                   need are read
//     ShowingRebuildsTheCells       the same when the number of records changes (four, then
//                                   five): the cells are made again
//     FrameReadWithNothingChanged   a gesture update: nothing changed, so reading the cells'
//                                   frames only checks that layout is current

#include <foundation/Foundation.h>
#include <quartz/Image.h>
#include <uikit/UIKit.h>

#include <UI/ApplicationLayoutContainer/NimbrelApplicationLayoutContainer.h>
#include <UI/Registration.h>
#include <UI/Router/RouterView.h>

#include <PictureScene.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The router and the card where the host's constraints put them on a 390 by 844 screen whose
// safe area starts 47 points down.
constexpr CGRect hostFrame { { 0, 0 }, { 390, 844 } };
constexpr CGRect routerFrame { { 45, 634 }, { 300, 300 } };
constexpr CGRect cardFrame { { 16, 63 }, { 358, 539 } };

using pictures::makeRecord;
using pictures::makeRecords;

// The records SpringBoard's side makes before a showing, made once: four, five, and the one the
// card shows.
struct Records {
    Ref<NSArray> four = makeRecords(4);
    Ref<NSArray> five = makeRecords(5);
    Ref<NimbrelApplicationLayoutStruct> front = makeRecord(5);
};

const Records& records()
{
    // Kept for the life of the program.
    static const Records* made = new Records;
    return *made;
}

class Overlay {
public:
    Overlay()
    {
        window = make<UIWindow>()->init();
        host = make<UIView>()->initWithFrame(hostFrame);
        window->addSubview(host);
        Ref<UIVisualEffectView> blur
            = make<UIVisualEffectView>()->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleProminent));
        router = make<RouterView>()->initWithBlurEffect(
            UIBlurEffect::effectWithStyle(UIBlurEffectStyleSystemUltraThinMaterial).get(), nullptr);
        card = make<NimbrelApplicationLayoutContainer>()->initWithLayoutStruct(records().front.get());
        blur->setFrame(hostFrame);
        router->setFrame(routerFrame);
        card->setFrame(cardFrame);
        host->addSubview(blur);
        host->addSubview(router);
        host->addSubview(card);
        showing(records().five.get());
    }

    // A showing: the router is given the records (the one in front flagged), then the frames
    // are read.
    void showing(NSArray* list)
    {
        router->updateCellsWithNewApplications(list, true);
        for (const Ref<Object>& cell : *router->reusableRouterCells())
            benchmark::DoNotOptimize(objectCast<UIView>(cell.get())->frame());
        benchmark::DoNotOptimize(router->staticRouterStackCell()->frame());
        benchmark::DoNotOptimize(card->bottomViewContainer()->frame());
    }

    Ref<UIWindow> window;
    Ref<UIView> host;
    Ref<RouterView> router;
    Ref<NimbrelApplicationLayoutContainer> card;
};

// What comes before anything is timed: the extension's classes registered, as its load entry
// does, and the records made. The router writes a line to the system log at each population;
// the line is still made, but not written to the terminal.
void prepare()
{
    nimbrel_registerUIClasses();
    records();
    ns::setSystemLogObserver([](std::string_view line) { benchmark::DoNotOptimize(line.size()); });
}

void BM_BuildOverlay(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        Overlay overlay;
        benchmark::DoNotOptimize(overlay.card->frame());
    }
}
BENCHMARK(BM_BuildOverlay)->Unit(benchmark::kMicrosecond);

void BM_ShowingRefillsTheRouter(benchmark::State& state)
{
    prepare();
    Overlay overlay;
    for (auto _ : state)
        overlay.showing(records().five.get());
}
BENCHMARK(BM_ShowingRefillsTheRouter)->Unit(benchmark::kMicrosecond);

void BM_ShowingRebuildsTheCells(benchmark::State& state)
{
    prepare();
    Overlay overlay;
    bool useFour = true;
    for (auto _ : state) {
        overlay.showing(useFour ? records().four.get() : records().five.get());
        useFour = !useFour;
    }
}
BENCHMARK(BM_ShowingRebuildsTheCells)->Unit(benchmark::kMicrosecond);

void BM_FrameReadWithNothingChanged(benchmark::State& state)
{
    prepare();
    Overlay overlay;
    std::vector<UIView*> cells;
    for (const Ref<Object>& cell : *overlay.router->reusableRouterCells())
        cells.push_back(objectCast<UIView>(cell.get()));
    for (auto _ : state) {
        for (UIView* cell : cells)
            benchmark::DoNotOptimize(cell->frame());
    }
}
BENCHMARK(BM_FrameReadWithNothingChanged)->Unit(benchmark::kNanosecond);

}
