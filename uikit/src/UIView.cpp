// The view tree, the look of a view, the responder chain and the registration of UIView with the
// run time. Geometry and point conversion are in UIViewGeometry.cpp, anchors and layout in
// UIViewLayout.cpp, the animation calls in UIViewAnimation.cpp.

#include "LayoutCoordinator.h"
#include "ViewAnimationContext.h"

#include <foundation/NSArray.h>
#include <quartz/CALayer.h>
#include <runtime/ClassBuilder.h>
#include <runtime/Diagnostics.h>
#include <uikit/UILayoutGuide.h>
#include <uikit/UIView.h>
#include <uikit/UIViewController.h>
#include <uikit/UIWindow.h>

#include <algorithm>

using uikit::LayoutCoordinator;

namespace {

// The view and every view inside it, the view first, each view before its subviews.
std::vector<Ref<UIView>> subtreeOf(UIView* root)
{
    // The list doubles as the work queue and is walked by index, because push_back may move its
    // storage. Its references also keep the views alive while callers send them messages.
    std::vector<Ref<UIView>> views { root };
    for (std::size_t i = 0; i < views.size(); ++i) {
        for (const Ref<UIView>& subview : views[i]->subviewList())
            views.push_back(subview);
    }
    return views;
}

using Animate1 = void (*)(double, UIViewAnimations);
using Animate2 = void (*)(double, UIViewAnimations, UIViewAnimationCompletion);
using Animate3 = void (*)(double, double, UIViewAnimationOptions, UIViewAnimations, UIViewAnimationCompletion);
using Animate4 = void (*)(double, double, double, double, UIViewAnimationOptions, UIViewAnimations, UIViewAnimationCompletion);

}

