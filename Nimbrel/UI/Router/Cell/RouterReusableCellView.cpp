#include <foundation/NSArray.h>
#include <quartz/AffineTransform.h>
#include <quartz/CGPath.h>
#include <uikit/NSLayoutConstraint.h>
#include <uikit/UIBezierPath.h>
#include <uikit/UIFont.h>
#include <uikit/UIStackView.h>

#include <UI/Router/Cell/RouterReusableCellView.h>
#include <UI/Router/LegibilityShadow.h>

namespace {

constexpr CGFloat cellSide = RouterReusableCellView::side;
// Half the side turns the square cell into a circle.
constexpr CGFloat cellCornerRadius = cellSide / 2;
constexpr CGFloat ringLineWidth = 2.5;
constexpr double selectionDuration = 0.1;
// The icon of a selected application cell shrinks inside the ring.
constexpr CGFloat selectedIconScale = 0.85;
// The stack symbol of a selected stack cell moves down into the room its counter leaves.
constexpr CGFloat selectedSymbolDrop = 8;
constexpr CGFloat stackSymbolSide = 24;
constexpr CGFloat counterLabelHeight = 17;
constexpr double counterFontSize = 14;

// The ring's path and its shadow's. They depend on nothing but the stroke's width, and a finger
// that runs over the router selects a cell at every step, so they are made once and kept; the
// paths are never changed once made, so every ring can share them.
struct RingPaths {
    CGFloat lineWidth { 0 };
    Ref<CGPath> ring;
    Ref<CGPath> shadow;
};

const RingPaths& ringPathsFor(CGFloat lineWidth)
{
    // Never destroyed, so that no path is released at exit after the run time it belongs to.
    static RingPaths* kept = new RingPaths;
    if (kept->ring && kept->lineWidth == lineWidth)
        return *kept;
    // The stroke is centred on the path: insetting by half its width makes its outer edge the
    // cell's own circle.
    CGFloat inset = lineWidth / 2;
    Ref<UIBezierPath> oval = UIBezierPath::bezierPathWithOvalInRect(CGRectInset(CGRectMake(0, 0, cellSide, cellSide), inset, inset));
    // A shape layer's shadow is its filled path; the ring's shadow is the stroke's own band, an
    // outer oval and, drawn the other way round so that it cuts a hole, an inner one, both
    // widened so that the shadow stays dense just outside the stroke.
    CGFloat half = lineWidth / 2 + nimbrel::legibilityShadowSpread;
    CGRect outer = CGRectInset(CGRectMake(0, 0, cellSide, cellSide), inset - half, inset - half);
    CGRect inner = CGRectInset(outer, 2 * half, 2 * half);
    Ref<CGMutablePath> band = CGPathCreateMutable();
    band->addEllipseInRect(outer);
    CGAffineTransform mirrored = CGAffineTransformMake(-1, 0, 0, 1, 2 * CGRectGetMidX(inner), 0);
    band->addEllipseInRect(inner, &mirrored);
    kept->lineWidth = lineWidth;
    kept->ring = oval->CGPath();
    kept->shadow = band->copy();
    return *kept;
}

Ref<NSString> counterText(NSUInteger value) { return NSString::stringWithFormat(NS("%lu"), value); }

// What the screen reader says of the stack cell: how many applications it counts.
Ref<NSString> counterLabel(NSUInteger value)
{
    // Zero and one have wordings of their own, so the plural is used from two upwards: 0 reads "No
    // apps", 1 reads "1 app", 3 reads "3 apps".
    if (value == 0)
        return NSString::stringWithUTF8String("No apps");
    if (value == 1)
        return NSString::stringWithUTF8String("1 app");
    return NSString::stringWithFormat(NS("%lu apps"), value);
}
}

