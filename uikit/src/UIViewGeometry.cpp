// A view's geometry, which is its layer's, and the conversion of points between views. Every
// read first brings layout up to date.

#include "LayoutCoordinator.h"

#include <quartz/CALayer.h>
#include <uikit/UIScreen.h>
#include <uikit/UIView.h>
#include <uikit/UIWindow.h>

#include <algorithm>

using uikit::LayoutCoordinator;

namespace {

layout::LayoutRect toLayoutRect(CGRect rect) { return { rect.origin.x, rect.origin.y, rect.size.width, rect.size.height }; }

}

CGRect UIView::frame() const
{
    LayoutCoordinator::shared().layoutForRead();
    return m_layer->frame();
}

CGRect UIView::bounds() const
{
    LayoutCoordinator::shared().layoutForRead();
    return m_layer->bounds();
}

CGPoint UIView::center() const
{
    LayoutCoordinator::shared().layoutForRead();
    return m_layer->position();
}

CGAffineTransform UIView::transform() const { return m_layer->affineTransform(); }

// The rectangle without the transform, worked out from the model as it stands and without a layout
// pass, so layout code can call it. With position (50, 50), anchor (0.5, 0.5) and size 100 by 40,
// the origin is (0, 30).
CGRect UIView::layoutFrame() const
{
    CGRect bounds = m_layer->bounds();
    CGPoint position = m_layer->position();
    CGPoint anchor = m_layer->anchorPoint();
    return CGRectMake(
        position.x - anchor.x * bounds.size.width, position.y - anchor.y * bounds.size.height, bounds.size.width, bounds.size.height);
}

void UIView::setFrame(CGRect frame)
{
    // Turns negative sizes around: x 100 with width -40 becomes x 60 with width 40. A null
    // rectangle stays null and is ignored.
    frame = CGRectStandardize(frame);
    if (CGRectIsNull(frame))
        return;
    // Read before the layer changes, because layoutFrameChangedByHand() compares it with the new
    // size to decide whether the subviews need layout.
    CGSize oldSize = m_layer->bounds().size;
    noteChangeForAnimation();
    m_layer->setFrame(frame);
    layoutFrameChangedByHand(oldSize);
}

void UIView::setBounds(CGRect bounds)
{
    bounds = CGRectStandardize(bounds);
    if (CGRectIsNull(bounds))
        return;
    CGSize oldSize = m_layer->bounds().size;
    noteChangeForAnimation();
    m_layer->setBounds(bounds);
    layoutFrameChangedByHand(oldSize);
}

void UIView::setCenter(CGPoint center)
{
    // A new center leaves the size alone, so this ends up telling the layout engine about the move
    // without asking for a layout of the subviews.
    CGSize oldSize = m_layer->bounds().size;
    noteChangeForAnimation();
    m_layer->setPosition(center);
    layoutFrameChangedByHand(oldSize);
}

void UIView::setTransform(CGAffineTransform transform)
{
    noteChangeForAnimation();
    m_layer->setAffineTransform(transform);
    // A transform changes no layout, only where the subtree stands.
    LayoutCoordinator::shared().subtreeGeometryChanged(this);
}

void UIView::layoutFrameChangedByHand(CGSize oldSize)
{
    // A view that translates its mask keeps this frame in layout; one that its constraints
    // place only keeps it until the next pass puts the constrained frame back.
    auto& coordinator = LayoutCoordinator::shared();
    // layoutFrame() and not frame(): the engine works with untransformed rectangles, and frame()
    // would start a layout pass in the middle of this change.
    layout::LayoutRect rect = toLayoutRect(layoutFrame());
    if (m_translatesAutoresizingMask) {
        coordinator.engine().setFixedFrame(uikit::engineItem(m_layoutItem), rect);
    } else {
        coordinator.engine().setCurrentFrame(uikit::engineItem(m_layoutItem), rect);
        coordinator.frameSetByHand(this);
    }
    coordinator.geometryChanged();
    // A view that only moved keeps its subviews where they are in its own coordinates, so only a
    // new size asks for layout.
    if (!CGSizeEqualToSize(oldSize, m_layer->bounds().size))
        setNeedsLayout();
}

// The way back from layoutFrame(): takes the rectangle that layout worked out and writes it to the
// layer as bounds and position, leaving the transform alone. It does not go through setFrame(),
// which would report the result to the engine as a change made by hand.
void UIView::applyLayoutFrame(CGRect frame)
{
    // Layout places the untransformed rectangle: the bounds' size, and the center in it.
    CGRect bounds = m_layer->bounds();
    CGPoint anchor = m_layer->anchorPoint();
    // A frame at (10, 20) of 100 by 40 with anchor (0.5, 0.5) gives position (60, 40).
    CGPoint position = CGPointMake(frame.origin.x + anchor.x * frame.size.width, frame.origin.y + anchor.y * frame.size.height);
    bool resized = !CGSizeEqualToSize(bounds.size, frame.size);
    // Noted before the layer is touched, and only when something will change, so an animation
    // block does not hold views that layout left in place.
    if (resized || !CGPointEqualToPoint(position, m_layer->position()))
        noteChangeForAnimation();
    if (resized) {
        // Only the size is replaced; the bounds' origin stays, and with it any offset of the
        // content.
        bounds.size = frame.size;
        m_layer->setBounds(bounds);
    }
    if (!CGPointEqualToPoint(position, m_layer->position()))
        m_layer->setPosition(position);
    LayoutCoordinator::shared().subtreeGeometryChanged(this);
    if (resized)
        setNeedsLayout();
}

CGPoint UIView::convertPointFromView(CGPoint point, UIView* view) const
{
    LayoutCoordinator::shared().layoutForRead();
    if (view)
        return m_layer->convertPointFromLayer(point, view->m_layer.get());
    // A null view stands for the window this view is in.
    UIWindow* window = this->window();
    return m_layer->convertPointFromLayer(point, window ? window->layer() : nullptr);
}

