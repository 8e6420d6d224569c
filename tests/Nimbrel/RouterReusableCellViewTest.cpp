/*
 * Checks the round cell that the router shows in two styles: a stack cell with a symbol over a
 * counter, and an application cell whose icon comes from a layout record. The fixture builds a
 * cell, hosts it in the test window and hands it over ready to be selected, refilled or measured.
 * Tests compare two sides of its state: the values set on views and layers, which change at once,
 * and the presentation values, which follow as the clock is advanced. Selecting adds a ring layer
 * and starts the animations; unselecting removes the ring and runs them back.
 */
#include "NimbrelTestSupport.h"

#include <quartz/CALayer.h>
#include <quartz/CGPath.h>
#include <uikit/NSLayoutConstraint.h>
#include <uikit/UIStackView.h>

#include <UI/Router/Cell/RouterReusableCellView.h>

#include <vector>

using namespace nimbrel::test;

namespace {

// Both stackCell() and applicationCell() end in place(), so a test gets a cell with a known size
// of 60 by 60 and can state positions and radii as plain numbers.
class RouterReusableCellViewTest : public NimbrelTest {
protected:
    // A cell placed as the router places it: 60 by 60 points inside a host view.
    Ref<RouterReusableCellView> place(Ref<RouterReusableCellView> cell)
    {
        Ref<UIView> host = make<UIView>();
        host->initWithFrame(CGRectMake(0, 0, 200, 200));
        m_window->addSubview(host);
        // The cell must be inside the host before the constraints are activated: the two centre
        // constraints join the cell to the host, and UIKit refuses to activate a constraint
        // between views that share no ancestor.
        host->addSubview(cell);
        // Left on, the autoresizing mask would add constraints that hold the cell to its old
        // frame, and these would conflict with the size and the centring set below.
        cell->setTranslatesAutoresizingMaskIntoConstraints(false);
        NSLayoutConstraint::activateConstraints(
            NSArray::arrayWithObjects({
                                          cell->widthAnchor()->constraintEqualToConstant(60).get(),
                                          cell->heightAnchor()->constraintEqualToConstant(60).get(),
                                          cell->centerXAnchor()->constraintEqualToAnchor(host->centerXAnchor()).get(),
                                          cell->centerYAnchor()->constraintEqualToAnchor(host->centerYAnchor()).get(),
                                      })
                .get());
        m_hosts.push_back(host);
        return cell;
    }

    Ref<RouterReusableCellView> stackCell()
    {
        Ref<RouterReusableCellView> cell = make<RouterReusableCellView>();
        cell->initStaticCellWithColor(UIColor::systemGrayColor());
        return place(cell);
    }

    // A null record leaves the cell as init() made it, with no icon view and no layout struct.
    // Otherwise the record is filled in before the cell is placed, so the fill runs while the cell
    // has no host yet.
    Ref<RouterReusableCellView> applicationCell(NimbrelApplicationLayoutStruct* record)
    {
        Ref<RouterReusableCellView> cell = make<RouterReusableCellView>();
        cell->init();
        if (record)
            cell->updateWithLayoutStruct(record, UIColor::clearColor());
        return place(cell);
    }

    // Counts the shape layers directly under the cell's layer instead of asking borderLayer(), so
    // a ring left behind after the property changed still shows in the number. A match adds 1,
    // another layer 0.
    static std::size_t ringsOf(RouterReusableCellView* cell)
    {
        std::size_t rings = 0;
        for (const Ref<CALayer>& layer : cell->layer()->sublayers())
            rings += layer->isKindOfClass(CAShapeLayer::staticClass());
        return rings;
    }

    // Reads the presentation layer, which holds the value drawn at the current moment of an
    // animation. The view's own transform() gives the final value as soon as the animation starts.
    static CGAffineTransform drawnTransform(UIView* view) { return view->layer()->presentation().transform; }
    static double drawnOpacity(UIView* view) { return view->layer()->presentation().opacity; }

