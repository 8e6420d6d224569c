// Views placed through anchors in a small tree of their own: a 390 by 844 host in the window
// (the default test screen, whose safe area starts 47 points down), with a backdrop pinned to
// its four edges, a 200-point square centred across and hanging 40 points past the host's
// bottom, and a panel from 10 under the safe area down to 20 above the square, 12 in from
// each side. Inside them: views centred on the square's centre at offsets, a backdrop pinned
// inside the square, and a row of an icon and two labels measured by the text measurer. Every
// expected frame is worked out by hand from the constraints, never read back from the engine.

#include "UIKitTestSupport.h"

namespace {

using namespace uikit_test;

class AnchorLayout : public UIKitTest {
protected:
    void SetUp() override
    {
        UIKitTest::SetUp();
        window = makeWindow();
        // The host keeps the frame it is given, as a view that translates its mask does.
        host = makeView(CGRectMake(0, 0, 390, 844));
        window->addSubview(host);
        backdrop = make<UIVisualEffectView>()->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleRegular));
        square = makeView();
        panel = makeView();
        for (UIView* view : { static_cast<UIView*>(backdrop.get()), square.get(), panel.get() }) {
            host->addSubview(view);
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
        }
        activate({
            backdrop->topAnchor()->constraintEqualToAnchor(host->topAnchor()).get(),
            backdrop->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor()).get(),
            backdrop->trailingAnchor()->constraintEqualToAnchor(host->trailingAnchor()).get(),
            backdrop->bottomAnchor()->constraintEqualToAnchor(host->bottomAnchor()).get(),
            square->widthAnchor()->constraintEqualToConstant(200).get(),
            square->heightAnchor()->constraintEqualToConstant(200).get(),
            square->centerXAnchor()->constraintEqualToAnchor(host->centerXAnchor()).get(),
            square->bottomAnchor()->constraintEqualToAnchor(host->bottomAnchor(), 40).get(),
            panel->topAnchor()->constraintEqualToAnchor(host->safeAreaLayoutGuide()->topAnchor(), 10).get(),
            panel->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor(), 12).get(),
            panel->trailingAnchor()->constraintEqualToAnchor(host->trailingAnchor(), -12).get(),
            panel->bottomAnchor()->constraintEqualToAnchor(square->topAnchor(), -20).get(),
        });
    }

    // A square view of the side, in the square, its centre at the offset from the square's.
    template<typename View = UIView> Ref<View> centredOnSquare(Ref<View> view, CGPoint offset, double side)
    {
        square->addSubview(view);
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        activate({
            view->widthAnchor()->constraintEqualToConstant(side).get(),
            view->heightAnchor()->constraintEqualToConstant(side).get(),
            view->centerXAnchor()->constraintEqualToAnchor(square->centerXAnchor(), offset.x).get(),
            view->centerYAnchor()->constraintEqualToAnchor(square->centerYAnchor(), offset.y).get(),
        });
        return view;
    }
    Ref<UIView> centredOnSquare(CGPoint offset, double side) { return centredOnSquare(makeView(), offset, side); }

    Ref<UIWindow> window;
    Ref<UIView> host;
    Ref<UIVisualEffectView> backdrop;
    Ref<UIView> square;
    Ref<UIView> panel;
};

TEST_F(AnchorLayout, PinnedCentredAndSizedViewsTakeTheirFrames)
{
    // Square: x = (390 - 200) / 2 = 95, bottom 844 + 40, so top 684. Panel: 12 to 378 across,
    // from 47 + 10 = 57 down to 684 - 20 = 664. Backdrop: the whole host.
    expectRect(square->frame(), CGRectMake(95, 684, 200, 200));
    expectRect(panel->frame(), CGRectMake(12, 57, 366, 607));
    expectRect(backdrop->frame(), CGRectMake(0, 0, 390, 844));
    expectRect(host->frame(), CGRectMake(0, 0, 390, 844));
    expectRect(host->safeAreaLayoutGuide()->layoutFrame(), CGRectMake(0, 47, 390, 844 - 47 - 34));
    // The square's centre, 60 above the host's bottom, in the window's space.
    expectPoint(square->convertPointToView(CGPointMake(100, 100), nullptr), CGPointMake(195, 784));

    // Constraints between views are held by their nearest common ancestor, the host; the
    // square holds its own two size constants.
    EXPECT_EQ(host->constraints()->count(), 10u);
    EXPECT_EQ(square->constraints()->count(), 2u);
    EXPECT_EQ(panel->constraints()->count(), 0u);
}

TEST_F(AnchorLayout, TheSafeAreaGuideFollowsTheScreenSetting)
{
    UIScreen::configureMainScreen(CGSizeMake(390, 844), 3, UIEdgeInsetsMake(20, 0, 0, 0));
    expectRect(host->safeAreaLayoutGuide()->layoutFrame(), CGRectMake(0, 20, 390, 824));
    // The panel's top follows the guide, 20 + 10; its bottom stays on the square's top less 20.
    expectRect(panel->frame(), CGRectMake(12, 30, 366, 664 - 30));
    expectRect(square->frame(), CGRectMake(95, 684, 200, 200));
}

