#pragma once

// UIView is a rectangle on screen that draws through its layer and takes part in the view
// tree, layout and the responder chain. Every view owns one CALayer (of the class that
// layerClass names), and the view's geometry and look are that layer's: frame, bounds and
// center come from the layer's bounds, position and transform; alpha, hidden, transform,
// background colour and clipping are the layer's properties. What a subtree shows is the
// composition of its layers, so a hidden or transparent superview hides or dims everything in
// it; the tint colour is the one property that views inherit explicitly (a view with no tint of
// its own takes its superview's).
//
//     Ref<UIView> host = make<UIView>()->initWithFrame(CGRectMake(0, 0, 390, 844));
//     Ref<UIView> card = make<UIView>()->init();
//     host->addSubview(card);
//     card->setTranslatesAutoresizingMaskIntoConstraints(false);
//     NSLayoutConstraint::activateConstraints(NSArray::arrayWithObjects({
//         card->topAnchor()->constraintEqualToAnchor(host->safeAreaLayoutGuide()->topAnchor(), 16).get(),
//         card->leadingAnchor()->constraintEqualToAnchor(host->leadingAnchor(), 16).get(),
//         card->widthAnchor()->constraintEqualToConstant(200).get(),
//         card->heightAnchor()->constraintEqualToConstant(100).get() }).get());
//     card->frame(); // laid out before it is read
//
// Layout: each view is an item of the process's constraint engine. A view that translates its
// autoresizing mask (the default) keeps the frame it is given; one that does not gets its frame
// from its constraints. Reading geometry (frame, bounds, center, point conversion, hit tests)
// first brings layout up to date when anything changed since the last pass, and then runs
// layoutSubviews, through the run time, on views whose size changed or that asked for it.
//
// The methods that the platform calls back or that others reach by name (init, initWithFrame:,
// didMoveToWindow, layoutSubviews, updateConstraints, nextResponder, ...) are registered under
// their selectors, and the toolkit itself always sends them through the run time, so hooks and
// subclass overrides apply. A subclass that overrides one registers it again on its own class;
// its C++ "super" call is the base class's member called directly.
//
// Ownership: a view owns its subviews (and its layer, and so their layers); its superview is a
// plain back-pointer, cleared when the superview goes.

#include <uikit/LayoutItem.h>
#include <uikit/NSLayoutAnchor.h>
#include <uikit/UIAccessibility.h>
#include <uikit/UIColor.h>
#include <uikit/UIGeometry.h>
#include <uikit/UIResponder.h>

#include <functional>
#include <vector>

class CALayer;
class NSArray;
class UILayoutGuide;
class UIViewController;
class UIWindow;

namespace uikit {
class LayoutCoordinator;
}

enum UIViewContentMode : NSInteger {
    UIViewContentModeScaleToFill = 0,
    UIViewContentModeScaleAspectFit = 1,
    UIViewContentModeScaleAspectFill = 2,
    UIViewContentModeRedraw = 3,
    UIViewContentModeCenter = 4,
};

using UIViewAnimationOptions = NSUInteger;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionBeginFromCurrentState = 1 << 2;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseInOut = 0 << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseIn = 1 << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseOut = 2 << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveLinear = 3 << 16;

using UIViewAnimations = std::function<void()>;
using UIViewAnimationCompletion = std::function<void(bool finished)>;

class UIView : public UIResponder {
public:
    static Class staticClass();
    // The class of layer a view of this class is made with; subclasses answer their own.
    static Class layerClass();

    UIView();
    ~UIView() override;

    // The platform's initialisers: init is initWithFrame: with a zero frame. Both give the
    // view itself.
    Ref<UIView> init();
    Ref<UIView> initWithFrame(CGRect);

    // Geometry, in the superview's coordinates (frame, center) and the view's own (bounds).
    CGRect frame() const;
    void setFrame(CGRect);
    CGRect bounds() const;
    void setBounds(CGRect);
    CGPoint center() const;
    void setCenter(CGPoint);
    CGAffineTransform transform() const;
    void setTransform(CGAffineTransform);

