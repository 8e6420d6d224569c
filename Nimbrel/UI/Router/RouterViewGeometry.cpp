// Where everything of the router stands: the angle of each cell, the stack cell and the
// buttons, the conversion of an angle into an offset from the router's centre, and the
// constraints that pin a view at such an offset.

#include <foundation/NSArray.h>
#include <uikit/NSLayoutConstraint.h>

#include <UI/Router/RouterView.h>

#include <cmath>

namespace {

constexpr double halfTurn = 180;
constexpr double pi = 3.141592653589793;

// Rows by number of records (one to five), columns by the cell's order. The cells stand 30
// degrees apart, and with the stack cell in the slot before the first the group is centred on
// the top of the circle. Written out rather than computed, as the layout is a fixed design.
constexpr double hardcodedAngles[5][5] = {
    { 105, 105, 105, 105, 105 },
    { 90, 120, 0, 0, 0 },
    { 75, 105, 135, 0, 0 },
    { 60, 90, 120, 150, 0 },
    { 45, 75, 105, 135, 165 },
};

}

double RouterView::getHardcodedAngleByApplicationsCount(NSUInteger count, NSUInteger order) const
{
    if (count == 0 || count > maximumApplicationCells)
        return 0;
    if (count == 1)
        return hardcodedAngles[0][0];
    if (order >= maximumApplicationCells)
        return 0;
    return hardcodedAngles[count - 1][order];
}

CGPoint RouterView::calculateCoordinatesForCellWithAngle(double angle, double radius) const
{
    // Angle 0 is straight left, so the angle is turned half a turn before the conversion; with
    // y pointing down, the upper half-circle then has negative y. Nothing is rounded.
    double t = (angle + halfTurn) * pi / halfTurn;
    return CGPointMake(radius * std::cos(t), radius * std::sin(t));
}

double RouterView::stackCellAngle() const
{
    // Before the first population there is no list, and the stack cell waits at the right end
    // of the circle; afterwards it takes the slot 30 degrees before the first cell (once
    // mirrored), or the far end when more cells than the table knows were ever laid out.
    if (!m_reusableRouterCells)
        return 0;
    NSUInteger cells = m_reusableRouterCells->count();
    if (cells > maximumApplicationCells)
        return halfTurn;
    return 90 + 15 * static_cast<double>(cells);
}

void RouterView::activateConstraintsForCell(UIView* cell, CGPoint center)
{
    activateCenteredSquareConstraints(cell, cellSide, center.x, center.y);
}

void RouterView::activateConstraintsForQuickActionButton(UIButton* button, CGPoint center)
{
    activateCenteredSquareConstraints(button, buttonSide, center.x, center.y);
}

void RouterView::activateCenteredSquareConstraints(UIView* view, CGFloat side, CGFloat centerXOffset, CGFloat centerYOffset)
{
    if (!view)
        return;
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Not kept: they leave with the view when it is removed from the router.
    NSLayoutConstraint::activateConstraints(
        NSArray::arrayWithObjects({
                                      view->widthAnchor()->constraintEqualToConstant(side).get(),
                                      view->heightAnchor()->constraintEqualToConstant(side).get(),
                                      view->centerXAnchor()->constraintEqualToAnchor(centerXAnchor(), centerXOffset).get(),
                                      view->centerYAnchor()->constraintEqualToAnchor(centerYAnchor(), centerYOffset).get(),
                                  })
            .get());
}