    // Hosts made by place(), one per placed cell, referenced until the fixture is destroyed.
    std::vector<Ref<UIView>> m_hosts;
};

TEST_F(RouterReusableCellViewTest, NewStackCell)
{
    Ref<RouterReusableCellView> cell = stackCell();
    EXPECT_TRUE(cell->isStackStyle());
    EXPECT_EQ(cell->layoutStruct(), nullptr);
    EXPECT_EQ(cell->applicationsCounter(), 0u);
    ASSERT_NE(cell->applicationsCounterLabel(), nullptr);
    EXPECT_EQ(text(cell->applicationsCounterLabel()->text()), "0");
    EXPECT_EQ(cell->applicationsCounterLabel()->font()->pointSize(), 14);
    EXPECT_EQ(cell->applicationsCounterLabel()->font()->weight(), UIFontWeightSemibold);
    // Half of the 60-point side, which turns the square cell into a circle.
    EXPECT_EQ(cell->layer()->cornerRadius(), 30);
    ASSERT_NE(cell->iconImageView(), nullptr);
    EXPECT_EQ(cell->iconImageView()->image()->symbolName(), "square.stack.3d.down.right");
    EXPECT_EQ(cell->iconImageView()->contentMode(), UIViewContentModeScaleAspectFit);
    EXPECT_TRUE(cell->backgroundColor()->isEqual(UIColor::systemGray2Color()->colorWithAlphaComponent(0.8).get()));
    ASSERT_NE(cell->staticCellImpactGenerator(), nullptr);
    EXPECT_EQ(cell->staticCellImpactGenerator()->style(), UIImpactFeedbackStyleMedium);
    EXPECT_EQ(cell->staticCellImpactGenerator()->prepareCount(), 1u);
    EXPECT_EQ(cell->borderLayer(), nullptr);

    // The symbol (24 by 24) over the counter (17 high), centred in the cell as one column.
    CGRect icon = cell->iconImageView()->convertRectToView(cell->iconImageView()->bounds(), cell.get());
    CGRect label = cell->applicationsCounterLabel()->convertRectToView(cell->applicationsCounterLabel()->bounds(), cell.get());
    EXPECT_EQ(icon.size, CGSizeMake(24, 24));
    EXPECT_EQ(label.size.height, 17);
    EXPECT_NEAR(CGRectGetMidX(icon), 30, 1e-9);
    // The column is 24 + 17 = 41 points high, so it starts at 30 - 20.5 = 9.5. The icon ends at
    // 33.5, where the label begins, and the label ends at 50.5.
    EXPECT_NEAR(CGRectGetMinY(icon), 30 - (24 + 17) / 2.0, 1e-9);
    EXPECT_NEAR(CGRectGetMinY(label), CGRectGetMaxY(icon), 1e-9);
}

TEST_F(RouterReusableCellViewTest, CounterUpdates)
{
    Ref<RouterReusableCellView> stack = stackCell();
    stack->updateStaticCounterWithValue(12);
    EXPECT_EQ(stack->applicationsCounter(), 12u);
    EXPECT_EQ(text(stack->applicationsCounterLabel()->text()), "12");

    Ref<RouterReusableCellView> app = applicationCell(makeRecord("com.example.a").get());
    // An application cell has no counter label to write to, so the value is dropped and the
    // counter stays 0 instead of becoming 12.
    msgSend<void>(app.get(), NIM_SEL("updateStaticCounterWithValue:"), 12ul);
    EXPECT_EQ(app->applicationsCounter(), 0u);
    EXPECT_EQ(app->applicationsCounterLabel(), nullptr);
}

TEST_F(RouterReusableCellViewTest, SelectingTheStackCellTwiceGivesOneRingOneTapOneAnimation)
{
    Ref<RouterReusableCellView> cell = stackCell();
    // Forgets what was recorded while the cell was built, so the tap counted below belongs to the
    // two selections.
    clearObservations();
    msgSend<void>(cell.get(), NIM_SEL("setSelected"));
    CAShapeLayer* ring = cell->borderLayer();
    // Read between the two selections: the equality below then shows that the second one added no
    // animation, and the last check that the first added exactly one.
    std::size_t animations = cell->iconImageView()->layer()->animations().size();
    msgSend<void>(cell.get(), NIM_SEL("setSelected"));

    EXPECT_EQ(cell->borderLayer(), ring);
    EXPECT_EQ(ringsOf(cell.get()), 1u);
    EXPECT_EQ(impactCount(UIImpactFeedbackStyleMedium), 1u);
    EXPECT_EQ(cell->iconImageView()->layer()->animations().size(), animations);
    EXPECT_EQ(animations, 1u);
}

TEST_F(RouterReusableCellViewTest, StackCellSelectionMovesTheSymbolAndFadesTheCounter)
{
    Ref<RouterReusableCellView> cell = stackCell();
    UIImageView* icon = cell->iconImageView();
    UILabel* counter = cell->applicationsCounterLabel();
    cell->setSelected();
    // The ring is there at once; the move and the fade take 0.1 seconds.
    EXPECT_NE(cell->borderLayer(), nullptr);
    // The view's own values hold the end state before any time has passed, so the progress of the
    // move has to be read from the drawn values.
    EXPECT_EQ(icon->transform(), CGAffineTransformMakeTranslation(0, 8));
    EXPECT_EQ(counter->alpha(), 0);
    advance(0.05);
    EXPECT_GT(drawnTransform(icon).ty, 0);
    EXPECT_LT(drawnTransform(icon).ty, 8);
    // Brings the time to 0.05 + 0.051 = 0.101 seconds, just past the end of the animation.
    // Stopping at exactly 0.1 would leave the result to floating-point rounding.
    advance(0.051);
    EXPECT_EQ(drawnTransform(icon), CGAffineTransformMakeTranslation(0, 8));
    EXPECT_EQ(drawnOpacity(counter), 0);

    cell->setUnselected();
    // The ring is gone before the clock moves, while the symbol and the counter need their 0.1
    // seconds to return.
    EXPECT_EQ(cell->borderLayer(), nullptr);
    EXPECT_EQ(ringsOf(cell.get()), 0u);
    advance(0.101);
    EXPECT_EQ(drawnTransform(icon), CGAffineTransformIdentity);
    EXPECT_EQ(drawnOpacity(counter), 1);
}

TEST_F(RouterReusableCellViewTest, ApplicationCellSelectionShrinksTheIconWithoutATap)
{
    Ref<NimbrelApplicationLayoutStruct> record = makeRecord("com.example.a");
    Ref<RouterReusableCellView> cell = applicationCell(record.get());
    clearObservations();
    cell->setSelected();
    advance(0.101);
    // The 60-point icon is drawn 51 points wide, which leaves 4.5 points on each side and keeps it
    // clear of the 2.5-point ring.
    EXPECT_EQ(drawnTransform(cell->iconImageView()), CGAffineTransformMakeScale(0.85, 0.85));
    EXPECT_NE(cell->borderLayer(), nullptr);
    EXPECT_TRUE(m_haptics.empty());
}

TEST_F(RouterReusableCellViewTest, UnselectingAnUnselectedCellChangesNothing)
{
    Ref<RouterReusableCellView> cell = stackCell();
    cell->setUnselected();
    EXPECT_EQ(cell->borderLayer(), nullptr);
    // Empty animation lists show that no return was started towards values the views already hold.
    EXPECT_TRUE(cell->iconImageView()->layer()->animations().empty());
    EXPECT_TRUE(cell->applicationsCounterLabel()->layer()->animations().empty());
}

TEST_F(RouterReusableCellViewTest, TheRingSitsOnTheCellsEdge)
{
    Ref<RouterReusableCellView> cell = applicationCell(makeRecord("com.example.a").get());
    cell->setSelected();
    CAShapeLayer* ring = cell->borderLayer();
    ASSERT_NE(ring, nullptr);
    // The last sublayer, so it is drawn over the icon.
    EXPECT_EQ(cell->layer()->sublayers().back().get(), ring);
    // The path is inset by half the line width, 2.5 / 2 = 1.25, so the stroke reaches out to 28.75
    // + 1.25 = 30, the cell's own edge, and is not cut in half by it.
    EXPECT_EQ(ring->lineWidth(), 2.5);
    EXPECT_TRUE(CGColorEqualToColor(ring->strokeColor(), UIColor::whiteColor()->CGColor()));
    EXPECT_TRUE(CGColorEqualToColor(ring->fillColor(), UIColor::clearColor()->CGColor()));
    // The oval of the rectangle at (1.25, 1.25) of 57.5 by 57.5: its bounding box, and the
    // points where the four arcs meet, on the circle of radius 28.75 about (30, 30).
    ASSERT_NE(ring->path(), nullptr);
    EXPECT_EQ(CGPathGetBoundingBox(ring->path()), CGRectMake(1.25, 1.25, 57.5, 57.5));
    std::size_t onCircle = 0;
    for (const CGPathElement& element : ring->path()->elements()) {
        if (element.type == CGPathElementType::CloseSubpath)
            continue;
        // A cubic curve stores two control points and then its end point. The control points lie
        // off the circle, so the third entry is the one to measure; a move has a single point.
        CGPoint end = element.type == CGPathElementType::AddCurveToPoint ? element.points[2] : element.points[0];
        EXPECT_NEAR(std::hypot(end.x - 30, end.y - 30), 28.75, 1e-9);
        ++onCircle;
    }
    // One starting move and four curves make 5. The closing element was skipped because it has no
    // point of its own.
    EXPECT_EQ(onCircle, 5u);
}

TEST_F(RouterReusableCellViewTest, TenRefillsLeaveOneIconViewAndOneSetOfConstraints)
{
    Ref<RouterReusableCellView> cell = applicationCell(nullptr);
    // Declared outside the loop so that the tenth record, com.example.app9, is still at hand for
    // the comparisons after it.
    Ref<NimbrelApplicationLayoutStruct> last;
    for (int i = 0; i < 10; ++i) {
        last = makeRecord("com.example.app" + std::to_string(i));
        cell->updateWithLayoutStruct(last.get(), UIColor::clearColor());
    }
    ASSERT_EQ(cell->subviewList().size(), 1u);
    EXPECT_EQ(cell->subviewList()[0].get(), cell->iconImageView());
    EXPECT_EQ(cell->iconImageView()->image(), last->icon());
    EXPECT_EQ(cell->layoutStruct(), last.get());
    // The four edge constraints, held by the cell as the common ancestor.
    std::size_t edges = 0;
    Ref<NSArray> held = cell->constraints();
    for (const Ref<Object>& object : *held) {
        auto* constraint = objectCast<NSLayoutConstraint>(object.get());
        // The cell's own width and height constraints are in the same list but have no second
        // item, so matching both ends leaves them out of the count.
        edges += constraint && constraint->firstItem() == cell->iconImageView() && constraint->secondItem() == cell.get();
    }
    EXPECT_EQ(edges, 4u);
    EXPECT_EQ(cell->iconImageView()->frame(), CGRectMake(0, 0, 60, 60));
    EXPECT_EQ(cell->iconImageView()->layer()->cornerRadius(), 30);
    EXPECT_TRUE(cell->iconImageView()->clipsToBounds());
    EXPECT_EQ(cell->iconImageView()->contentMode(), UIViewContentModeScaleToFill);
}

TEST_F(RouterReusableCellViewTest, RefillingASelectedCellKeepsItsRingAndScale)
{
    Ref<RouterReusableCellView> cell = applicationCell(makeRecord("com.example.a").get());
    cell->setSelected();
    advance(0.101);
    CAShapeLayer* ring = cell->borderLayer();

    Ref<NimbrelApplicationLayoutStruct> other = makeRecord("com.example.b");
    // The cell is still selected here. A refill that rebuilt the icon view would lose the 0.85
    // scale, and one that redrew the border would change the ring's pointer.
    cell->updateWithLayoutStruct(other.get(), UIColor::clearColor());
    advance(0.101);
    EXPECT_EQ(cell->borderLayer(), ring);
    EXPECT_EQ(ringsOf(cell.get()), 1u);
    EXPECT_EQ(drawnTransform(cell->iconImageView()), CGAffineTransformMakeScale(0.85, 0.85));
    EXPECT_EQ(cell->iconImageView()->image(), other->icon());
}

TEST_F(RouterReusableCellViewTest, ANeverFilledCellShowsOnlyTheRingWhenSelected)
{
    Ref<RouterReusableCellView> cell = applicationCell(nullptr);
    EXPECT_EQ(cell->layoutStruct(), nullptr);
    EXPECT_EQ(cell->iconImageView(), nullptr);
    // There is no icon to scale, yet selection must still add the ring, and it must not create a
    // subview to animate.
    cell->setSelected();
    EXPECT_NE(cell->borderLayer(), nullptr);
    EXPECT_TRUE(cell->subviewList().empty());
    cell->setUnselected();
    EXPECT_EQ(cell->borderLayer(), nullptr);
}

TEST_F(RouterReusableCellViewTest, InitWithLayoutStructIsAFilledApplicationCell)
{
    Ref<NimbrelApplicationLayoutStruct> record = makeRecord("com.example.a");
    Ref<UIColor> tint = UIColor::colorWithRed(0, 1, 0, 1);
    Ref<RouterReusableCellView> cell = make<RouterReusableCellView>();
    Ref<Object> made = msgSend<Ref<Object>>(cell.get(), NIM_SEL("initWithLayoutStruct:tintColor:"), record.get(), tint.get());
    EXPECT_EQ(made.get(), cell.get());
    EXPECT_FALSE(cell->isStackStyle());
    EXPECT_EQ(cell->layoutStruct(), record.get());
    EXPECT_EQ(cell->routerCellTintColor(), tint.get());
    EXPECT_EQ(cell->iconImageView()->image(), record->icon());
    // The tint is kept in routerCellTintColor() and is not painted as the cell's background.
    EXPECT_EQ(cell->backgroundColor(), nullptr);

    Ref<UIColor> blue = UIColor::colorWithRed(0, 0, 1, 1);
    // Changes the tint alone; the record given at construction stays in place.
    cell->updateColor(blue.get());
    EXPECT_EQ(cell->routerCellTintColor(), blue.get());
    EXPECT_EQ(cell->layoutStruct(), record.get());
}

}
