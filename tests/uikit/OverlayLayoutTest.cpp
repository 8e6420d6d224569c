// The overlay laid out through real views, anchors and constraints, in a 390 by 844 host whose
// safe area starts 47 points down: the twelve constraints that place the blur, the router and
// the card; the router's backdrop, cells, stack cell and buttons on their circles; and the
// card's twenty-two constraints with real labels. Every expected frame is worked out by hand from
// the constraints (or taken from the reference tables of the radial geometry), never read back
// from the layout engine.

#include "UIKitTestSupport.h"

#include <cmath>

namespace {

using namespace uikit_test;

constexpr double pi = 3.141592653589793;

// The offset of an element at an angle on a circle round the router's centre: angle 0 straight
// left, 90 straight up, 180 straight right (the rule the router places its cells by).
CGPoint offsetAt(double angle, double radius)
{
    double t = (angle + 180) * pi / 180;
    return CGPointMake(radius * std::cos(t), radius * std::sin(t));
}

class OverlayLayout : public UIKitTest {
protected:
    void SetUp() override
    {
        UIKitTest::SetUp();
        window = makeWindow();
        // The host translates its autoresizing mask, as SpringBoard's pass-through view does.
        host = makeView(CGRectMake(0, 0, 390, 844));
        window->addSubview(host.get());
        blur = make<UIVisualEffectView>()->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleProminent).get());
        router = makeView();
        card = makeView();
        host->addSubview(blur.get());
        host->addSubview(router.get());
        host->addSubview(card.get());

        router->setTranslatesAutoresizingMaskIntoConstraints(false);
        card->setTranslatesAutoresizingMaskIntoConstraints(false);
        blur->setTranslatesAutoresizingMaskIntoConstraints(false);
        activate({
            router->bottomAnchor()->constraintEqualToAnchor(host->bottomAnchor(), 90).get(),
            router->centerXAnchor()->constraintEqualToAnchor(host->centerXAnchor()).get(),
            router->widthAnchor()->constraintEqualToConstant(300).get(),
            router->heightAnchor()->constraintEqualToConstant(300).get(),
            card->bottomAnchor()->constraintEqualToAnchor(router->topAnchor(), -32).get(),
            card->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor(), 16).get(),
            card->topAnchor()->constraintEqualToAnchor(host->safeAreaLayoutGuide()->topAnchor(), 16).get(),
            card->trailingAnchor()->constraintEqualToAnchor(host->trailingAnchor(), -16).get(),
            blur->topAnchor()->constraintEqualToAnchor(host->topAnchor()).get(),
            blur->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor()).get(),
            blur->trailingAnchor()->constraintEqualToAnchor(host->trailingAnchor()).get(),
            blur->bottomAnchor()->constraintEqualToAnchor(host->bottomAnchor()).get(),
        });
    }

    // A 60 (or 48) point square pinned by its centre to the router's centre plus the offset,
    // as the router places its cells and buttons; mirrored left to right for the stack cell.
    Ref<UIView> placeOnRouter(CGPoint offset, double side, bool mirrored = false)
    {
        Ref<UIView> view = makeView();
        router->addSubview(view.get());
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        activate({
            view->widthAnchor()->constraintEqualToConstant(side).get(),
            view->heightAnchor()->constraintEqualToConstant(side).get(),
            view->centerXAnchor()->constraintEqualToAnchor(router->centerXAnchor(), mirrored ? -offset.x : offset.x).get(),
            view->centerYAnchor()->constraintEqualToAnchor(router->centerYAnchor(), offset.y).get(),
        });
        return view;
    }

    Ref<UIWindow> window;
    Ref<UIView> host;
    Ref<UIVisualEffectView> blur;
    Ref<UIView> router;
    Ref<UIView> card;
};

TEST_F(OverlayLayout, TwelveConstraintsPlaceBlurRouterAndCard)
{
    // Router: 300 square, centred (x = (390 - 300) / 2 = 45), bottom 90 below the host's
    // (y = 844 + 90 - 300 = 634). Card: 16 in from each side (x 16, width 390 - 32 = 358),
    // from 47 + 16 = 63 down to the router's top less 32 (634 - 32 = 602, height 539).
    expectRect(router->frame(), CGRectMake(45, 634, 300, 300));
    expectRect(card->frame(), CGRectMake(16, 63, 358, 539));
    expectRect(blur->frame(), CGRectMake(0, 0, 390, 844));
    expectRect(host->safeAreaLayoutGuide()->layoutFrame(), CGRectMake(0, 47, 390, 844 - 47 - 34));
    // The router's centre, 60 above the host's bottom, in the window's space.
    expectPoint(router->convertPointToView(CGPointMake(150, 150), nullptr), CGPointMake(195, 784));
}

TEST_F(OverlayLayout, SafeAreaFollowsTheScreenSetting)
{
    UIScreen::configureMainScreen(CGSizeMake(390, 844), 3, UIEdgeInsetsMake(20, 0, 0, 0));
    // The card's top follows the guide: 20 + 16.
    expectRect(card->frame(), CGRectMake(16, 36, 358, 602 - 36));
}

