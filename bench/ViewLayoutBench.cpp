// The overlay laid out through real views, anchors and constraints, as a swipe lays it out: the
// host in its window with the background blur, the router (its rounded backdrop, five
// application cells with an icon view each, the stack cell with its symbol and counter in a
// stack view, three buttons) and the preview card with its six subviews and twenty
// constraints. Each showing rebuilds the router's cells and the stack cell, then reads the
// frames that the hit test and the first drawn frame need.

#include <foundation/Foundation.h>
#include <uikit/UIKit.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Works in degrees measured from the left end of a horizontal line and rising over the top,
// because y grows downwards: 0 is left, 90 straight up, 180 right. The result is relative to the
// circle's centre, so callers pass it on as a constraint constant, not as a point in the host.
CGPoint offsetAt(double angle, double radius)
{
    // The half turn puts angle 0 on the left. For angle 30 and radius 75, t is 210 degrees, which
    // gives about (-65, -37.5): left of the centre and above it.
    double t = (angle + 180) * 3.141592653589793 / 180;
    return CGPointMake(radius * std::cos(t), radius * std::sin(t));
}

// The pointers are borrowed from temporary Refs in the caller's argument list. Those live until
// the whole call expression ends, so every constraint is still alive while the array takes its own
// strong references.
void activate(std::initializer_list<Object*> constraints)
{
    NSLayoutConstraint::activateConstraints(NSArray::arrayWithObjects(constraints).get());
}

// Fixes a square view by four constraints, two for size and two for position. `centre` is an
// offset from the router's centre, so (0, 0) would be the middle of the router.
void place(UIView* router, UIView* view, CGPoint centre, double side)
{
    // Comes before the constraints, since a constraint between two views needs them to share an
    // ancestor when it is activated.
    router->addSubview(view);
    // Otherwise the view's own frame would be turned into constraints that compete with the four
    // below.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate({ view->widthAnchor()->constraintEqualToConstant(side).get(), view->heightAnchor()->constraintEqualToConstant(side).get(),
        view->centerXAnchor()->constraintEqualToAnchor(router->centerXAnchor(), centre.x).get(),
        view->centerYAnchor()->constraintEqualToAnchor(router->centerYAnchor(), centre.y).get() });
}

// Expects `view` to be inside the hierarchy of `to` already, and leaves the layout flag of `to`
// alone, as that view is positioned by whoever placed it.
void pin(UIView* view, UIView* to)
{
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate({ view->bottomAnchor()->constraintEqualToAnchor(to->bottomAnchor()).get(),
        view->leadingAnchor()->constraintEqualToAnchor(to->leadingAnchor()).get(),
        view->topAnchor()->constraintEqualToAnchor(to->topAnchor()).get(),
        view->trailingAnchor()->constraintEqualToAnchor(to->trailingAnchor()).get() });
}

// An application cell: an icon view filling a 60-point disc.
Ref<UIView> makeCell()
{
    // The cell has no size or position yet; both come from `place`, and the icon follows through
    // its four edges.
    Ref<UIView> cell = make<UIView>()->init();
    Ref<UIImageView> icon = make<UIImageView>()->init();
    cell->addSubview(icon.get());
    pin(icon.get(), cell.get());
    return cell;
}

// The stack cell: a symbol over a counter in a vertical, centred stack.
Ref<UIView> makeStackCell()
{
    Ref<UIView> cell = make<UIView>()->init();
    Ref<UIStackView> stack = make<UIStackView>()->init();
    Ref<UIImageView> icon = make<UIImageView>()->init();
    icon->setImage(UIImage::systemImageNamed(NS("square.stack.3d.down.right")).get());
    Ref<UILabel> counter = make<UILabel>()->init();
    counter->setFont(UIFont::systemFontOfSize(14, UIFontWeightSemibold).get());
    counter->setText(NS("6"));
    cell->addSubview(stack.get());
    stack->setAxis(UILayoutConstraintAxisVertical);
    stack->setAlignment(UIStackViewAlignmentCenter);
    // The stack gets no size of its own: it is centred in the cell and takes its extent from its
    // contents. The fixed heights of 24 and 17 make it 41 points high with no spacing, leaving 9.5
    // points above and below in a 60-point cell.
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    stack->addArrangedSubview(icon.get());
    stack->addArrangedSubview(counter.get());
    activate({ stack->centerXAnchor()->constraintEqualToAnchor(cell->centerXAnchor()).get(),
        stack->centerYAnchor()->constraintEqualToAnchor(cell->centerYAnchor()).get(),
        icon->widthAnchor()->constraintEqualToConstant(24).get(), icon->heightAnchor()->constraintEqualToConstant(24).get(),
        counter->heightAnchor()->constraintEqualToConstant(17).get() });
    return cell;
}