Class UIView::staticClass()
{
    // Built once, on the first call. The casts near the end pick one overload of
    // animateWithDuration for each selector, as the bare name would be ambiguous.
    static Class cls
        = rt::ClassBuilder<UIView>("UIView", UIResponder::staticClass())
              .classMethod<&UIView::layerClass>("layerClass")
              .method<&UIView::init>("init")
              .method<&UIView::initWithFrame>("initWithFrame:")
              .method<&UIView::frame>("frame")
              .method<&UIView::setFrame>("setFrame:")
              .method<&UIView::bounds>("bounds")
              .method<&UIView::setBounds>("setBounds:")
              .method<&UIView::center>("center")
              .method<&UIView::setCenter>("setCenter:")
              .method<&UIView::transform>("transform")
              .method<&UIView::setTransform>("setTransform:")
              .method<&UIView::alpha>("alpha")
              .method<&UIView::setAlpha>("setAlpha:")
              .method<&UIView::isHidden>("isHidden")
              .method<&UIView::setHidden>("setHidden:")
              .method<&UIView::backgroundColor>("backgroundColor")
              .method<&UIView::setBackgroundColor>("setBackgroundColor:")
              .method<&UIView::clipsToBounds>("clipsToBounds")
              .method<&UIView::setClipsToBounds>("setClipsToBounds:")
              .method<&UIView::contentMode>("contentMode")
              .method<&UIView::setContentMode>("setContentMode:")
              .method<&UIView::tintColor>("tintColor")
              .method<&UIView::setTintColor>("setTintColor:")
              .method<&UIView::tintColorDidChange>("tintColorDidChange")
              .method<&UIView::isUserInteractionEnabled>("isUserInteractionEnabled")
              .method<&UIView::setUserInteractionEnabled>("setUserInteractionEnabled:")
              .method<&UIView::tag>("tag")
              .method<&UIView::setTag>("setTag:")
              .method<&UIView::layer>("layer")
              .method<&UIView::superview>("superview")
              .method<&UIView::subviews>("subviews")
              .method<&UIView::window>("window")
              .method<&UIView::addSubview>("addSubview:")
              .method<&UIView::insertSubview>("insertSubview:atIndex:")
              .method<&UIView::bringSubviewToFront>("bringSubviewToFront:")
              .method<&UIView::sendSubviewToBack>("sendSubviewToBack:")
              .method<&UIView::removeFromSuperview>("removeFromSuperview")
              .method<&UIView::isDescendantOfView>("isDescendantOfView:")
              .method<&UIView::willMoveToSuperview>("willMoveToSuperview:")
              .method<&UIView::didMoveToSuperview>("didMoveToSuperview")
              .method<&UIView::willMoveToWindow>("willMoveToWindow:")
              .method<&UIView::didMoveToWindow>("didMoveToWindow")
              .method<&UIView::didAddSubview>("didAddSubview:")
              .method<&UIView::willRemoveSubview>("willRemoveSubview:")
              .method<&UIView::nextResponder>("nextResponder")
              .method<&UIView::convertPointFromView>("convertPoint:fromView:")
              .method<&UIView::convertPointToView>("convertPoint:toView:")
              .method<&UIView::convertRectFromView>("convertRect:fromView:")
              .method<&UIView::convertRectToView>("convertRect:toView:")
              .method<&UIView::hitTest>("hitTest:withEvent:")
              .method<&UIView::pointInside>("pointInside:withEvent:")
              .method<&UIView::translatesAutoresizingMaskIntoConstraints>("translatesAutoresizingMaskIntoConstraints")
              .method<&UIView::setTranslatesAutoresizingMaskIntoConstraints>("setTranslatesAutoresizingMaskIntoConstraints:")
              .method<&UIView::topAnchor>("topAnchor")
              .method<&UIView::bottomAnchor>("bottomAnchor")
              .method<&UIView::leadingAnchor>("leadingAnchor")
              .method<&UIView::trailingAnchor>("trailingAnchor")
              .method<&UIView::centerXAnchor>("centerXAnchor")
              .method<&UIView::centerYAnchor>("centerYAnchor")
              .method<&UIView::widthAnchor>("widthAnchor")
              .method<&UIView::heightAnchor>("heightAnchor")
              .method<&UIView::safeAreaLayoutGuide>("safeAreaLayoutGuide")
              .method<&UIView::safeAreaInsets>("safeAreaInsets")
              .method<&UIView::constraints>("constraints")
              .method<&UIView::setNeedsLayout>("setNeedsLayout")
              .method<&UIView::layoutIfNeeded>("layoutIfNeeded")
              .method<&UIView::layoutSubviews>("layoutSubviews")
              .method<&UIView::setNeedsUpdateConstraints>("setNeedsUpdateConstraints")
              .method<&UIView::needsUpdateConstraints>("needsUpdateConstraints")
              .method<&UIView::updateConstraintsIfNeeded>("updateConstraintsIfNeeded")
              .method<&UIView::updateConstraints>("updateConstraints")
              .method<&UIView::intrinsicContentSize>("intrinsicContentSize")
              .method<&UIView::invalidateIntrinsicContentSize>("invalidateIntrinsicContentSize")
              .method<&UIView::sizeThatFits>("sizeThatFits:")
              .method<&UIView::sizeToFit>("sizeToFit")
              .method<&UIView::isAccessibilityElement>("isAccessibilityElement")
              .method<&UIView::setIsAccessibilityElement>("setIsAccessibilityElement:")
              .method<&UIView::accessibilityLabel>("accessibilityLabel")
              .method<&UIView::setAccessibilityLabel>("setAccessibilityLabel:")
              .method<&UIView::accessibilityTraits>("accessibilityTraits")
              .method<&UIView::setAccessibilityTraits>("setAccessibilityTraits:")
              .method<&UIView::accessibilityElements>("accessibilityElements")
              .method<&UIView::setAccessibilityElements>("setAccessibilityElements:")
              .classMethod<static_cast<Animate1>(&UIView::animateWithDuration)>("animateWithDuration:animations:")
              .classMethod<static_cast<Animate2>(&UIView::animateWithDuration)>("animateWithDuration:animations:completion:")
              .classMethod<static_cast<Animate3>(&UIView::animateWithDuration)>("animateWithDuration:delay:options:animations:completion:")
              .classMethod<static_cast<Animate4>(&UIView::animateWithDuration)>(
                  "animateWithDuration:delay:usingSpringWithDamping:initialSpringVelocity:options:animations:completion:")
              .classMethod<&UIView::performWithoutAnimation>("performWithoutAnimation:")
              .build();
    return cls;
}

