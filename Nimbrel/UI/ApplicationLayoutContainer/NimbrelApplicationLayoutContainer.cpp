#include <foundation/NSArray.h>
#include <quartz/CALayer.h>
#include <uikit/NSLayoutConstraint.h>
#include <uikit/UIFont.h>

#include <UI/ApplicationLayoutContainer/NimbrelApplicationLayoutContainer.h>

#include <algorithm>

namespace {

// An update runs the two in turn, 0.1 s out and then 0.3 s in, and changes the content between
// them while the card is transparent.
constexpr double fadeOutDuration = 0.1;
constexpr double fadeInDuration = 0.3;

// Shared by the snapshot and the plate behind it; a smaller radius on the plate would let its grey
// corners show past the picture.
constexpr double snapshotCornerRadius = 15;
constexpr double iconCornerRadius = 10;
constexpr double shadowOpacity = 0.5;
constexpr double shadowRadius = 10;
constexpr double nameFontSize = 22;
constexpr double bundleIDFontSize = 16;

// Also used by updateRowWidth as the least space on each side of the row, so the row's limit and
// the snapshot's edges stay aligned.
constexpr CGFloat margin = 16;
constexpr CGFloat iconSide = 45;
constexpr CGFloat iconToTextGap = 8;
constexpr CGFloat snapshotToRowGap = 24;

// The plate reaches this far beyond the row on each side; its corners follow the icon's at
// that distance.
constexpr CGFloat plateInsetX = 10;
constexpr CGFloat plateInsetY = 8;
constexpr double plateCornerRadius = iconCornerRadius + plateInsetY;
// Opaque enough that the text's contrast hardly depends on what shows through: 4.5:1 and more
// for both labels over white, black and the home screen, in both appearances.
constexpr double plateOpacity = 0.75;
constexpr double bundleIDOpacity = 0.7;

}

// The class is built on the first call and the same one is returned afterwards. A method is
// reachable by selector only if it is listed here, and a selector for a method with an argument
// ends in a colon.
Class NimbrelApplicationLayoutContainer::staticClass()
{
    static Class cls = rt::ClassBuilder<NimbrelApplicationLayoutContainer>("NimbrelApplicationLayoutContainer", UIView::staticClass())
                           .method<&NimbrelApplicationLayoutContainer::init>("init")
                           .method<&NimbrelApplicationLayoutContainer::initWithLayoutStruct>("initWithLayoutStruct:")
                           .method<&NimbrelApplicationLayoutContainer::updateWithLayoutStruct>("updateWithLayoutStruct:")
                           .method<&NimbrelApplicationLayoutContainer::setupContainer>("setupContainer")
                           .method<&NimbrelApplicationLayoutContainer::setupSubviews>("setupSubviews")
                           .method<&NimbrelApplicationLayoutContainer::activateConstraints>("activateConstraints")
                           .method<&NimbrelApplicationLayoutContainer::updateShadowWithColor>("updateShadowWithColor:")
                           .method<&NimbrelApplicationLayoutContainer::snapshotImageView>("snapshotImageView")
                           .method<&NimbrelApplicationLayoutContainer::setSnapshotImageView>("setSnapshotImageView:")
                           .method<&NimbrelApplicationLayoutContainer::applicationIconImageView>("applicationIconImageView")
                           .method<&NimbrelApplicationLayoutContainer::setApplicationIconImageView>("setApplicationIconImageView:")
                           .method<&NimbrelApplicationLayoutContainer::dropShadowView>("dropShadowView")
                           .method<&NimbrelApplicationLayoutContainer::setDropShadowView>("setDropShadowView:")
                           .method<&NimbrelApplicationLayoutContainer::bottomViewContainer>("bottomViewContainer")
                           .method<&NimbrelApplicationLayoutContainer::setBottomViewContainer>("setBottomViewContainer:")
                           .method<&NimbrelApplicationLayoutContainer::applicationNameLabel>("applicationNameLabel")
                           .method<&NimbrelApplicationLayoutContainer::setApplicationNameLabel>("setApplicationNameLabel:")
                           .method<&NimbrelApplicationLayoutContainer::applicationBundleIDLabel>("applicationBundleIDLabel")
                           .method<&NimbrelApplicationLayoutContainer::setApplicationBundleIDLabel>("setApplicationBundleIDLabel:")
                           .method<&NimbrelApplicationLayoutContainer::layoutStruct>("layoutStruct")
                           .method<&NimbrelApplicationLayoutContainer::setLayoutStruct>("setLayoutStruct:")
                           .method<&NimbrelApplicationLayoutContainer::accessibilityLabel>("accessibilityLabel")
                           .build();
    return cls;
}

NimbrelApplicationLayoutContainer::~NimbrelApplicationLayoutContainer() = default;