// The class is built once, on the first call. Each selector has one colon for each argument of its
// method, and must keep matching it when a signature changes.
Class RouterReusableCellView::staticClass()
{
    static Class cls = rt::ClassBuilder<RouterReusableCellView>("RouterReusableCellView", UIView::staticClass())
                           .method<&RouterReusableCellView::initWithLayoutStruct>("initWithLayoutStruct:tintColor:")
                           .method<&RouterReusableCellView::initStaticCellWithColor>("initStaticCellWithColor:")
                           .method<&RouterReusableCellView::updateWithLayoutStruct>("updateWithLayoutStruct:tintColor:")
                           .method<&RouterReusableCellView::updateColor>("updateColor:")
                           .method<&RouterReusableCellView::configureCell>("configureCell")
                           .method<&RouterReusableCellView::setupSubviews>("setupSubviews")
                           .method<&RouterReusableCellView::activateConstraintsForContainer>("activateConstraintsForContainer:")
                           .method<&RouterReusableCellView::activateConstraints>("activateConstraints")
                           .method<&RouterReusableCellView::addBorder>("addBorder")
                           .method<&RouterReusableCellView::removeBorder>("removeBorder")
                           .method<&RouterReusableCellView::setSelected>("setSelected")
                           .method<&RouterReusableCellView::setUnselected>("setUnselected")
                           .method<&RouterReusableCellView::updateStaticCounterWithValue>("updateStaticCounterWithValue:")
                           .method<&RouterReusableCellView::iconImageView>("iconImageView")
                           .method<&RouterReusableCellView::setIconImageView>("setIconImageView:")
                           .method<&RouterReusableCellView::layoutStruct>("layoutStruct")
                           .method<&RouterReusableCellView::setLayoutStruct>("setLayoutStruct:")
                           .method<&RouterReusableCellView::borderLayer>("borderLayer")
                           .method<&RouterReusableCellView::setBorderLayer>("setBorderLayer:")
                           .method<&RouterReusableCellView::applicationsCounter>("applicationsCounter")
                           .method<&RouterReusableCellView::setApplicationsCounter>("setApplicationsCounter:")
                           .method<&RouterReusableCellView::applicationsCounterLabel>("applicationsCounterLabel")
                           .method<&RouterReusableCellView::setApplicationsCounterLabel>("setApplicationsCounterLabel:")
                           .build();
    return cls;
}

RouterReusableCellView::~RouterReusableCellView() = default;

// The style, record and icon are stored before configureCell, because it reads them to choose the
// subviews and the spoken label. A null record gives a cell without picture or label.
Ref<RouterReusableCellView> RouterReusableCellView::initWithLayoutStruct(NimbrelApplicationLayoutStruct* record, UIColor* tintColor)
{
    if (!UIView::init())
        return nullptr;
    setLayoutStruct(record);
    m_routerCellTintColor = tintColor;
    m_routerCellIcon = record ? record->icon() : nullptr;
    m_isStackStyle = false;
    configureCell();
    return this;
}

Ref<RouterReusableCellView> RouterReusableCellView::initStaticCellWithColor(UIColor* color)
{
    if (!UIView::init())
        return nullptr;
    // The count must be set before configureCell, which copies it into both the visible label and
    // the spoken one; a new stack cell therefore starts at 0 and reads "No apps".
    setApplicationsCounter(0);
    m_isStackStyle = true;
    m_routerCellTintColor = color;
    m_routerCellIcon = UIImage::systemImageNamed(NS("square.stack.3d.down.right"));
    // Prepared now, so that the first selection taps without the generator's start-up delay.
    m_staticCellImpactGenerator = make<UIImpactFeedbackGenerator>();
    m_staticCellImpactGenerator->initWithStyle(UIImpactFeedbackStyleMedium);
    m_staticCellImpactGenerator->prepare();
    configureCell();
    return this;
}

// Refills the cell with another record, reusing its views. The ring and the icon's transform are
// left alone, so a cell refilled while selected stays selected.
void RouterReusableCellView::updateWithLayoutStruct(NimbrelApplicationLayoutStruct* record, UIColor* tintColor)
{
    setLayoutStruct(record);
    m_routerCellTintColor = tintColor;
    m_routerCellIcon = record ? record->icon() : nullptr;
    configureCell();
}

void RouterReusableCellView::updateColor(UIColor* color) { m_routerCellTintColor = color; }

// Safe to repeat, as setupSubviews builds nothing twice. The accessibility step has to run each
// time, since the record may have changed.
void RouterReusableCellView::configureCell()
{
    layer()->setCornerRadius(cellCornerRadius);
    setupSubviews();
    updateAccessibility();
}

void RouterReusableCellView::updateAccessibility()
{
    // Read as one element: an application cell as the button that launches its application,
    // the stack cell as the count it shows.
    setIsAccessibilityElement(true);
    if (m_isStackStyle) {
        setAccessibilityTraits(UIAccessibilityTraitStaticText);
        setAccessibilityLabel(counterLabel(m_applicationsCounter).get());
        return;
    }
    setAccessibilityTraits(UIAccessibilityTraitButton);
    // Taken from the record at this moment; a later change of the record's name is not seen until
    // the cell is configured again.
    setAccessibilityLabel(m_layoutStruct ? m_layoutStruct->appName() : nullptr);
}

