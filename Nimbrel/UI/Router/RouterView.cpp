/*
 * Builds the router's views and carries out the actions of its three buttons. Construction stores
 * the effect and the colour first, then stacks the blurred disc, the stack cell and the buttons in
 * that order, at offsets that the geometry methods work out. The cell list is the state these
 * steps share: it decides the stack cell's slot, whether the previous-application button starts
 * enabled and whether its action does anything. After the list changes, updateStaticCellPosition
 * has to run before the stack cell moves. Close and previous only post notifications for an
 * observer to act on, while search calls SpringBoard directly.
 */
#include <foundation/NSLog.h>
#include <foundation/NSMutableArray.h>
#include <foundation/NSNotificationCenter.h>
#include <uikit/NSLayoutConstraint.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>

#include <UI/Router/LegibilityShadow.h>
#include <UI/Router/RouterView.h>

#include <SpringBoard.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// The router is a 300-point disc; its backdrop is rounded the same way.
constexpr double routerCornerRadius = 150;
// Taken off each side of the 48-point button, this leaves a 28-point square for the symbol (48 - 2
// * 10). The halo is drawn for the same square, so both follow this value.
constexpr CGFloat buttonImageInset = 10;

// The button comes back with no superview, size or position; the caller adds it to the router and
// then constrains it. The action is looked up by selector on the target, so it must be one that
// staticClass registers.
Ref<UIButton> makeButton(RouterView* target, SEL action, NSString* symbol, NSString* label)
{
    Ref<UIButton> button = make<UIButton>();
    button->init();
    button->addTarget(target, action, UIControlEventTouchUpInside);
    button->setImage(UIImage::systemImageNamed(symbol), UIControlStateNormal);
    // The symbol says nothing to the screen reader; the platform adds "dimmed" while disabled.
    button->setAccessibilityLabel(label);
    return button;
}

// The centre's distance from the router's left edge, which orders the cells for the screen
// reader as they stand along the circle.
CGFloat midX(UIView* view) { return CGRectGetMidX(view->frame()); }
}

// The class is built once, on the first call, and the same one is returned afterwards. The
// selector strings are what the buttons' actions are sent by, so renaming one here means changing
// the matching NIM_SEL as well.
Class RouterView::staticClass()
{
    static Class cls
        = rt::ClassBuilder<RouterView>("RouterView", UIView::staticClass())
              .method<&RouterView::initWithBlurEffect>("initWithBlurEffect:backgroundColor:")
              .method<&RouterView::setupView>("setupView")
              .method<&RouterView::setupStaticCell>("setupStaticCell")
              .method<&RouterView::setupQuickActionButtons>("setupQuickActionButtons")
              .method<&RouterView::updateStaticCellPosition>("updateStaticCellPosition")
              .method<&RouterView::closeApp>("closeApp")
              .method<&RouterView::openPrevousApp>("openPrevousApp")
              .method<&RouterView::searchApp>("searchApp")
              .method<&RouterView::getHardcodedAngleByApplicationsCount>("getHardcodedAngleByApplicationsCount:order:")
              .method<&RouterView::calculateCoordinatesForCellWithAngle>("calculateCoordinatesForCellWithAngle:radius:")
              .method<&RouterView::activateConstraintsForCell>("activateConstraintsForCell:withCenter:")
              .method<&RouterView::activateConstraintsForQuickActionButton>("activateConstraintsForQuickActionButton:withCenter:")
              .method<&RouterView::updateCellsWithNewApplications>("updateCellsWithNewApplications:includingFrontMostApplication:")
              .method<&RouterView::prepareReusableRouterCells>("prepareReusableRouterCells:")
              .method<&RouterView::handleGestureWithPosition>("handleGestureWithPosition:phase:interactionEnabled:")
              .method<&RouterView::clearSelectionAndHighlights>("clearSelectionAndHighlights")
              .method<&RouterView::nimbrelBlurEffect>("nimbrelBlurEffect")
              .method<&RouterView::setNimbrelBlurEffect>("setNimbrelBlurEffect:")
              .method<&RouterView::nimbrelViewBackgroundColor>("nimbrelViewBackgroundColor")
              .method<&RouterView::setNimbrelViewBackgroundColor>("setNimbrelViewBackgroundColor:")
              .method<&RouterView::nimbrelBlurView>("nimbrelBlurView")
              .method<&RouterView::setNimbrelBlurView>("setNimbrelBlurView:")
              .method<&RouterView::reusableRouterCells>("reusableRouterCells")
              .method<&RouterView::setReusableRouterCells>("setReusableRouterCells:")
              .method<&RouterView::staticRouterStackCell>("staticRouterStackCell")
              .method<&RouterView::setStaticRouterStackCell>("setStaticRouterStackCell:")
              .method<&RouterView::closeAppButton>("closeAppButton")
              .method<&RouterView::setCloseAppButton>("setCloseAppButton:")
              .method<&RouterView::goToPreviousAppButton>("goToPreviousAppButton")
              .method<&RouterView::setGoToPreviousAppButton>("setGoToPreviousAppButton:")
              .method<&RouterView::searchButton>("searchButton")
              .method<&RouterView::setSearchButton>("setSearchButton:")
              .method<&RouterView::layoutUpdateBlock>("layoutUpdateBlock")
              .method<&RouterView::setLayoutUpdateBlock>("setLayoutUpdateBlock:")
              .method<&RouterView::accessibilityElements>("accessibilityElements")
              .build();
    return cls;
}