// Makes a card without a record: the images and texts are empty, so the row starts at 45 + 8 + 0 =
// 53 points. updateWithLayoutStruct fills it later.
Ref<NimbrelApplicationLayoutContainer> NimbrelApplicationLayoutContainer::init()
{
    if (!UIView::init())
        return nullptr;
    setupContainer();
    return this;
}

Ref<NimbrelApplicationLayoutContainer> NimbrelApplicationLayoutContainer::initWithLayoutStruct(NimbrelApplicationLayoutStruct* record)
{
    // The base's init, not ours: the views are built once, below, already holding the record.
    if (!UIView::init())
        return nullptr;
    setLayoutStruct(record);
    // The fields must be filled before setupContainer, because setupSubviews copies them into the
    // views and the first row width is measured from the label texts. A null record leaves them
    // empty and still gives a complete card.
    if (record) {
        m_applicationName = record->appName();
        m_applicationBundleID = record->appBundleID();
        m_snapshotImage = record->snapshot();
        m_applicationIconImage = record->icon();
    }
    setupContainer();
    return this;
}

// Meant to run once for each card: a second run would add another set of views on top of the
// first.
void NimbrelApplicationLayoutContainer::setupContainer()
{
    setupSubviews();
    // Read as one element, so the screen reader does not read the labels and images apart.
    setIsAccessibilityElement(true);
    setAccessibilityTraits(UIAccessibilityTraitStaticText);
}

// Reads the record and not the labels, so during an update it already names the new application
// while the old text is still fading out. With just one of the two texts present it is read alone,
// without the comma; with neither, or without a record, the answer is null.
Ref<NSString> NimbrelApplicationLayoutContainer::accessibilityLabel() const
{
    if (!m_layoutStruct)
        return nullptr;
    NSString* name = m_layoutStruct->appName();
    NSString* identifier = m_layoutStruct->appBundleID();
    if (name && identifier)
        return NSString::stringWithFormat(NS("%@, %@"), name, identifier);
    return name ? Ref<NSString>(name) : Ref<NSString>(identifier);
}

void NimbrelApplicationLayoutContainer::setupSubviews()
{
    m_bottomViewContainer = make<UIView>();
    m_bottomViewContainer->init();
    m_bottomViewContainer->setBackgroundColor(UIColor::clearColor());
    addSubview(m_bottomViewContainer);

    // The plate is a layer behind everything in the row, reaching past its edges, and follows
    // the row's width by hand (placeRowPlate): a view there would bring one more item into
    // every layout pass after a change of record.
    m_rowPlateLayer = CALayer::layer();
    m_rowPlateLayer->setBackgroundColor(UIColor::systemBackgroundColor()->colorWithAlphaComponent(plateOpacity)->CGColor());
    m_rowPlateLayer->setCornerRadius(plateCornerRadius);
    m_bottomViewContainer->layer()->insertSublayer(m_rowPlateLayer, 0);

    // The plate behind the snapshot casts the shadow; it does not mask, or the shadow would be
    // clipped away with everything outside its bounds.
    m_dropShadowView = make<UIView>();
    m_dropShadowView->init();
    m_dropShadowView->setBackgroundColor(UIColor::lightGrayColor());
    CALayer* plate = m_dropShadowView->layer();
    plate->setCornerRadius(snapshotCornerRadius);
    plate->setMasksToBounds(false);
    plate->setShadowOpacity(shadowOpacity);
    plate->setShadowColor(UIColor::blackColor()->CGColor());
    plate->setShadowRadius(shadowRadius);
    addSubview(m_dropShadowView);

    m_snapshotImageView = make<UIImageView>();
    m_snapshotImageView->init();
    m_snapshotImageView->setImage(m_snapshotImage);
    m_snapshotImageView->layer()->setCornerRadius(snapshotCornerRadius);
    m_snapshotImageView->setContentMode(UIViewContentModeScaleAspectFill);
    m_snapshotImageView->setClipsToBounds(true);
    addSubview(m_snapshotImageView);

    m_applicationIconImageView = make<UIImageView>();
    m_applicationIconImageView->init();
    m_applicationIconImageView->setImage(m_applicationIconImage);
    m_applicationIconImageView->layer()->setCornerRadius(iconCornerRadius);
    m_bottomViewContainer->addSubview(m_applicationIconImageView);

    m_applicationNameLabel = make<UILabel>();
    m_applicationNameLabel->init();
    m_applicationNameLabel->setText(m_applicationName.get());
    m_applicationNameLabel->setFont(UIFont::systemFontOfSize(nameFontSize));
    m_applicationNameLabel->setTextColor(UIColor::labelColor());
    m_applicationNameLabel->setLineBreakMode(NSLineBreakByTruncatingTail);
    m_bottomViewContainer->addSubview(m_applicationNameLabel);

    m_applicationBundleIDLabel = make<UILabel>();
    m_applicationBundleIDLabel->init();
    m_applicationBundleIDLabel->setText(m_applicationBundleID.get());
    m_applicationBundleIDLabel->setFont(UIFont::systemFontOfSize(bundleIDFontSize));
    m_applicationBundleIDLabel->setTextColor(UIColor::labelColor()->colorWithAlphaComponent(bundleIDOpacity));
    m_applicationBundleIDLabel->setLineBreakMode(NSLineBreakByTruncatingTail);
    m_bottomViewContainer->addSubview(m_applicationBundleIDLabel);

    activateConstraints();
}