    // Look.
    CGFloat alpha() const;
    void setAlpha(CGFloat);
    bool isHidden() const;
    void setHidden(bool);
    UIColor* backgroundColor() const { return m_backgroundColor.get(); }
    void setBackgroundColor(Ref<UIColor>);
    bool clipsToBounds() const;
    void setClipsToBounds(bool);
    UIViewContentMode contentMode() const { return m_contentMode; }
    void setContentMode(UIViewContentMode);
    // The effective tint: the view's own, else its superview's, else the default system blue.
    UIColor* tintColor() const;
    // Null goes back to inheriting. Views whose effective tint changes hear tintColorDidChange.
    void setTintColor(Ref<UIColor>);
    void tintColorDidChange() { }
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    NSInteger tag() const { return m_tag; }
    void setTag(NSInteger tag) { m_tag = tag; }
    CALayer* layer() const { return m_layer.get(); }

    // The tree.
    UIView* superview() const { return m_superview; }
    // A new array of the subviews, back to front.
    Ref<NSArray> subviews() const;
    const std::vector<Ref<UIView>>& subviewList() const { return m_subviews; }
    // The window at the root of the view's tree, or null.
    UIWindow* window() const;
    // Adds the view in front of the other subviews, taking it from its old superview first; a
    // view already here comes to the front. A view cannot be added to itself or to a view
    // inside it; that is refused with a diagnostic line.
    void addSubview(Ref<UIView>);
    void insertSubview(Ref<UIView>, NSInteger atIndex);
    void bringSubviewToFront(UIView*);
    void sendSubviewToBack(UIView*);
    // Leaves the superview; the view's constraints with views outside it are deactivated.
    void removeFromSuperview();
    bool isDescendantOfView(UIView*) const;

    // Sent through the run time around every change of superview and window (the window ones
    // to every view of the subtree whose window changes).
    void willMoveToSuperview(UIView*) { }
    void didMoveToSuperview() { }
    void willMoveToWindow(UIWindow*) { }
    void didMoveToWindow() { }
    void didAddSubview(UIView*) { }
    void willRemoveSubview(UIView*) { }

    // The view controller whose root view this is, else the superview.
    UIResponder* nextResponder() const;
    // The view controller whose root view this is, or null.
    UIViewController* owningViewController() const;

    // Point and rectangle conversion through every transform on the way. A null view stands
    // for the window's space (the root's, when the view is in no window).
    CGPoint convertPointFromView(CGPoint, UIView*) const;
    CGPoint convertPointToView(CGPoint, UIView*) const;
    CGRect convertRectFromView(CGRect, UIView*) const;
    CGRect convertRectToView(CGRect, UIView*) const;

    // The frontmost visible, interactive view under the point (in this view's coordinates).
    UIView* hitTest(CGPoint, Object* event);
    bool pointInside(CGPoint, Object* event) const;

    // Layout.
    bool translatesAutoresizingMaskIntoConstraints() const { return m_translatesAutoresizingMask; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool);
    NSLayoutYAxisAnchor* topAnchor() const { return m_anchors.top(this, m_layoutItem); }
    NSLayoutYAxisAnchor* bottomAnchor() const { return m_anchors.bottom(this, m_layoutItem); }
    NSLayoutXAxisAnchor* leadingAnchor() const { return m_anchors.leading(this, m_layoutItem); }
    NSLayoutXAxisAnchor* trailingAnchor() const { return m_anchors.trailing(this, m_layoutItem); }
    NSLayoutXAxisAnchor* centerXAnchor() const { return m_anchors.centerX(this, m_layoutItem); }
    NSLayoutYAxisAnchor* centerYAnchor() const { return m_anchors.centerY(this, m_layoutItem); }
    NSLayoutDimension* widthAnchor() const { return m_anchors.width(this, m_layoutItem); }
    NSLayoutDimension* heightAnchor() const { return m_anchors.height(this, m_layoutItem); }
    // The part of the view that the screen's safe-area insets leave free.
    UILayoutGuide* safeAreaLayoutGuide() const;
    // How far the screen's safe area reaches into the view; zero while it is in no window.
    UIEdgeInsets safeAreaInsets() const;
    // The active constraints this view holds: those between views whose nearest common
    // ancestor it is, and its own size constants.
    Ref<NSArray> constraints() const;

    void setNeedsLayout();
    // Brings the layout of every view up to date now, inside an animation block too (where the
    // frame changes then animate).
    void layoutIfNeeded();
    // Places subviews by hand; the base does nothing (constraints are already applied).
    void layoutSubviews() { }
    void setNeedsUpdateConstraints();
    bool needsUpdateConstraints() const { return m_needsUpdateConstraints; }
    void updateConstraintsIfNeeded();
    // Changes the view's own constraints before a layout pass; the base does nothing.
    void updateConstraints() { }