RouterView::~RouterView() = default;

// Returns null when the base init fails, before anything is built. A null colour is replaced here,
// so setupView has a colour to work with.
Ref<RouterView> RouterView::initWithBlurEffect(UIBlurEffect* blurEffect, UIColor* backgroundColor)
{
    if (!UIView::init())
        return nullptr;

    m_impactFeedbackGenerator = make<UIImpactFeedbackGenerator>();
    m_impactFeedbackGenerator->initWithStyle(UIImpactFeedbackStyleLight);
    // Readies the haptic hardware ahead of time, so the first tap, given when the finger
    // highlights a button, comes with less delay.
    m_impactFeedbackGenerator->prepare();

    m_nimbrelBlurEffect = blurEffect;
    // The shared clear colour, so that updateStaticCellPosition can tell "none given" by identity.
    m_nimbrelViewBackgroundColor = backgroundColor ? backgroundColor : UIColor::clearColor();

    // This first stack cell is never shown: setupView replaces it at once.
    Ref<RouterReusableCellView> stackCell = make<RouterReusableCellView>();
    stackCell->initStaticCellWithColor(backgroundColor ? backgroundColor : UIColor::systemGrayColor());
    m_staticRouterStackCell = stackCell;

    // Has to come after the effect and the colour are stored, because setupView reads both fields.
    setupView();
    return this;
}

// Each call adds another blur view and another set of buttons without removing the earlier ones,
// so one router takes one call.
void RouterView::setupView()
{
    m_nimbrelBlurView = make<UIVisualEffectView>();
    m_nimbrelBlurView->initWithEffect(m_nimbrelBlurEffect);
    // Without clipping, the corner radius set below would not cut the blurred content to a disc.
    m_nimbrelBlurView->setClipsToBounds(true);

    // The router itself does not clip: the ring of a selected cell may touch its edge.
    layer()->setCornerRadius(routerCornerRadius);
    setAlpha(1);
    setBackgroundColor(m_nimbrelViewBackgroundColor);

    UIVisualEffectView* blur = m_nimbrelBlurView.get();
    // Added before the stack cell and the buttons, so that it lies beneath them.
    addSubview(blur);
    blur->setTranslatesAutoresizingMaskIntoConstraints(false);
    blur->layer()->setCornerRadius(routerCornerRadius);
    // The blur follows the router's edges at any size, but the fixed radius of 150 makes a disc
    // only when the router is 300 points square.
    NSLayoutConstraint::activateConstraints(
        NSArray::arrayWithObjects({
                                      blur->bottomAnchor()->constraintEqualToAnchor(bottomAnchor()).get(),
                                      blur->leadingAnchor()->constraintEqualToAnchor(leadingAnchor()).get(),
                                      blur->topAnchor()->constraintEqualToAnchor(topAnchor()).get(),
                                      blur->trailingAnchor()->constraintEqualToAnchor(trailingAnchor()).get(),
                                  })
            .get());

    setupStaticCell();
    setupQuickActionButtons();
}