TEST_F(OverlayLayout, BackdropPinnedToTheRouterFillsIt)
{
    Ref<UIVisualEffectView> backdrop
        = make<UIVisualEffectView>()->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleSystemUltraThinMaterial).get());
    router->addSubview(backdrop.get());
    backdrop->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate({
        backdrop->bottomAnchor()->constraintEqualToAnchor(router->bottomAnchor()).get(),
        backdrop->leadingAnchor()->constraintEqualToAnchor(router->leadingAnchor()).get(),
        backdrop->topAnchor()->constraintEqualToAnchor(router->topAnchor()).get(),
        backdrop->trailingAnchor()->constraintEqualToAnchor(router->trailingAnchor()).get(),
    });
    expectRect(backdrop->frame(), CGRectMake(0, 0, 300, 300));
    // Its content view follows its size.
    expectRect(backdrop->contentView()->frame(), CGRectMake(0, 0, 300, 300));
}

// Application cells for each count of records: the angles of the fixed table (or the even
// step for six or more), and the centre offsets of the reference table, to 0.01 points.
struct CellCase {
    const char* name;
    std::vector<double> angles;
    std::vector<CGPoint> offsets;
};

class OverlayCells : public OverlayLayout, public testing::WithParamInterface<CellCase> { };

TEST_P(OverlayCells, CellsStandAtTheTabulatedOffsets)
{
    const CellCase& c = GetParam();
    std::vector<Ref<UIView>> cells;
    for (double angle : c.angles)
        cells.push_back(placeOnRouter(offsetAt(angle, 150), 60));
    ASSERT_EQ(cells.size(), c.offsets.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(i));
        // The router's centre is (150, 150) in its own space; a cell's frame is 60 square
        // around its centre.
        CGPoint centre = CGPointMake(150 + c.offsets[i].x, 150 + c.offsets[i].y);
        expectRect(cells[i]->frame(), CGRectMake(centre.x - 30, centre.y - 30, 60, 60), 0.01);
        // And in the window: the router's origin is (45, 634).
        expectPoint(cells[i]->convertPointToView(CGPointMake(30, 30), nullptr), CGPointMake(45 + centre.x, 634 + centre.y), 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Records, OverlayCells,
    testing::Values(CellCase { "one", { 105 }, { { 38.82, -144.89 } } },
        CellCase { "two", { 90, 120 }, { { 0, -150 }, { 75.00, -129.90 } } },
        CellCase { "three", { 75, 105, 135 }, { { -38.82, -144.89 }, { 38.82, -144.89 }, { 106.07, -106.07 } } },
        CellCase { "four", { 60, 90, 120, 150 }, { { -75.00, -129.90 }, { 0, -150 }, { 75.00, -129.90 }, { 129.90, -75.00 } } },
        CellCase { "five", { 45, 75, 105, 135, 165 },
            { { -106.07, -106.07 }, { -38.82, -144.89 }, { 38.82, -144.89 }, { 106.07, -106.07 }, { 144.89, -38.82 } } },
        CellCase { "sixOrMore", { 36, 72, 108, 144, 180 },
            { { -121.35, -88.17 }, { -46.35, -142.66 }, { 46.35, -142.66 }, { 121.35, -88.17 }, { 150.00, 0 } } }),
    [](const testing::TestParamInfo<CellCase>& tested) { return std::string(tested.param.name); });

TEST_F(OverlayLayout, StackCellIsMirroredAndButtonsStandOnTheInnerCircle)
{
    struct StackCase {
        double angle;
        CGPoint offset;
    };
    // The stack angle for no list and for 0 to 5 cells, and where the mirrored cell lands.
    const StackCase stacks[] = {
        { 0, { 150.00, 0 } },
        { 90, { 0, -150 } },
        { 105, { -38.82, -144.89 } },
        { 120, { -75.00, -129.90 } },
        { 135, { -106.07, -106.07 } },
        { 150, { -129.90, -75.00 } },
        { 165, { -144.89, -38.82 } },
    };
    for (const StackCase& s : stacks) {
        SCOPED_TRACE("stack angle " + std::to_string(s.angle));
        Ref<UIView> stack = placeOnRouter(offsetAt(s.angle, 150), 60, true);
        expectRect(stack->frame(), CGRectMake(150 + s.offset.x - 30, 150 + s.offset.y - 30, 60, 60), 0.01);
        stack->removeFromSuperview();
    }

    // Previous application at 30, search at 90, close at 150 degrees, radius 75, 48 square.
    const CGPoint buttons[] = { { -64.95, -37.50 }, { 0, -75 }, { 64.95, -37.50 } };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("button " + std::to_string(i));
        Ref<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
        router->addSubview(button.get());
        CGPoint offset = offsetAt(60.0 * i + 30, 75);
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        activate({
            button->widthAnchor()->constraintEqualToConstant(48).get(),
            button->heightAnchor()->constraintEqualToConstant(48).get(),
            button->centerXAnchor()->constraintEqualToAnchor(router->centerXAnchor(), offset.x).get(),
            button->centerYAnchor()->constraintEqualToAnchor(router->centerYAnchor(), offset.y).get(),
        });
        expectRect(button->frame(), CGRectMake(150 + buttons[i].x - 24, 150 + buttons[i].y - 24, 48, 48), 0.01);
    }
}