    // The natural size, used by layout where nothing else decides a dimension;
    // UIViewNoIntrinsicMetric for none. The base has none.
    CGSize intrinsicContentSize() const { return CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric); }
    // Tells layout to ask intrinsicContentSize again.
    void invalidateIntrinsicContentSize();
    CGSize sizeThatFits(CGSize size) const;
    void sizeToFit();

    // Animations. The block's changes to view properties (alpha, transform, background colour,
    // frame, bounds, center) take their new model values at once and are drawn moving from
    // what is drawn now to them over the duration, after the delay. The completion runs once,
    // when the last of them has ended, told whether all ran to their ends; a block that
    // changes nothing still completes after delay + duration, finished. Each animation holds
    // the views it changes until it has run.
    static void animateWithDuration(double duration, UIViewAnimations animations);
    static void animateWithDuration(double duration, UIViewAnimations animations, UIViewAnimationCompletion completion);
    static void animateWithDuration(
        double duration, double delay, UIViewAnimationOptions, UIViewAnimations animations, UIViewAnimationCompletion completion);
    // A spring that settles within the duration (see quartz's Spring.h); the curve bits of the
    // options do not change a spring, and every new animation starts from what is drawn, so
    // "begin from current state" is the rule rather than an option.
    static void animateWithDuration(double duration, double delay, double dampingRatio, double initialSpringVelocity,
        UIViewAnimationOptions, UIViewAnimations animations, UIViewAnimationCompletion completion);
    // Runs the block with its changes drawn at once.
    static void performWithoutAnimation(UIViewAnimations);

    // What the screen reader reads of the view (see UIAccessibility.h). A plain view is not an
    // element and has no label or traits; controls and labels answer for themselves. A view that
    // is not an element but has accessibilityElements is read through them, in their order,
    // instead of through its subviews; the array is held strongly.
    bool isAccessibilityElement() const { return m_isAccessibilityElement; }
    void setIsAccessibilityElement(bool element) { m_isAccessibilityElement = element; }
    NSString* accessibilityLabel() const { return m_accessibilityLabel.get(); }
    void setAccessibilityLabel(NSString*);
    UIAccessibilityTraits accessibilityTraits() const { return m_accessibilityTraits; }
    void setAccessibilityTraits(UIAccessibilityTraits traits) { m_accessibilityTraits = traits; }
    NSArray* accessibilityElements() const { return m_accessibilityElements.get(); }
    void setAccessibilityElements(NSArray*);

    // The layout's handle for this view.
    uikit::LayoutItem layoutItem() const { return m_layoutItem; }
    // The untransformed rectangle layout places: the bounds' size around the center.
    CGRect layoutFrame() const;

protected:
    // Inside an animation block, keeps the view alive until the block's animations have run.
    // Every setter of an animatable property calls it.
    void noteChangeForAnimation();
    // Gives layout the natural size directly, where asking intrinsicContentSize through the
    // run time is not possible yet (in a constructor).
    void setIntrinsicSizeForLayout(CGSize);

private:
    friend class uikit::LayoutCoordinator;
    friend class UIViewController;

    void moveSubview(UIView*, std::size_t index);
    void placeSublayer(UIView*);
    void detachFromSuperview();
    void propagateTintChange();
    void applyLayoutFrame(CGRect);
    void layoutFrameChangedByHand(CGSize oldSize);
    UIEdgeInsets safeAreaInsetsFromScreen(UIEdgeInsets screenInsets) const;

    Ref<CALayer> m_layer;
    UIView* m_superview { nullptr };
    std::vector<Ref<UIView>> m_subviews;
    WeakRef<UIViewController> m_viewController;
    Ref<UIColor> m_backgroundColor;
    Ref<UIColor> m_tintColor;
    UIViewContentMode m_contentMode { UIViewContentModeScaleToFill };
    bool m_userInteractionEnabled { true };
    NSInteger m_tag { 0 };

    bool m_isAccessibilityElement { false };
    Ref<NSString> m_accessibilityLabel;
    UIAccessibilityTraits m_accessibilityTraits { UIAccessibilityTraitNone };
    Ref<NSArray> m_accessibilityElements;

    uikit::LayoutItem m_layoutItem;
    bool m_translatesAutoresizingMask { true };
    bool m_needsLayout { false };
    bool m_needsUpdateConstraints { false };
    bool m_frameSetByHand { false };
    NSLayoutAnchorSet m_anchors;
    mutable Ref<UILayoutGuide> m_safeAreaLayoutGuide;
};