void RouterView::setupStaticCell() { updateStaticCellPosition(); }

void RouterView::setupQuickActionButtons()
{
    m_closeAppButton = makeButton(this, NIM_SEL("closeApp"), NS("xmark"), NS("Close app"));
    m_goToPreviousAppButton = makeButton(this, NIM_SEL("openPrevousApp"), NS("arrow.left"), NS("Previous app"));
    // During construction there is no list yet, so the button starts disabled.
    if (!m_reusableRouterCells || !m_reusableRouterCells->count())
        m_goToPreviousAppButton->setEnabled(false);
    m_searchButton = makeButton(this, NIM_SEL("searchApp"), NS("magnifyingglass"), NS("Search"));

    // The array's order is the order from left to right, since a larger angle lies further right.
    // Three buttons give a step of 60 degrees and angles of 30, 90 and 150, which on the radius of
    // 75 are offsets of about (-65, -37.5), (0, -75) and (65, -37.5).
    UIButton* buttons[] = { m_goToPreviousAppButton.get(), m_searchButton.get(), m_closeAppButton.get() };
    constexpr std::size_t buttonCount = std::size(buttons);
    // The buttons share the upper half of the inner circle, each in the middle of its slot.
    const double step = 180.0 / buttonCount;
    for (std::size_t i = 0; i < buttonCount; ++i) {
        UIButton* button = buttons[i];
        button->imageView()->setContentMode(UIViewContentModeScaleAspectFit);
        // Fill alignment in both directions stretches the image view over the inset area, and the
        // aspect-fit mode keeps the symbol's proportions inside it.
        button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentFill);
        button->setContentVerticalAlignment(UIControlContentVerticalAlignmentFill);
        button->setImageEdgeInsets(UIEdgeInsetsMake(buttonImageInset, buttonImageInset, buttonImageInset, buttonImageInset));
        // Must precede the constraints below: they tie the button to the router's centre, which
        // needs both in one view hierarchy.
        addSubview(button);
        button->setTintColor(UIColor::whiteColor());
        nimbrel::addLegibilityShadow(button->imageView()->layer());
        // The button's own layer draws nothing: its shadow is the halo under the symbol's square.
        nimbrel::addLegibilityHalo(button->layer(),
            CGRectMake(buttonImageInset, buttonImageInset, buttonSide - 2 * buttonImageInset, buttonSide - 2 * buttonImageInset));
        double angle = step * static_cast<double>(i) + step / 2;
        activateConstraintsForQuickActionButton(button, calculateCoordinatesForCellWithAngle(angle, innerRadius));
    }
}

// The new cell starts unselected and with a counter of 0, so the count has to be given to it again
// after each call.
void RouterView::updateStaticCellPosition()
{
    // Taking the old cell out of the router also drops the constraints that placed it, so nothing
    // of its former slot remains.
    if (m_staticRouterStackCell)
        m_staticRouterStackCell->removeFromSuperview();
    m_staticRouterStackCell = nullptr;

    // The stack cell stores the colour without drawing with it; with no background colour of
    // the router's own it gets the system grey instead of the clear colour.
    UIColor* background = m_nimbrelViewBackgroundColor.get();
    // The test is by identity: a transparent colour that is a different object is passed on as it
    // is.
    UIColor* cellColor = background == UIColor::clearColor() ? UIColor::systemGrayColor() : background;
    Ref<RouterReusableCellView> stackCell = make<RouterReusableCellView>();
    stackCell->initStaticCellWithColor(cellColor);
    addSubview(stackCell);
    m_staticRouterStackCell = stackCell;
    stackCell->setTranslatesAutoresizingMaskIntoConstraints(false);

    // With three cells the angle is 90 + 15 * 3 = 135, giving about (106, -106). Negating x below
    // puts the cell at (-106, -106), which is angle 45, 30 degrees before the first application
    // cell at 75.
    CGPoint offset = calculateCoordinatesForCellWithAngle(stackCellAngle(), outerRadius);
    // Logged before the mirroring, so the x printed has the opposite sign to the one used for the
    // constraint.
    NSLog(NS("%f %f"), offset.x, offset.y);

    // Mirrored left to right, the stack cell takes the slot before the first application cell.
    activateCenteredSquareConstraints(stackCell.get(), cellSide, -offset.x, offset.y);
    msgSend<void>(stackCell.get(), NIM_SEL("updateConstraints"));
}