void RouterReusableCellView::setupSubviews()
{
    bool madeIconView = false;
    if (!m_iconImageView) {
        m_iconImageView = make<UIImageView>();
        m_iconImageView->init();
        madeIconView = true;
    }
    m_iconImageView->setImage(m_routerCellIcon);

    if (!m_isStackStyle) {
        // Refills only swap the picture: the view and its constraints are made once.
        if (!madeIconView)
            return;
        m_iconImageView->layer()->setCornerRadius(cellCornerRadius);
        m_iconImageView->setClipsToBounds(true);
        addSubview(m_iconImageView);
        m_iconImageView->setTranslatesAutoresizingMaskIntoConstraints(false);
        activateConstraints();
        return;
    }

    if (m_applicationsCounterLabel)
        return;
    m_iconImageView->setContentMode(UIViewContentModeScaleAspectFit);

    Ref<UIStackView> stack = make<UIStackView>();
    stack->init();
    addSubview(stack);
    stack->setAxis(UILayoutConstraintAxisVertical);
    stack->setAlignment(UIStackViewAlignmentCenter);
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);

    setBackgroundColor(UIColor::systemGray2Color()->colorWithAlphaComponent(0.8));

    Ref<UILabel> label = make<UILabel>();
    label->init();
    setApplicationsCounterLabel(label);
    label->setFont(UIFont::systemFontOfSize(counterFontSize, UIFontWeightSemibold));
    label->setTextColor(UIColor::whiteColor());
    label->setText(counterText(m_applicationsCounter).get());

    // The symbol is a template, so white tint draws it white on the grey disc.
    m_iconImageView->setTintColor(UIColor::whiteColor());

    stack->addArrangedSubview(m_iconImageView);
    stack->addArrangedSubview(label);
    activateConstraintsForContainer(stack.get());
}

// Pins the icon to all four edges, so it takes whatever size the cell is given. The cell gets no
// size here: its owner must constrain it, and to cellSide, since the corner radius and the ring
// are computed from that constant and not from the bounds.
void RouterReusableCellView::activateConstraints()
{
    setTranslatesAutoresizingMaskIntoConstraints(false);
    UIImageView* icon = m_iconImageView.get();
    NSLayoutConstraint::activateConstraints(
        NSArray::arrayWithObjects({
                                      icon->leadingAnchor()->constraintEqualToAnchor(leadingAnchor()).get(),
                                      icon->trailingAnchor()->constraintEqualToAnchor(trailingAnchor()).get(),
                                      icon->topAnchor()->constraintEqualToAnchor(topAnchor()).get(),
                                      icon->bottomAnchor()->constraintEqualToAnchor(bottomAnchor()).get(),
                                  })
            .get());
}

// The stack is only centred; its size follows from its content. With no spacing set, the height is
// 24 for the symbol plus 17 for the counter, 41 in all. The label must already be stored in its
// field, as it is read from there.
void RouterReusableCellView::activateConstraintsForContainer(UIStackView* stack)
{
    setTranslatesAutoresizingMaskIntoConstraints(false);
    UIImageView* icon = m_iconImageView.get();
    UILabel* label = m_applicationsCounterLabel.get();
    NSLayoutConstraint::activateConstraints(
        NSArray::arrayWithObjects({
                                      stack->centerXAnchor()->constraintEqualToAnchor(centerXAnchor()).get(),
                                      stack->centerYAnchor()->constraintEqualToAnchor(centerYAnchor()).get(),
                                      icon->widthAnchor()->constraintEqualToConstant(stackSymbolSide).get(),
                                      icon->heightAnchor()->constraintEqualToConstant(stackSymbolSide).get(),
                                      label->heightAnchor()->constraintEqualToConstant(counterLabelHeight).get(),
                                  })
            .get());
}