Class UIView::layerClass() { return CALayer::staticClass(); }

UIView::UIView()
{
    // Views are made and moved on the main thread only; moveSubview checks the same.
    rt::assertMainThread();
    // The runtime class is already this view's, so a subclass's layerClass is the one asked.
    Class cls = msgSend<Class>(isa(), NIM_SEL("layerClass"));
    // If layerClass gives null or a class that is not a kind of CALayer, a plain layer is used
    // instead, so the rest of the class can use m_layer without a check.
    Ref<Object> made = cls ? cls->createInstance() : nullptr;
    if (CALayer* layer = objectCast<CALayer>(made.get()))
        m_layer = layer;
    else
        m_layer = CALayer::layer();
    m_layer->setDelegate(this);
    // Registers the view with the layout coordinator; the destructor's removeView is the
    // counterpart.
    m_layoutItem = uikit::publicItem(LayoutCoordinator::shared().addView(this));
}

UIView::~UIView()
{
    // A dying view is a root (its superview would otherwise hold it), so only a window's death
    // takes views out of a window: those that outlive it hear of it, as on the platform.
    bool wasWindow = isKindOfClass(UIWindow::staticClass());
    // These references keep the survivors alive while the messages below are sent.
    std::vector<Ref<UIView>> survivors;
    // Subviews that outlive this view become roots of their own, keeping their own layout.
    for (const Ref<UIView>& subview : m_subviews) {
        // The superview link is a bare pointer that does not keep its target alive, so it must be
        // cleared before this view is gone.
        subview->m_superview = nullptr;
        subview->m_layer->removeFromSuperlayer();
        LayoutCoordinator::shared().viewMoved(subview.get(), nullptr);
        // One reference is the one in m_subviews; a higher count means that someone else holds the
        // subview too.
        if (wasWindow && subview->refCount() > 1)
            survivors.push_back(subview);
    }
    LayoutCoordinator::shared().removeView(this);
    // Sent only after every subview has been detached, so that window() already gives null inside
    // these callbacks.
    for (const Ref<UIView>& survivor : survivors) {
        for (const Ref<UIView>& each : subtreeOf(survivor.get())) {
            msgSend<void>(each, NIM_SEL("willMoveToWindow:"), static_cast<UIWindow*>(nullptr));
            msgSend<void>(each, NIM_SEL("didMoveToWindow"));
        }
    }
}

Ref<UIView> UIView::init()
{
    // As on the platform, init goes through initWithFrame: so that a subclass's override of
    // it runs.
    Ref<UIView> result = msgSend<Ref<UIView>>(this, NIM_SEL("initWithFrame:"), CGRectZero);
    // An initialiser gives the object itself or null; another object would be held by nothing
    // once this call returns, so it counts as a failure.
    return result.get() == this ? this : nullptr;
}

Ref<UIView> UIView::initWithFrame(CGRect frame)
{
    // Called directly, not through the run time, unlike the call to initWithFrame: in init.
    setFrame(frame);
    return this;
}

UIViewController* UIView::owningViewController() const { return m_viewController.get(); }

void UIView::noteChangeForAnimation() { uikit::noteViewChangedForAnimation(this); }

CGFloat UIView::alpha() const { return m_layer->opacity(); }

void UIView::setAlpha(CGFloat alpha)
{
    // The note is made while the layer still has its old opacity; setBackgroundColor keeps the
    // same order.
    noteChangeForAnimation();
    m_layer->setOpacity(alpha);
}

