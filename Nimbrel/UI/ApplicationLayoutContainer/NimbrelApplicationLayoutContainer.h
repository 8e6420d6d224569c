#pragma once

// NimbrelApplicationLayoutContainer is the preview card above the router: the snapshot of
// one application, large and rounded over a plate that casts a soft shadow, and under it a
// row with the application's icon, its name and its bundle identifier.
//
//     Ref<NimbrelApplicationLayoutContainer> card = make<NimbrelApplicationLayoutContainer>();
//     card->init();
//     card->updateWithLayoutStruct(record); // fades out (0.1 s), swaps, fades in (0.3 s)
//     card->updateWithLayoutStruct(nullptr); // transparent at once
//
// An update writes the record's content into staging fields at once; the views take it only
// when the fade-out ends, so a second update before then is the one that is shown. The record
// itself (layoutStruct) changes as soon as the call returns, so the host can compare it by
// identity with the next record under the finger.
//
// The card is never drawn without a record: an update with null cancels the fades still
// pending, and a fade-in brings the card back only while it still holds a record.
//
// The row under the snapshot is as wide as the icon, the gap and the wider label, bounded by
// the card's width less its margins and the plate's; the card works that width out whenever
// its content changes, and both labels truncate at the tail.
//
// The row stands on a rounded plate of the appearance's background colour, mostly opaque, so
// that its text reads whatever lies under the card: over a white application the dark
// appearance's translucent blur is a middle grey on which neither white nor grey text stands
// out, and over a dark one the light appearance's is. The bundle identifier is the label
// colour at 0.7 rather than the secondary label colour, which reads at about 3.5:1 even on
// white: it stays the fainter of the two, and reads on the plate.
//
// Pitfall: a fade-out that the animation service reports as not finished still swaps the
// content, but fades the card to transparent rather than back in. The row's bound is the
// card's width when the content changes; a card resized later keeps it until the next change.

#include <quartz/CALayer.h>
#include <uikit/NSLayoutConstraint.h>
#include <uikit/UIColor.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>
#include <uikit/UILabel.h>
#include <uikit/UIView.h>

#include <UI/ApplicationLayoutStruct/NimbrelApplicationLayoutStruct.h>

class NimbrelApplicationLayoutContainer : public UIView {
public:
    static Class staticClass();

    NimbrelApplicationLayoutContainer() = default;
    ~NimbrelApplicationLayoutContainer() override;

    // An empty card, its views built once.
    Ref<NimbrelApplicationLayoutContainer> init();
    // A card showing the record at once, with no animation.
    Ref<NimbrelApplicationLayoutContainer> initWithLayoutStruct(NimbrelApplicationLayoutStruct*);

    // Shows another record with a cross-fade, or hides the card for null.
    void updateWithLayoutStruct(NimbrelApplicationLayoutStruct*);
    void setupContainer();
    void setupSubviews();
    void activateConstraints();
    void updateShadowWithColor(UIColor*);

    UIImageView* snapshotImageView() const { return m_snapshotImageView.get(); }
    void setSnapshotImageView(Ref<UIImageView>);
    UIImageView* applicationIconImageView() const { return m_applicationIconImageView.get(); }
    void setApplicationIconImageView(Ref<UIImageView>);
    UIView* dropShadowView() const { return m_dropShadowView.get(); }
    void setDropShadowView(Ref<UIView>);
    UIView* bottomViewContainer() const { return m_bottomViewContainer.get(); }
    void setBottomViewContainer(Ref<UIView>);
    // The plate behind the row's icon and labels, a sublayer of the row's layer reaching a
    // little past the row's edges.
    CALayer* rowPlateLayer() const { return m_rowPlateLayer.get(); }
    UILabel* applicationNameLabel() const { return m_applicationNameLabel.get(); }
    void setApplicationNameLabel(Ref<UILabel>);
    UILabel* applicationBundleIDLabel() const { return m_applicationBundleIDLabel.get(); }
    void setApplicationBundleIDLabel(Ref<UILabel>);
    NimbrelApplicationLayoutStruct* layoutStruct() const { return m_layoutStruct.get(); }
    void setLayoutStruct(Ref<NimbrelApplicationLayoutStruct>);

    // For the screen reader the card is one element that reads the record it holds: the
    // application's name and bundle identifier ("Notes, com.example.notes"); null without one.
    Ref<NSString> accessibilityLabel() const;

private:
    // Copies the staged content into the views.
    void showStagedContent();
    CGFloat naturalRowWidth() const;
    void updateRowWidth();
    void placeRowPlate(CGFloat rowWidth);

    Ref<NSString> m_applicationName;
    Ref<NSString> m_applicationBundleID;
    Ref<UIColor> m_dropShadowColor;
    Ref<UIImage> m_snapshotImage;
    Ref<UIImage> m_applicationIconImage;
    Ref<UIImageView> m_snapshotImageView;
    Ref<UIImageView> m_applicationIconImageView;
    Ref<UIView> m_dropShadowView;
    Ref<UIView> m_bottomViewContainer;
    Ref<CALayer> m_rowPlateLayer;
    Ref<UILabel> m_applicationNameLabel;
    Ref<UILabel> m_applicationBundleIDLabel;
    Ref<NimbrelApplicationLayoutStruct> m_layoutStruct;
    Ref<NSLayoutConstraint> m_rowWidthConstraint;
    // Counts the updates with null; a fade-out completion that sees another number is stale.
    unsigned long long m_fadeNumber { 0 };
};