TEST_F(OverlayLayout, RemovedCellsTakeTheirConstraintsAndNewOnesStandInTheirPlaces)
{
    // Four cells, then the router is told of two records: the four leave and two are made.
    std::vector<Ref<UIView>> cells;
    for (double angle : { 60.0, 90.0, 120.0, 150.0 })
        cells.push_back(placeOnRouter(offsetAt(angle, 150), 60));
    // The router holds its own two size constants and the two centre constraints of each cell;
    // each cell holds its own size constants.
    EXPECT_EQ(router->constraints()->count(), 2u + 4 * 2);
    for (const Ref<UIView>& cell : cells)
        cell->removeFromSuperview();
    EXPECT_EQ(router->constraints()->count(), 2u) << "the cells' centre constraints left with them";
    for (const Ref<UIView>& cell : cells)
        EXPECT_EQ(cell->constraints()->count(), 2u) << "a removed view keeps its own size constraints";

    Ref<UIView> first = placeOnRouter(offsetAt(90, 150), 60);
    Ref<UIView> second = placeOnRouter(offsetAt(120, 150), 60);
    expectRect(first->frame(), CGRectMake(150 - 30, 0 - 30, 60, 60), 0.01);
    expectRect(second->frame(), CGRectMake(150 + 75.00 - 30, 150 - 129.90 - 30, 60, 60), 0.01);
}

// The preview card's twenty-two constraints, with real labels and image views inside the card
// that the twelve constraints placed (358 by 539). The row's width is a constant that the card
// works out from its content: icon, gap and the wider label, at most the card less its margins.
TEST_F(OverlayLayout, CardRowIsCentredOnIconGapAndTheWiderLabel)
{
    Ref<UIView> bottom = makeView();
    Ref<UIView> shadow = makeView();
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
    // A name longer than the bundle identifier, which sets the row's width.
    name->setText(NS("A Rather Long Application Name"));
    bundle->setText(NS("com.example.app"));
    for (UIView* view : { bottom.get(), shadow.get(), static_cast<UIView*>(snapshot.get()), static_cast<UIView*>(icon.get()),
             static_cast<UIView*>(name.get()), static_cast<UIView*>(bundle.get()) })
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The labels' natural sizes, measured by the text measurer itself.
    CGSize nameSize = quartz::measureText("A Rather Long Application Name", { .pointSize = 22 });
    CGSize bundleSize = quartz::measureText("com.example.app", { .pointSize = 16 });
    ASSERT_GT(nameSize.width, bundleSize.width);
    double rowWidth = 45 + 8 + nameSize.width;
    Ref<NSLayoutConstraint> width = bottom->widthAnchor()->constraintEqualToConstant(rowWidth);
    activate({
        bottom->bottomAnchor()->constraintEqualToAnchor(card->bottomAnchor(), -16).get(),
        bottom->centerXAnchor()->constraintEqualToAnchor(card->centerXAnchor()).get(),
        width.get(),
        icon->widthAnchor()->constraintEqualToConstant(45).get(),
        icon->heightAnchor()->constraintEqualToConstant(45).get(),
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
        bundle->leadingAnchor()->constraintEqualToAnchor(icon->trailingAnchor(), 8).get(),
        name->trailingAnchor()->constraintEqualToAnchor(bottom->trailingAnchor()).get(),
        bundle->trailingAnchor()->constraintEqualToAnchor(bottom->trailingAnchor()).get(),
    });

    // The snapshot (and the plate exactly behind it) spans 16 to 358 - 16 across and 16 down to
    // 539 - 85 = 454; the row is 45 high with its bottom 16 above the card's (478 to 523), as wide
    // as icon, gap and name, centred in the card; both labels run to the row's right edge.
    expectRect(snapshot->frame(), CGRectMake(16, 16, 326, 438));
    expectRect(shadow->frame(), CGRectMake(16, 16, 326, 438));
    expectRect(bottom->frame(), CGRectMake((358 - rowWidth) / 2, 478, rowWidth, 45));
    expectRect(icon->frame(), CGRectMake(0, 0, 45, 45));
    expectRect(name->frame(), CGRectMake(53, 0, nameSize.width, nameSize.height));
    expectRect(bundle->frame(), CGRectMake(53, 45 - bundleSize.height, nameSize.width, bundleSize.height));

    // An identifier wider than the card less its margins: the row is bounded at 358 - 32 and
    // stays centred, the icon inside the card, and the labels share what is left of the row.
    bundle->setText(NS("com.example.enterprise.productivity.documentviewer"));
    width->setConstant(358 - 32);
    expectRect(bottom->frame(), CGRectMake(16, 478, 326, 45));
    expectRect(icon->frame(), CGRectMake(0, 0, 45, 45));
    expectRect(bundle->frame(), CGRectMake(53, 45 - bundleSize.height, 326 - 53, bundleSize.height));
}

}
