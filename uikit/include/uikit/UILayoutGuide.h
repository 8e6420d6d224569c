#pragma once

// A layout guide: a rectangle that layout knows but nothing draws, placed at fixed insets
// inside its owning view. Views have one, the safe-area guide, whose insets are how far the
// screen's safe area (the status bar above, the home indicator below) reaches into the view:
//
//     void pinBelowTheStatusBar(UIView* card, UIView* host)
//     {
//         card->topAnchor()->constraintEqualToAnchor(host->safeAreaLayoutGuide()->topAnchor(), 16)->setActive(true);
//     }
//
// The guide's insets follow the view's place in its window at every layout pass; while the
// view is in no window they are zero.

#include <foundation/NSObject.h>
#include <uikit/LayoutItem.h>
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

    NSLayoutYAxisAnchor* topAnchor() const { return m_anchors.top(this, m_layoutItem); }
    NSLayoutYAxisAnchor* bottomAnchor() const { return m_anchors.bottom(this, m_layoutItem); }
    NSLayoutXAxisAnchor* leadingAnchor() const { return m_anchors.leading(this, m_layoutItem); }
    NSLayoutXAxisAnchor* trailingAnchor() const { return m_anchors.trailing(this, m_layoutItem); }
    NSLayoutXAxisAnchor* centerXAnchor() const { return m_anchors.centerX(this, m_layoutItem); }
    NSLayoutYAxisAnchor* centerYAnchor() const { return m_anchors.centerY(this, m_layoutItem); }
    NSLayoutDimension* widthAnchor() const { return m_anchors.width(this, m_layoutItem); }
    NSLayoutDimension* heightAnchor() const { return m_anchors.height(this, m_layoutItem); }

    uikit::LayoutItem layoutItem() const { return m_layoutItem; }
    UIEdgeInsets insets() const { return m_insets; }

    // For the owning view: a guide of its item, at the insets.
    static Ref<UILayoutGuide> makeForView(UIView*, UIEdgeInsets);
    void setInsets(UIEdgeInsets);

private:
    WeakRef<UIView> m_owningView;
    uikit::LayoutItem m_layoutItem;
    UIEdgeInsets m_insets;
    NSLayoutAnchorSet m_anchors;
};