TEST_F(AnchorLayout, ABackdropPinnedInsideARoundViewFillsIt)
{
    square->layer()->setCornerRadius(100);
    square->setClipsToBounds(true);
    Ref<UIVisualEffectView> inner
        = make<UIVisualEffectView>()->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleSystemUltraThinMaterial));
    square->addSubview(inner);
    inner->setTranslatesAutoresizingMaskIntoConstraints(false);
    activate({
        inner->bottomAnchor()->constraintEqualToAnchor(square->bottomAnchor()).get(),
        inner->leadingAnchor()->constraintEqualToAnchor(square->leadingAnchor()).get(),
        inner->topAnchor()->constraintEqualToAnchor(square->topAnchor()).get(),
        inner->trailingAnchor()->constraintEqualToAnchor(square->trailingAnchor()).get(),
    });
    expectRect(inner->frame(), CGRectMake(0, 0, 200, 200));
    // Its content view follows its size, and both stand where the square stands in the window.
    expectRect(inner->contentView()->frame(), CGRectMake(0, 0, 200, 200));
    expectRect(inner->convertRectToView(inner->bounds(), nullptr), CGRectMake(95, 684, 200, 200));
}

// Views centred on the square's centre (100, 100 in its own space, 195, 784 in the window) at
// offsets either way, fractional ones among them, and one standing half past the square's
// edge; a control is placed like any other view. All stand in the square together.
TEST_F(AnchorLayout, ViewsCentredOnAnotherViewsCentreStandAtTheirOffsets)
{
    struct Case {
        const char* name;
        CGPoint offset;
        double side;
        bool button;
        CGRect expected; // in the square
        CGPoint centreInWindow;
    };
    const Case cases[] = {
        { "on the centre", { 0, 0 }, 40, false, { { 80, 80 }, { 40, 40 } }, { 195, 784 } },
        { "straight above", { 0, -80 }, 40, false, { { 80, 0 }, { 40, 40 } }, { 195, 704 } },
        { "left and below", { -60, 30 }, 40, false, { { 20, 110 }, { 40, 40 } }, { 135, 814 } },
        { "its mirror", { 60, 30 }, 40, false, { { 140, 110 }, { 40, 40 } }, { 255, 814 } },
        { "fractional", { 33.25, -12.5 }, 30, false, { { 118.25, 72.5 }, { 30, 30 } }, { 228.25, 771.5 } },
        { "half past the edge", { 100, 0 }, 40, false, { { 180, 80 }, { 40, 40 } }, { 295, 784 } },
        { "a button", { -40, -40 }, 48, true, { { 36, 36 }, { 48, 48 } }, { 155, 744 } },
    };
    std::vector<Ref<UIView>> views;
    for (const Case& c : cases) {
        if (c.button)
            views.push_back(centredOnSquare<UIButton>(UIButton::buttonWithType(UIButtonTypeCustom), c.offset, c.side));
        else
            views.push_back(centredOnSquare(c.offset, c.side));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        expectRect(views[i]->frame(), cases[i].expected);
        double half = cases[i].side / 2;
        expectPoint(views[i]->convertPointToView(CGPointMake(half, half), nullptr), cases[i].centreInWindow);
    }
}

TEST_F(AnchorLayout, RemovedViewsTakeTheConstraintsTheirParentHeldAndNewOnesStandInTheirPlaces)
{
    std::vector<Ref<UIView>> children;
    for (CGPoint offset : { CGPoint { -60, 0 }, CGPoint { -20, 0 }, CGPoint { 20, 0 }, CGPoint { 60, 0 } })
        children.push_back(centredOnSquare(offset, 40));
    // The square holds its own two size constants and the two centre constraints of each
    // child; each child holds its own size constants.
    EXPECT_EQ(square->constraints()->count(), 2u + 4 * 2);
    for (const Ref<UIView>& child : children)
        child->removeFromSuperview();
    EXPECT_EQ(square->constraints()->count(), 2u) << "the children's centre constraints left with them";
    for (const Ref<UIView>& child : children)
        EXPECT_EQ(child->constraints()->count(), 2u) << "a removed view keeps its own size constraints";

    Ref<UIView> first = centredOnSquare({ 0, -80 }, 40);
    Ref<UIView> second = centredOnSquare({ -60, 30 }, 40);
    expectRect(first->frame(), CGRectMake(80, 0, 40, 40));
    expectRect(second->frame(), CGRectMake(20, 110, 40, 40));
    EXPECT_EQ(square->constraints()->count(), 2u + 2 * 2);
}