// Passes the router as the notification's object. A finger lifted over the button arrives here
// too, through the button's touch-up event.
void RouterView::closeApp() { NSNotificationCenter::defaultCenter()->postNotificationName(NS("ReleaseFrontMostApplication"), this); }

// The spelling is part of the selector, so the button's NIM_SEL and the entry in staticClass must
// keep it.
void RouterView::openPrevousApp()
{
    // Decided by the cell list alone, whatever the button's enabled state says.
    if (m_reusableRouterCells && m_reusableRouterCells->count() > 0)
        NSNotificationCenter::defaultCenter()->postNotificationName(NS("OpenRecentApplication"), this);
}

void RouterView::searchApp() { sb::revealSpotlight(); }

// The positions are read from the frames, so the order is right only once the router has been laid
// out.
Ref<NSArray> RouterView::accessibilityElements() const
{
    // Left to right along the circle, whatever the list's order and wherever the stack cell
    // stands, then the buttons as they stand from left to right.
    std::vector<UIView*> cells;
    if (m_reusableRouterCells) {
        for (const Ref<Object>& entry : *m_reusableRouterCells) {
            if (auto* cell = objectCast<UIView>(entry.get()))
                cells.push_back(cell);
        }
    }
    if (m_staticRouterStackCell)
        cells.push_back(m_staticRouterStackCell.get());
    // With three cells in a 300-point router the stack cell's centre is near x = 44 and the others
    // near 111, 189 and 256, so it is read first although it was added last. The stable sort keeps
    // cells with equal centres, such as those not yet laid out, in list order with the stack cell
    // at the end.
    std::stable_sort(cells.begin(), cells.end(), [](UIView* a, UIView* b) { return midX(a) < midX(b); });

    Ref<NSMutableArray> order = NSMutableArray::arrayWithCapacity(cells.size() + 3);
    for (UIView* cell : cells)
        order->addObject(cell);
    for (UIButton* button : { m_goToPreviousAppButton.get(), m_searchButton.get(), m_closeAppButton.get() }) {
        if (button)
            order->addObject(button);
    }
    // The copy is immutable, so a caller cannot alter the order through it.
    return order->copy();
}

// Only the field changes: the blur view received its effect in setupView and keeps it.
void RouterView::setNimbrelBlurEffect(Ref<UIBlurEffect> effect) { m_nimbrelBlurEffect = std::move(effect); }

// The view's own background stays as it was; the new colour is next read when the stack cell is
// replaced.
void RouterView::setNimbrelViewBackgroundColor(Ref<UIColor> color) { m_nimbrelViewBackgroundColor = std::move(color); }

void RouterView::setNimbrelBlurView(Ref<UIVisualEffectView> view) { m_nimbrelBlurView = std::move(view); }

// Stores the list and nothing more: cells are neither added to the router nor removed from it, and
// the stack cell keeps its slot until updateStaticCellPosition runs.
void RouterView::setReusableRouterCells(Ref<NSArray> cells) { m_reusableRouterCells = std::move(cells); }

// Adds and removes no subview. The cell stored here is the one that the next
// updateStaticCellPosition takes out of its superview.
void RouterView::setStaticRouterStackCell(Ref<RouterReusableCellView> cell) { m_staticRouterStackCell = std::move(cell); }

void RouterView::setCloseAppButton(Ref<UIButton> button) { m_closeAppButton = std::move(button); }

void RouterView::setGoToPreviousAppButton(Ref<UIButton> button) { m_goToPreviousAppButton = std::move(button); }

void RouterView::setSearchButton(Ref<UIButton> button) { m_searchButton = std::move(button); }

// An empty function turns the reports off, as callLayoutUpdateBlock tests for one before calling.
void RouterView::setLayoutUpdateBlock(const LayoutUpdateBlock& block) { m_layoutUpdateBlock = block; }