void NimbrelApplicationLayoutContainer::activateConstraints()
{
    UIView* row = m_bottomViewContainer.get();
    UIView* plate = m_dropShadowView.get();
    UIImageView* snapshot = m_snapshotImageView.get();
    UIImageView* icon = m_applicationIconImageView.get();
    UILabel* name = m_applicationNameLabel.get();
    UILabel* bundleID = m_applicationBundleIDLabel.get();

    for (UIView* view : { row, plate, static_cast<UIView*>(snapshot), static_cast<UIView*>(icon), static_cast<UIView*>(name),
             static_cast<UIView*>(bundleID) })
        view->setTranslatesAutoresizingMaskIntoConstraints(false);

    // The row is centred and as wide as the icon, the gap and the wider of the two labels, but
    // never wider than the card less its margins and the plate's (updateRowWidth); both labels
    // end at the row's trailing edge and truncate at the tail, so neither runs out of the card.
    m_rowWidthConstraint = row->widthAnchor()->constraintEqualToConstant(naturalRowWidth());
    placeRowPlate(m_rowWidthConstraint->constant());
    NSLayoutConstraint::activateConstraints(
        NSArray::arrayWithObjects({
                                      row->bottomAnchor()->constraintEqualToAnchor(bottomAnchor(), -margin).get(),
                                      row->centerXAnchor()->constraintEqualToAnchor(centerXAnchor()).get(),
                                      m_rowWidthConstraint.get(),
                                      icon->widthAnchor()->constraintEqualToConstant(iconSide).get(),
                                      icon->heightAnchor()->constraintEqualToConstant(iconSide).get(),
                                      icon->bottomAnchor()->constraintEqualToAnchor(row->bottomAnchor()).get(),
                                      icon->leadingAnchor()->constraintEqualToAnchor(row->leadingAnchor()).get(),
                                      icon->topAnchor()->constraintEqualToAnchor(row->topAnchor()).get(),
                                      plate->leadingAnchor()->constraintEqualToAnchor(snapshot->leadingAnchor()).get(),
                                      plate->trailingAnchor()->constraintEqualToAnchor(snapshot->trailingAnchor()).get(),
                                      plate->topAnchor()->constraintEqualToAnchor(snapshot->topAnchor()).get(),
                                      plate->bottomAnchor()->constraintEqualToAnchor(snapshot->bottomAnchor()).get(),
                                      snapshot->topAnchor()->constraintEqualToAnchor(topAnchor(), margin).get(),
                                      snapshot->leadingAnchor()->constraintEqualToAnchor(leadingAnchor(), margin).get(),
                                      snapshot->trailingAnchor()->constraintEqualToAnchor(trailingAnchor(), -margin).get(),
                                      snapshot->bottomAnchor()->constraintEqualToAnchor(row->topAnchor(), -snapshotToRowGap).get(),
                                      name->topAnchor()->constraintEqualToAnchor(icon->topAnchor()).get(),
                                      name->leadingAnchor()->constraintEqualToAnchor(icon->trailingAnchor(), iconToTextGap).get(),
                                      bundleID->bottomAnchor()->constraintEqualToAnchor(icon->bottomAnchor()).get(),
                                      bundleID->leadingAnchor()->constraintEqualToAnchor(icon->trailingAnchor(), iconToTextGap).get(),
                                      name->trailingAnchor()->constraintEqualToAnchor(row->trailingAnchor()).get(),
                                      bundleID->trailingAnchor()->constraintEqualToAnchor(row->trailingAnchor()).get(),
                                  })
            .get());
}