void RouterReusableCellView::addBorder()
{
    if (!m_borderLayer) {
        Ref<CAShapeLayer> ring = CAShapeLayer::layer();
        setBorderLayer(ring);
        ring->setStrokeColor(UIColor::whiteColor()->CGColor());
        ring->setFillColor(UIColor::clearColor()->CGColor());
        ring->setLineWidth(ringLineWidth);
        nimbrel::addLegibilityShadow(ring.get());
        // Added after every other sublayer, so the ring is drawn over the icon.
        layer()->addSublayer(ring);
    }
    const RingPaths& paths = ringPathsFor(m_borderLayer->lineWidth());
    m_borderLayer->setPath(paths.ring);
    m_borderLayer->setShadowPath(paths.shadow);
}

// Harmless without a ring. The layer is taken out of its parent before the reference is dropped,
// since the parent holds the layer too and would go on drawing it.
void RouterReusableCellView::removeBorder()
{
    if (m_borderLayer)
        m_borderLayer->removeFromSuperlayer();
    setBorderLayer(nullptr);
}

void RouterReusableCellView::setSelected()
{
    // A cell that already has its ring returns here, so repeated calls while the finger rests on
    // it give one tap and one announcement.
    if (m_borderLayer)
        return;
    if (m_isStackStyle && m_staticCellImpactGenerator)
        m_staticCellImpactGenerator->impactOccurred();
    // The screen reader names what the finger has reached; with it off the post goes nowhere.
    UIAccessibilityPostNotification(UIAccessibilityAnnouncementNotification, accessibilityLabel());

    // The block captures a counted reference, so the cell stays alive as long as the block does.
    Ref<RouterReusableCellView> cell(this);
    UIView::animateWithDuration(selectionDuration, [cell] {
        UIImageView* icon = cell->m_iconImageView.get();
        if (cell->m_isStackStyle) {
            // In the 41 point stack the symbol's centre is 12 from the top and the stack's centre
            // 20.5, so the symbol sits 8.5 above the middle of the cell. Moving it down by 8 all
            // but centres it.
            if (icon)
                icon->setTransform(CGAffineTransformMakeTranslation(0, selectedSymbolDrop));
            // Fading keeps the label's place in the stack. Hiding it would make the stack view lay
            // itself out again and shift the symbol on top of its transform.
            if (UILabel* label = cell->m_applicationsCounterLabel.get())
                label->setAlpha(0);
        } else if (icon) {
            // A transform scales about the centre and leaves the constraints alone: an icon 100
            // wide would show 85 wide, with 7.5 free on each side for the ring.
            icon->setTransform(CGAffineTransformMakeScale(selectedIconScale, selectedIconScale));
        }
    });
    addBorder();
}

// Reverses setSelected and does nothing on a cell without a ring. removeBorder clears the ring
// field at once, so the cell counts as unselected, and can be selected again, while the animation
// is still running.
void RouterReusableCellView::setUnselected()
{
    if (!m_borderLayer)
        return;
    removeBorder();

    Ref<RouterReusableCellView> cell(this);
    UIView::animateWithDuration(selectionDuration, [cell] {
        // The identity also undoes the stack symbol's move.
        if (UIImageView* icon = cell->m_iconImageView.get())
            icon->setTransform(CGAffineTransformMakeScale(1, 1));
        if (cell->m_isStackStyle) {
            if (UILabel* label = cell->m_applicationsCounterLabel.get())
                label->setAlpha(1);
        }
    });
}

// Application cells ignore the call, as they have no counter. The spoken label is a separate text
// from the visible one, so both are refreshed.
void RouterReusableCellView::updateStaticCounterWithValue(NSUInteger value)
{
    if (!m_isStackStyle)
        return;
    setApplicationsCounter(value);
    if (m_applicationsCounterLabel)
        m_applicationsCounterLabel->setText(counterText(value).get());
    updateAccessibility();
}

void RouterReusableCellView::setIconImageView(Ref<UIImageView> view) { m_iconImageView = std::move(view); }

void RouterReusableCellView::setLayoutStruct(Ref<NimbrelApplicationLayoutStruct> record) { m_layoutStruct = std::move(record); }

void RouterReusableCellView::setBorderLayer(Ref<CAShapeLayer> layer) { m_borderLayer = std::move(layer); }

// Stores the number alone. To change what a built stack cell shows and says, use
// updateStaticCounterWithValue.
void RouterReusableCellView::setApplicationsCounter(NSUInteger value) { m_applicationsCounter = value; }

void RouterReusableCellView::setApplicationsCounterLabel(Ref<UILabel> label) { m_applicationsCounterLabel = std::move(label); }