// A row at the top of the panel (366 by 607): a 40-point icon, and right of it a title on its
// top and a detail line on its bottom, both running to the row's trailing edge; under the row
// a picture filling the rest of the panel less margins of 12, with a frame view pinned to its
// four edges. The row's width is a constant that the caller works out from the labels' natural
// sizes, as measured by the text measurer itself, and changes later.
TEST_F(AnchorLayout, LabelsInARowTakeTheirMeasuredHeightsAndTheRowsWidth)
{
    Ref<UIView> row = makeView();
    Ref<UIImageView> icon = make<UIImageView>()->init();
    Ref<UILabel> title = make<UILabel>()->init();
    Ref<UILabel> detail = make<UILabel>()->init();
    Ref<UIImageView> picture = make<UIImageView>()->init();
    Ref<UIView> frame = makeView();
    panel->addSubview(row);
    panel->addSubview(picture);
    panel->addSubview(frame);
    row->addSubview(icon);
    row->addSubview(title);
    row->addSubview(detail);
    title->setFont(UIFont::systemFontOfSize(20));
    detail->setFont(UIFont::systemFontOfSize(14));
    title->setText(NS("A Title Wider Than Its Detail"));
    detail->setText(NS("detail"));
    for (UIView* view : { row.get(), static_cast<UIView*>(icon.get()), static_cast<UIView*>(title.get()),
             static_cast<UIView*>(detail.get()), static_cast<UIView*>(picture.get()), frame.get() })
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    CGSize titleSize = quartz::measureText("A Title Wider Than Its Detail", { .pointSize = 20 });
    CGSize detailSize = quartz::measureText("detail", { .pointSize = 14 });
    ASSERT_GT(titleSize.width, detailSize.width);
    double rowWidth = 40 + 8 + titleSize.width;
    ASSERT_LT(rowWidth, 366 - 24);
    Ref<NSLayoutConstraint> width = row->widthAnchor()->constraintEqualToConstant(rowWidth);
    activate({
        row->topAnchor()->constraintEqualToAnchor(panel->topAnchor(), 12).get(),
        row->centerXAnchor()->constraintEqualToAnchor(panel->centerXAnchor()).get(),
        width.get(),
        icon->widthAnchor()->constraintEqualToConstant(40).get(),
        icon->heightAnchor()->constraintEqualToConstant(40).get(),
        icon->leadingAnchor()->constraintEqualToAnchor(row->leadingAnchor()).get(),
        icon->topAnchor()->constraintEqualToAnchor(row->topAnchor()).get(),
        icon->bottomAnchor()->constraintEqualToAnchor(row->bottomAnchor()).get(),
        title->topAnchor()->constraintEqualToAnchor(icon->topAnchor()).get(),
        title->leadingAnchor()->constraintEqualToAnchor(icon->trailingAnchor(), 8).get(),
        title->trailingAnchor()->constraintEqualToAnchor(row->trailingAnchor()).get(),
        detail->bottomAnchor()->constraintEqualToAnchor(icon->bottomAnchor()).get(),
        detail->leadingAnchor()->constraintEqualToAnchor(icon->trailingAnchor(), 8).get(),
        detail->trailingAnchor()->constraintEqualToAnchor(row->trailingAnchor()).get(),
        picture->topAnchor()->constraintEqualToAnchor(row->bottomAnchor(), 12).get(),
        picture->leadingAnchor()->constraintEqualToAnchor(panel->leadingAnchor(), 12).get(),
        picture->trailingAnchor()->constraintEqualToAnchor(panel->trailingAnchor(), -12).get(),
        picture->bottomAnchor()->constraintEqualToAnchor(panel->bottomAnchor(), -12).get(),
        frame->leadingAnchor()->constraintEqualToAnchor(picture->leadingAnchor()).get(),
        frame->trailingAnchor()->constraintEqualToAnchor(picture->trailingAnchor()).get(),
        frame->topAnchor()->constraintEqualToAnchor(picture->topAnchor()).get(),
        frame->bottomAnchor()->constraintEqualToAnchor(picture->bottomAnchor()).get(),
    });

    // The row is 40 high (the icon's height) from 12 down, centred; both labels keep their
    // natural heights and take the row's width less icon and gap. The picture (and its frame)
    // spans 12 to 366 - 12 across and 12 + 40 + 12 = 64 down to 607 - 12 = 595.
    expectRect(row->frame(), CGRectMake((366 - rowWidth) / 2, 12, rowWidth, 40));
    expectRect(icon->frame(), CGRectMake(0, 0, 40, 40));
    expectRect(title->frame(), CGRectMake(48, 0, titleSize.width, titleSize.height));
    expectRect(detail->frame(), CGRectMake(48, 40 - detailSize.height, titleSize.width, detailSize.height));
    expectRect(picture->frame(), CGRectMake(12, 64, 342, 531));
    expectRect(frame->frame(), CGRectMake(12, 64, 342, 531));

    // A new constant for the width, the panel's less its margins: the row stays centred and
    // the labels share what is left of it.
    detail->setText(NS("a detail line far too long to stand in one row of this panel"));
    width->setConstant(366 - 24);
    expectRect(row->frame(), CGRectMake(12, 12, 342, 40));
    expectRect(icon->frame(), CGRectMake(0, 0, 40, 40));
    expectRect(title->frame(), CGRectMake(48, 0, 342 - 48, titleSize.height));
    expectRect(detail->frame(), CGRectMake(48, 40 - detailSize.height, 342 - 48, detailSize.height));
}

}