void NimbrelApplicationLayoutContainer::updateWithLayoutStruct(NimbrelApplicationLayoutStruct* record)
{
    setLayoutStruct(record);
    // Each animation holds the card until it has run.
    Ref<NimbrelApplicationLayoutContainer> card(this);

    if (!record) {
        // Hidden at once; the views keep the last content, transparent. A fade-out still
        // running belongs to a record the card no longer holds: its completion must not bring
        // the card back.
        ++m_fadeNumber;
        setAlpha(0);
        UIView::animateWithDuration(fadeOutDuration, [card] { card->setAlpha(0); });
        return;
    }

    // Staged only: the card is still visible, and writing to the views now would show the new
    // content before the old has faded.
    m_applicationName = record->appName();
    m_applicationBundleID = record->appBundleID();
    m_snapshotImage = record->snapshot();
    m_applicationIconImage = record->icon();

    // Copied so that the completion can compare it with the number at that time. If it is 4 here
    // and a null update follows, the field becomes 5 and the completion stops. If another record
    // follows instead, it stays 4 and the completion goes on. A record set after the null one
    // starts with 5 and is shown normally.
    unsigned long long fade = m_fadeNumber;
    UIView::animateWithDuration(
        fadeOutDuration, [card] { card->setAlpha(0); },
        [card, fade](bool finished) {
            // Leaving here keeps the views' old content and the alpha of 0 that the null update
            // set.
            if (fade != card->m_fadeNumber)
                return;
            // The staging fields are read now, so the latest update's content is the one shown.
            card->showStagedContent();
            // After an interrupted fade-out, or if setLayoutStruct has cleared the record
            // meanwhile, the second animation also ends at 0: the views hold the new content but
            // the card stays transparent.
            bool visible = finished && card->layoutStruct();
            UIView::animateWithDuration(fadeInDuration, [card, visible] { card->setAlpha(visible ? 1 : 0); });
        });
}

void NimbrelApplicationLayoutContainer::showStagedContent()
{
    // The views are properties, so someone may have replaced one with null; as with a message
    // to nothing, that view is then skipped.
    if (m_snapshotImageView)
        m_snapshotImageView->setImage(m_snapshotImage);
    if (m_applicationIconImageView)
        m_applicationIconImageView->setImage(m_applicationIconImage);
    if (m_applicationNameLabel)
        m_applicationNameLabel->setText(m_applicationName.get());
    if (m_applicationBundleIDLabel)
        m_applicationBundleIDLabel->setText(m_applicationBundleID.get());
    updateRowWidth();
}

// Measures each label at the width its whole text needs, whatever its present frame. With a name
// of 120 points and an identifier of 180, the row needs 45 + 8 + 180 = 233. A label replaced with
// null counts as 0.
CGFloat NimbrelApplicationLayoutContainer::naturalRowWidth() const
{
    CGFloat name = m_applicationNameLabel ? m_applicationNameLabel->intrinsicContentSize().width : 0;
    CGFloat bundleID = m_applicationBundleIDLabel ? m_applicationBundleIDLabel->intrinsicContentSize().width : 0;
    return iconSide + iconToTextGap + std::max(name, bundleID);
}

void NimbrelApplicationLayoutContainer::updateRowWidth()
{
    if (!m_rowWidthConstraint)
        return;
    CGFloat width = naturalRowWidth();
    // A card that has no width yet (not laid out) sets no bound.
    CGFloat available = bounds().size.width - 2 * (margin + plateInsetX);
    if (available > 0)
        width = std::min(width, available);
    if (m_rowWidthConstraint->constant() != width) {
        m_rowWidthConstraint->setConstant(width);
        placeRowPlate(width);
    }
}

void NimbrelApplicationLayoutContainer::placeRowPlate(CGFloat rowWidth)
{
    if (m_rowPlateLayer)
        m_rowPlateLayer->setFrame(CGRectMake(-plateInsetX, -plateInsetY, rowWidth + 2 * plateInsetX, iconSide + 2 * plateInsetY));
}

// The colour is remembered even when there is no plate. setDropShadowView does not apply it, so a
// plate put in later needs another call to this method.
void NimbrelApplicationLayoutContainer::updateShadowWithColor(UIColor* color)
{
    m_dropShadowColor = color;
    if (m_dropShadowView)
        m_dropShadowView->layer()->setShadowColor(color ? color->CGColor() : nullptr);
}

void NimbrelApplicationLayoutContainer::setSnapshotImageView(Ref<UIImageView> view) { m_snapshotImageView = std::move(view); }

void NimbrelApplicationLayoutContainer::setApplicationIconImageView(Ref<UIImageView> view) { m_applicationIconImageView = std::move(view); }

void NimbrelApplicationLayoutContainer::setDropShadowView(Ref<UIView> view) { m_dropShadowView = std::move(view); }

void NimbrelApplicationLayoutContainer::setBottomViewContainer(Ref<UIView> view) { m_bottomViewContainer = std::move(view); }

void NimbrelApplicationLayoutContainer::setApplicationNameLabel(Ref<UILabel> label) { m_applicationNameLabel = std::move(label); }

void NimbrelApplicationLayoutContainer::setApplicationBundleIDLabel(Ref<UILabel> label) { m_applicationBundleIDLabel = std::move(label); }

void NimbrelApplicationLayoutContainer::setLayoutStruct(Ref<NimbrelApplicationLayoutStruct> record) { m_layoutStruct = std::move(record); }
