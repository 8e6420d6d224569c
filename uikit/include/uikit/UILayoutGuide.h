#pragma once

// A layout guide: a rectangle that layout knows but nothing draws, placed at fixed insets
// inside its owning view. Views have one, the safe-area guide, whose insets are how far the
// screen's safe area (the status bar above, the home indicator below) reaches into the view:
//
//     card->topAnchor()->constraintEqualToAnchor(host->safeAreaLayoutGuide()->topAnchor(), 16);
//
// The guide's insets follow the view's place in its window at every layout pass; while the
// view is in no window they are zero.

#include <foundation/NSObject.h>
#include <uikit/Layout/LayoutTypes.h>
#include <uikit/NSLayoutAnchor.h>
#include <uikit/UIGeometry.h>

class UIView;

class UILayoutGuide : public NSObject {
public:
    static Class staticClass();

    UILayoutGuide() = default;
    ~UILayoutGuide() override;

    // The view the guide belongs to, or null once it is gone.
    UIView* owningView() const;
    // The guide's rectangle in the owning view's coordinates, laid out first.
    CGRect layoutFrame() const;

    NSLayoutYAxisAnchor* topAnchor() const;
    NSLayoutYAxisAnchor* bottomAnchor() const;
    NSLayoutXAxisAnchor* leadingAnchor() const;
    NSLayoutXAxisAnchor* trailingAnchor() const;
    NSLayoutXAxisAnchor* centerXAnchor() const;
    NSLayoutYAxisAnchor* centerYAnchor() const;
    NSLayoutDimension* widthAnchor() const;
    NSLayoutDimension* heightAnchor() const;

    layout::ItemId layoutItem() const { return m_layoutItem; }
    UIEdgeInsets insets() const { return m_insets; }

    // For the owning view: a guide of its item, at the insets.
    static Ref<UILayoutGuide> makeForView(UIView*, UIEdgeInsets);
    void setInsets(UIEdgeInsets);

private:
    NSLayoutAnchor* anchor(layout::LayoutAttribute) const;

    WeakRef<UIView> m_owningView;
    layout::ItemId m_layoutItem;
    UIEdgeInsets m_insets;
    mutable Ref<NSLayoutAnchor> m_anchors[8];
};