bool UIView::isHidden() const { return m_layer->isHidden(); }

void UIView::setHidden(bool hidden)
{
    // Setting the same state again must not ask the stack views for new work.
    if (hidden == m_layer->isHidden())
        return;
    m_layer->setHidden(hidden);
    // Stack views leave hidden arranged views out.
    LayoutCoordinator::shared().arrangementsChanged();
}

void UIView::setBackgroundColor(Ref<UIColor> color)
{
    noteChangeForAnimation();
    // The colour object is kept beside the layer's value, which is only its CGColor. Null clears
    // both.
    m_backgroundColor = color;
    m_layer->setBackgroundColor(color ? color->CGColor() : nullptr);
}

bool UIView::clipsToBounds() const { return m_layer->masksToBounds(); }

void UIView::setClipsToBounds(bool clips) { m_layer->setMasksToBounds(clips); }

void UIView::setContentMode(UIViewContentMode mode)
{
    m_contentMode = mode;
    switch (mode) {
    case UIViewContentModeScaleAspectFit:
        m_layer->setContentsGravity(CALayerContentsGravity::ResizeAspect);
        break;
    case UIViewContentModeScaleAspectFill:
        m_layer->setContentsGravity(CALayerContentsGravity::ResizeAspectFill);
        break;
    case UIViewContentModeCenter:
        m_layer->setContentsGravity(CALayerContentsGravity::Center);
        break;
    // Modes without a case of their own are drawn stretched to the bounds.
    default:
        m_layer->setContentsGravity(CALayerContentsGravity::Resize);
        break;
    }
}

UIColor* UIView::tintColor() const
{
    // The nearest tint wins, starting with the view's own. If no view up to the root has one, the
    // system blue is used, so the result does not depend on being in a window.
    for (const UIView* view = this; view; view = view->m_superview) {
        if (view->m_tintColor)
            return view->m_tintColor.get();
    }
    return UIColor::systemBlueColor();
}

void UIView::setTintColor(Ref<UIColor> color)
{
    // Held by a reference because the assignment may release the last other one, and the
    // comparison below needs the old object alive. What counts is the effective tint: clearing a
    // view's own colour tells nobody if the inherited one is the same object.
    Ref<UIColor> before = tintColor();
    m_tintColor = std::move(color);
    if (tintColor() != before.get())
        propagateTintChange();
}

void UIView::propagateTintChange()
{
    // The view, and every view below it that inherits its tint, hears of the change.
    std::vector<Ref<UIView>> views { this };
    for (std::size_t i = 0; i < views.size(); ++i) {
        // Sent through the run time so that overrides run; UIImageView uses this to recolour
        // template images.
        msgSend<void>(views[i], NIM_SEL("tintColorDidChange"));
        for (const Ref<UIView>& subview : views[i]->m_subviews) {
            // A subview with its own tint stops the walk, since the views below it take their tint
            // from there.
            if (!subview->m_tintColor)
                views.push_back(subview);
        }
    }
}

Ref<NSArray> UIView::subviews() const
{
    // A copy, so a caller can add or remove subviews while going through the array.
    std::vector<Ref<Object>> objects(m_subviews.begin(), m_subviews.end());
    return make<NSArray>(std::move(objects));
}

UIWindow* UIView::window() const
{
    // The window is not stored but found at the root, so it is right as soon as the superview
    // links are. A window gives itself, and a tree under any other root gives null.
    const UIView* root = this;
    while (root->m_superview)
        root = root->m_superview;
    return objectCast<UIWindow>(const_cast<UIView*>(root));
}

bool UIView::isDescendantOfView(UIView* ancestor) const
{
    if (!ancestor)
        return false;
    // The walk starts at the view itself, so a view counts as its own descendant; moveSubview
    // relies on this to refuse adding a view to itself.
    for (const UIView* view = this; view; view = view->m_superview) {
        if (view == ancestor)
            return true;
    }
    return false;
}