class Overlay {
public:
    Overlay()
    {
        window = make<UIWindow>()->init();
        // The one view here with an explicit frame. It keeps its autoresizing translation, so this
        // frame is the fixed base from which the constraints below are resolved.
        host = make<UIView>()->initWithFrame(CGRectMake(0, 0, 390, 844));
        window->addSubview(host.get());
        Ref<UIVisualEffectView> blur
            = make<UIVisualEffectView>()->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleProminent).get());
        router = make<UIView>()->init();
        card = make<UIView>()->init();
        // Subviews are drawn in the order added, so the blur lies behind the router and the card.
        // The host's reference also keeps the blur alive once the local Ref is gone.
        host->addSubview(blur.get());
        host->addSubview(router.get());
        host->addSubview(card.get());
        router->setTranslatesAutoresizingMaskIntoConstraints(false);
        card->setTranslatesAutoresizingMaskIntoConstraints(false);
        blur->setTranslatesAutoresizingMaskIntoConstraints(false);
        // In the 844-point host the router's bottom is at 934, so it spans 634 to 934 with its
        // centre at (195, 784), partly below the screen. The card hangs on the router's top: its
        // bottom is at 634 - 32 = 602, and its width is 390 - 16 - 16 = 358.
        activate({ router->bottomAnchor()->constraintEqualToAnchor(host->bottomAnchor(), 90).get(),
            router->centerXAnchor()->constraintEqualToAnchor(host->centerXAnchor()).get(),
            router->widthAnchor()->constraintEqualToConstant(300).get(), router->heightAnchor()->constraintEqualToConstant(300).get(),
            card->bottomAnchor()->constraintEqualToAnchor(router->topAnchor(), -32).get(),
            card->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor(), 16).get(),
            card->topAnchor()->constraintEqualToAnchor(host->safeAreaLayoutGuide()->topAnchor(), 16).get(),
            card->trailingAnchor()->constraintEqualToAnchor(host->trailingAnchor(), -16).get(),
            blur->topAnchor()->constraintEqualToAnchor(host->topAnchor()).get(),
            blur->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor()).get(),
            blur->trailingAnchor()->constraintEqualToAnchor(host->trailingAnchor()).get(),
            blur->bottomAnchor()->constraintEqualToAnchor(host->bottomAnchor()).get() });

        Ref<UIVisualEffectView> backdrop
            = make<UIVisualEffectView>()->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleSystemUltraThinMaterial).get());
        // Added before the buttons and cells so that it stays behind them.
        router->addSubview(backdrop.get());
        pin(backdrop.get(), router.get());
        for (int i = 0; i < 3; ++i) {
            Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
            button->setImage(UIImage::systemImageNamed(NS("xmark")).get(), UIControlStateNormal);
            // With both alignments set to fill, the image takes the whole area the insets leave,
            // 48 - 10 - 10 = 28 points a side, instead of its natural size.
            button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentFill);
            button->setContentVerticalAlignment(UIControlContentVerticalAlignmentFill);
            button->setImageEdgeInsets(UIEdgeInsetsMake(10, 10, 10, 10));
            // The angles are 30, 90 and 150, so the middle button stands straight above the centre
            // and the other two mirror each other.
            place(router.get(), button.get(), offsetAt(60.0 * i + 30, 75), 48);
        }
        buildCard();
        // Must follow `buildCard`, because it reads the card's frame. It also leaves every new
        // overlay with cells in place, so a later showing always has old ones to replace.
        showing();
    }

    // Runs once per overlay; `showing` leaves the card's contents alone. The local Refs may end
    // with the method because the views are held by their superviews.
    void buildCard()
    {
        Ref<UIView> bottom = make<UIView>()->init();
        Ref<UIView> shadow = make<UIView>()->init();
        Ref<UIImageView> snapshot = make<UIImageView>()->init();
        Ref<UIImageView> icon = make<UIImageView>()->init();
        Ref<UILabel> name = make<UILabel>()->init();
        Ref<UILabel> bundle = make<UILabel>()->init();
        card->addSubview(bottom.get());
        card->addSubview(shadow.get());
        card->addSubview(snapshot.get());
        bottom->addSubview(icon.get());
        bottom->addSubview(name.get());
        bottom->addSubview(bundle.get());
        name->setFont(UIFont::systemFontOfSize(22).get());
        bundle->setFont(UIFont::systemFontOfSize(16).get());
        name->setText(NS("Mail"));
        bundle->setText(NS("com.apple.mobilemail"));
        // The casts give the braced list a single element type, without which the loop could not
        // deduce one.
        for (UIView* view : { bottom.get(), shadow.get(), static_cast<UIView*>(snapshot.get()), static_cast<UIView*>(icon.get()),
                 static_cast<UIView*>(name.get()), static_cast<UIView*>(bundle.get()) })
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The bottom strip has no explicit size. The icon's edges make it 45 points high, and its
        // width is 45 + 8 + the bundle label's text width, centred in the card. The snapshot takes
        // the height left above it: with the card's bottom at 602, the strip spans 541 to 586 and
        // the snapshot ends at 517. The shadow copies the snapshot's edges.
        activate({ bottom->bottomAnchor()->constraintEqualToAnchor(card->bottomAnchor(), -16).get(),
            bottom->centerXAnchor()->constraintEqualToAnchor(card->centerXAnchor()).get(),
            bottom->trailingAnchor()->constraintEqualToAnchor(bundle->trailingAnchor()).get(),
            icon->widthAnchor()->constraintEqualToConstant(45).get(), icon->heightAnchor()->constraintEqualToConstant(45).get(),
            icon->bottomAnchor()->constraintEqualToAnchor(bottom->bottomAnchor()).get(),
            icon->leadingAnchor()->constraintEqualToAnchor(bottom->leadingAnchor()).get(),
            icon->topAnchor()->constraintEqualToAnchor(bottom->topAnchor()).get(),
            shadow->leadingAnchor()->constraintEqualToAnchor(snapshot->leadingAnchor()).get(),
            shadow->trailingAnchor()->constraintEqualToAnchor(snapshot->trailingAnchor()).get(),
            shadow->topAnchor()->constraintEqualToAnchor(snapshot->topAnchor()).get(),
            shadow->bottomAnchor()->constraintEqualToAnchor(snapshot->bottomAnchor()).get(),
            snapshot->topAnchor()->constraintEqualToAnchor(card->topAnchor(), 16).get(),
            snapshot->leadingAnchor()->constraintEqualToAnchor(card->leadingAnchor(), 16).get(),
            snapshot->trailingAnchor()->constraintEqualToAnchor(card->trailingAnchor(), -16).get(),
            snapshot->bottomAnchor()->constraintEqualToAnchor(bottom->topAnchor(), -24).get(),
            name->topAnchor()->constraintEqualToAnchor(icon->topAnchor()).get(),
            name->leadingAnchor()->constraintEqualToAnchor(icon->trailingAnchor(), 8).get(),
            bundle->bottomAnchor()->constraintEqualToAnchor(icon->bottomAnchor()).get(),
            bundle->leadingAnchor()->constraintEqualToAnchor(icon->trailingAnchor(), 8).get() });
    }

    // A showing with five records: the five cells are made again (as after a change of count)
    // and a new stack cell replaces the old one; then the frames are read.
    void showing()
    {
        // The router holds the cells too, so clearing the vector alone would leave the old ones on
        // screen with no way to reach them.
        for (const Ref<UIView>& cell : cells)
            cell->removeFromSuperview();
        cells.clear();
        for (int i = 0; i < 5; ++i) {
            Ref<UIView> cell = makeCell();
            // The angles run 45, 75, 105, 135, 165. A radius of 150 is half the router's width, so
            // the centres lie on the circle that touches its edges and the cells reach beyond it.
            place(router.get(), cell.get(), offsetAt(45.0 + 30 * i, 150), 60);
            cells.push_back(cell);
        }
        // Empty on the first call, which comes from the constructor.
        if (stackCell)
            stackCell->removeFromSuperview();
        stackCell = makeStackCell();
        CGPoint offset = offsetAt(165, 150);
        // Mirroring x turns 165 degrees into 15, about (-145, -39). The stack cell thus stands one
        // 30-degree step before the first application cell, and the six are symmetric about the
        // middle.
        place(router.get(), stackCell.get(), CGPointMake(-offset.x, offset.y), 60);
        // Read only after every cell is in place, so that the layout measured is that of the
        // finished router and not of a half-built one.
        for (const Ref<UIView>& cell : cells)
            benchmark::DoNotOptimize(cell->frame());
        benchmark::DoNotOptimize(stackCell->frame());
        benchmark::DoNotOptimize(card->frame());
    }

    Ref<UIWindow> window;
    Ref<UIView> host;
    Ref<UIView> router;
    Ref<UIView> card;
    // After a showing, five cells in order of rising angle, from left to right.
    std::vector<Ref<UIView>> cells;
    Ref<UIView> stackCell;
};