CGPoint UIView::convertPointToView(CGPoint point, UIView* view) const
{
    LayoutCoordinator::shared().layoutForRead();
    if (view)
        return m_layer->convertPointToLayer(point, view->m_layer.get());
    UIWindow* window = this->window();
    return m_layer->convertPointToLayer(point, window ? window->layer() : nullptr);
}

namespace {

// The smallest upright rectangle that holds the four corners of the rectangle, each converted.
template<typename Convert> CGRect boundsOfConvertedCorners(CGRect rect, const Convert& convert)
{
    rect = CGRectStandardize(rect);
    CGPoint corners[4] = {
        rect.origin,
        CGPointMake(CGRectGetMaxX(rect), rect.origin.y),
        CGPointMake(rect.origin.x, CGRectGetMaxY(rect)),
        CGPointMake(CGRectGetMaxX(rect), CGRectGetMaxY(rect)),
    };
    // The null rectangle adds nothing to a union, so the result starts at the first corner; a zero
    // rectangle would pull (0, 0) in. Under a quarter turn, a 100 by 40 rectangle comes out as 40
    // by 100.
    CGRect result = CGRectNull;
    for (CGPoint corner : corners) {
        CGPoint converted = convert(corner);
        result = CGRectUnion(result, CGRectMake(converted.x, converted.y, 0, 0));
    }
    return result;
}

}

CGRect UIView::convertRectFromView(CGRect rect, UIView* view) const
{
    return boundsOfConvertedCorners(rect, [&](CGPoint p) { return convertPointFromView(p, view); });
}

CGRect UIView::convertRectToView(CGRect rect, UIView* view) const
{
    return boundsOfConvertedCorners(rect, [&](CGPoint p) { return convertPointToView(p, view); });
}

// The far edges are outside: in bounds of width 100 from 0, x 0 is inside and x 100 is not.
bool UIView::pointInside(CGPoint point, Object*) const { return CGRectContainsPoint(bounds(), point); }

UIView* UIView::hitTest(CGPoint point, Object* event)
{
    LayoutCoordinator::shared().layoutForRead();
    if (isHidden() || !m_userInteractionEnabled || alpha() < 0.01)
        return nullptr;
    // Sent as a message so that a subclass can change its touch area. A point refused here is not
    // offered to the subviews, so a part of a subview that sticks out of this view is not hit.
    if (!msgSend<bool>(this, NIM_SEL("pointInside:withEvent:"), point, event))
        return nullptr;
    // Front to back.
    std::vector<Ref<UIView>> subviews = m_subviews;
    // Later subviews are drawn over earlier ones, hence the reverse order. The loop walks a copy
    // that holds references, so an overridden hitTest may add or remove subviews without upsetting
    // it.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        CGPoint inSubview = (*it)->convertPointFromView(point, this);
        Ref<UIView> hit = msgSend<Ref<UIView>>(*it, NIM_SEL("hitTest:withEvent:"), inSubview, event);
        if (hit)
            return hit.get();
    }
    // No subview took the point, but it lies inside this view, so the view itself is the answer.
    return this;
}

UIEdgeInsets UIView::safeAreaInsets() const
{
    LayoutCoordinator::shared().layoutForRead();
    return safeAreaInsetsFromScreen(UIScreen::mainScreen()->safeAreaInsets());
}

UIEdgeInsets UIView::safeAreaInsetsFromScreen(UIEdgeInsets screenInsets) const
{
    // How far the window's safe area (its bounds less the screen's insets) leaves this view's
    // rectangle, on each side, never more than the view is tall or wide. Read from the model
    // as it stands: this runs inside layout passes.
    UIWindow* window = this->window();
    if (!window)
        return UIEdgeInsetsZero;
    CGRect safe = UIEdgeInsetsInsetRect(window->layer()->bounds(), screenInsets);
    CGRect own = m_layer->bounds();
    CGPoint corners[4] = {
        own.origin,
        CGPointMake(CGRectGetMaxX(own), own.origin.y),
        CGPointMake(own.origin.x, CGRectGetMaxY(own)),
        CGPointMake(CGRectGetMaxX(own), CGRectGetMaxY(own)),
    };
    CGRect inWindow = CGRectNull;
    // Each corner is converted because a transform on the way to the window can turn the
    // rectangle; the insets are measured from the upright box around the result.
    for (CGPoint corner : corners) {
        CGPoint converted = m_layer->convertPointToLayer(corner, window->layer());
        inWindow = CGRectUnion(inWindow, CGRectMake(converted.x, converted.y, 0, 0));
    }
    // The upper limit is raised to at least 0, since std::clamp needs its bounds in order.
    auto clamp = [](CGFloat value, CGFloat limit) { return std::clamp(value, CGFloat(0), std::max(CGFloat(0), limit)); };
    CGFloat width = inWindow.size.width;
    CGFloat height = inWindow.size.height;
    // With a window 800 high and screen insets of 50 at the top and 30 at the bottom, the safe
    // area runs from y 50 to 770. A view from y 20 to 120 gets a top inset of 30 and a bottom one
    // of 0, as 120 - 770 is negative. One from y 0 to 40 would get 50 at the top, but is held to
    // its height of 40.
    return UIEdgeInsetsMake(clamp(CGRectGetMinY(safe) - CGRectGetMinY(inWindow), height),
        clamp(CGRectGetMinX(safe) - CGRectGetMinX(inWindow), width), clamp(CGRectGetMaxY(inWindow) - CGRectGetMaxY(safe), height),
        clamp(CGRectGetMaxX(inWindow) - CGRectGetMaxX(safe), width));
}