// The full count means the front. If the view is already a subview, moveSubview takes it out and
// then cuts the index down: with three subviews, 3 becomes 2.
void UIView::addSubview(Ref<UIView> view) { moveSubview(view.get(), m_subviews.size()); }

void UIView::insertSubview(Ref<UIView> view, NSInteger index)
{
    // A negative index means the back; converted as it is, it would become a huge unsigned number
    // and land in front.
    std::size_t position = index < 0 ? 0 : static_cast<std::size_t>(index);
    moveSubview(view.get(), position);
}

void UIView::bringSubviewToFront(UIView* view)
{
    // Only reorders existing subviews; null or a view from elsewhere is ignored, not added.
    if (view && view->m_superview == this)
        moveSubview(view, m_subviews.size());
}

void UIView::sendSubviewToBack(UIView* view)
{
    if (view && view->m_superview == this)
        moveSubview(view, 0);
}

// Adding, inserting and reordering all end here. A real move tells the view and its subtree first,
// takes the view out of its old superview, updates the subview list, layers and layout engine, and
// only then sends the did messages, so those callbacks see a finished tree.
void UIView::moveSubview(UIView* view, std::size_t index)
{
    rt::assertMainThread();
    if (!view)
        return;
    // Such a move would close the superview chain into a loop, and walks such as window() would
    // never end.
    if (isDescendantOfView(view)) {
        rt::reportDiagnostic("UIView: a view cannot become a subview of itself or of a view inside it; refused");
        return;
    }
    // The old superview's list may hold the only other reference, and erasing it there would
    // otherwise destroy the view in mid-move.
    Ref<UIView> keep = view;
    if (view->m_superview == this) {
        // A reorder within this view: the index counts the other subviews. The window stays, so
        // nothing is told.
        std::erase(m_subviews, keep);
        index = std::min(index, m_subviews.size());
        m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), keep);
        placeSublayer(view);
        setNeedsLayout();
        return;
    }
    // Read before anything changes, because window and tint are both found through the superview
    // chain and would give the new answers afterwards.
    UIWindow* oldWindow = view->window();
    UIWindow* newWindow = window();
    Ref<UIColor> oldTint = view->tintColor();
    std::vector<Ref<UIView>> moving;
    msgSend<void>(view, NIM_SEL("willMoveToSuperview:"), this);
    // A move between superviews of the same window, or between two trees outside any window, sends
    // no window messages.
    if (oldWindow != newWindow) {
        moving = subtreeOf(view);
        for (const Ref<UIView>& each : moving)
            msgSend<void>(each, NIM_SEL("willMoveToWindow:"), newWindow);
    }
    // Read again here because the callbacks above may have changed the superview.
    if (UIView* oldSuperview = view->m_superview) {
        // Sent while the view is still in place, so the old superview can clean up; UIStackView
        // drops it from its arrangement here.
        msgSend<void>(oldSuperview, NIM_SEL("willRemoveSubview:"), view);
        view->detachFromSuperview();
        oldSuperview->setNeedsLayout();
    }
    // Cut down only now, as callbacks may have changed the list: index 5 with two subviews becomes
    // 2.
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), keep);
    view->m_superview = this;
    placeSublayer(view);
    LayoutCoordinator::shared().viewMoved(view, this);
    setNeedsLayout();
    view->setNeedsLayout();
    if (oldWindow != newWindow) {
        // Views that callbacks have meanwhile taken elsewhere hear of their own moves.
        for (const Ref<UIView>& each : moving) {
            if (each->window() == newWindow)
                msgSend<void>(each, NIM_SEL("didMoveToWindow"));
        }
    }
    msgSend<void>(view, NIM_SEL("didMoveToSuperview"));
    msgSend<void>(this, NIM_SEL("didAddSubview:"), view);
    // Only an inherited tint can change by moving. The superview is checked again because the
    // callbacks just sent may have moved the view once more.
    if (view->m_superview == this && !view->m_tintColor && view->tintColor() != oldTint.get())
        view->propagateTintChange();
}