// Building the whole overlay and laying it out the first time.
void BM_BuildOverlay(benchmark::State& state)
{
    // The overlay is destroyed at the end of each pass, so the time covers tearing the views down
    // as well as building them.
    for (auto _ : state) {
        Overlay overlay;
        benchmark::DoNotOptimize(overlay.card->frame());
    }
}
BENCHMARK(BM_BuildOverlay)->Unit(benchmark::kMicrosecond);

// A showing: cells and stack cell rebuilt, everything laid out again.
void BM_ShowingRebuildsCells(benchmark::State& state)
{
    Overlay overlay;
    for (auto _ : state)
        overlay.showing();
}
BENCHMARK(BM_ShowingRebuildsCells)->Unit(benchmark::kMicrosecond);

// A gesture update: nothing changed, so reading a frame only checks that layout is current.
void BM_FrameReadWithNothingChanged(benchmark::State& state)
{
    // The constructor has already read these frames, so layout is settled before timing starts.
    // One iteration is five reads, not one.
    Overlay overlay;
    for (auto _ : state) {
        for (const Ref<UIView>& cell : overlay.cells)
            benchmark::DoNotOptimize(cell->frame());
    }
}
BENCHMARK(BM_FrameReadWithNothingChanged)->Unit(benchmark::kNanosecond);

}