void UIView::placeSublayer(UIView* view)
{
    // A view added in front gets the top layer, above any layer this view keeps of its own, as
    // on the platform; one put further back goes just behind the layer of the subview in front
    // of it.
    auto position = std::find(m_subviews.begin(), m_subviews.end(), Ref<UIView>(view));
    // Relies on the caller having put the view into m_subviews already; its position there decides
    // the layer's.
    if (position + 1 == m_subviews.end()) {
        m_layer->addSublayer(view->m_layer);
        return;
    }
    CALayer* next = (*(position + 1))->m_layer.get();
    // The index must be counted without the view's own layer. To put V behind B in the layers V,
    // A, B, removal leaves A, B, B is found at 1, and inserting there gives A, V, B.
    view->m_layer->removeFromSuperlayer();
    const auto& sublayers = m_layer->sublayers();
    // Searched for in the layer's own list, because sublayers that belong to no subview make its
    // indexes differ from those of m_subviews.
    auto at = std::find_if(sublayers.begin(), sublayers.end(), [&](const Ref<CALayer>& layer) { return layer.get() == next; });
    m_layer->insertSublayer(view->m_layer, static_cast<unsigned>(at - sublayers.begin()));
}

// Undoes the links only: no messages, no layout request, nothing told to the coordinator. Callers
// do that, and must make sure there is a superview.
void UIView::detachFromSuperview()
{
    UIView* superview = m_superview;
    // Erasing may drop the last reference from the list, and the lines after it still use this
    // view.
    Ref<UIView> keep = this;
    std::erase(superview->m_subviews, keep);
    m_superview = nullptr;
    m_layer->removeFromSuperlayer();
}

void UIView::removeFromSuperview()
{
    UIView* superview = m_superview;
    // A view without a superview is left alone, and no messages are sent.
    if (!superview)
        return;
    // Keeps the view alive to the end of this call, through the callbacks and after the superview
    // lets go of it.
    Ref<UIView> keep = this;
    UIWindow* oldWindow = window();
    Ref<UIColor> oldTint = tintColor();
    std::vector<Ref<UIView>> leaving;
    msgSend<void>(this, NIM_SEL("willMoveToSuperview:"), static_cast<UIView*>(nullptr));
    if (oldWindow) {
        // Collected before the view is detached, so that the same views that were told of leaving
        // can be told afterwards.
        leaving = subtreeOf(this);
        for (const Ref<UIView>& each : leaving)
            msgSend<void>(each, NIM_SEL("willMoveToWindow:"), static_cast<UIWindow*>(nullptr));
    }
    // A callback may already have moved the view.
    if (m_superview != superview)
        return;
    msgSend<void>(superview, NIM_SEL("willRemoveSubview:"), this);
    // Checked a second time because willRemoveSubview: runs outside code too, and detaching would
    // otherwise pull the view out of its new place.
    if (m_superview != superview)
        return;
    detachFromSuperview();
    // Constraints that tie the view's subtree to views outside it go with the move.
    LayoutCoordinator::shared().viewMoved(this, nullptr);
    for (const Ref<UIView>& each : leaving) {
        // A view that a callback has already put into a window again is not told that it has left.
        if (!each->window())
            msgSend<void>(each, NIM_SEL("didMoveToWindow"));
    }
    msgSend<void>(this, NIM_SEL("didMoveToSuperview"));
    // Once detached, a view that inherited its tint falls back to the system blue. If it had
    // inherited red, its subtree hears of the change; with a tint of its own, nothing has changed.
    if (!m_tintColor && tintColor() != oldTint.get())
        propagateTintChange();
    superview->setNeedsLayout();
}

UIResponder* UIView::nextResponder() const
{
    // A view with a controller passes events to it before its superview. With neither, the result
    // is null and the chain ends here.
    if (UIViewController* controller = m_viewController.get())
        return controller;
    return m_superview;
}
