// A view's part in layout: its anchors and safe-area guide, the constraints it holds, and the
// requests for layout and constraint passes.

#include "LayoutCoordinator.h"

#include <foundation/NSArray.h>
#include <quartz/CALayer.h>
#include <uikit/NSLayoutConstraint.h>
#include <uikit/UILayoutGuide.h>
#include <uikit/UIStackView.h>
#include <uikit/UIView.h>

using uikit::LayoutCoordinator;

namespace {

// A layout guide counts as the view that owns it. An item that is neither a view nor a guide gives
// null, so callers have to check the result.
UIView* viewOfItem(Object* item)
{
    if (UIView* view = objectCast<UIView>(item))
        return view;
    if (UILayoutGuide* guide = objectCast<UILayoutGuide>(item))
        return guide->owningView();
    return nullptr;
}

// Climbs from a, trying a itself first, so the first match is the deepest view that contains both.
// Two siblings give their superview; views in separate trees give null.
UIView* nearestCommonAncestor(UIView* a, UIView* b)
{
    for (UIView* candidate = a; candidate; candidate = candidate->superview()) {
        if (b->isDescendantOfView(candidate))
            return candidate;
    }
    return nullptr;
}

}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool translates)
{
    if (translates == m_translatesAutoresizingMask)
        return;
    m_translatesAutoresizingMask = translates;
    auto& engine = LayoutCoordinator::shared().engine();
    layout::LayoutRect rect { layoutFrame().origin.x, layoutFrame().origin.y, layoutFrame().size.width, layoutFrame().size.height };
    // Pins the item at its present frame, so the view does not move when the mode is switched.
    if (translates) {
        engine.setFixedFrame(uikit::engineItem(m_layoutItem), rect);
    } else {
        // What the constraints leave open keeps the frame the view had.
        engine.clearFixedFrame(uikit::engineItem(m_layoutItem));
        engine.setCurrentFrame(uikit::engineItem(m_layoutItem), rect);
    }
}

UILayoutGuide* UIView::safeAreaLayoutGuide() const
{
    if (!m_safeAreaLayoutGuide) {
        // Its insets come from the view's place in its window at the next pass.
        m_safeAreaLayoutGuide = UILayoutGuide::makeForView(const_cast<UIView*>(this), UIEdgeInsetsZero);
    }
    return m_safeAreaLayoutGuide.get();
}

// The view stores no list: each call goes through the active constraints and works out which view
// holds each one. A width constraint on one view is listed by that view, one between two siblings
// by their superview, and an inactive one nowhere.
Ref<NSArray> UIView::constraints() const
{
    std::vector<Ref<Object>> held;
    for (NSLayoutConstraint* constraint : LayoutCoordinator::shared().activeConstraints()) {
        UIView* first = viewOfItem(constraint->firstItem());
        UIView* second = constraint->secondItem() ? viewOfItem(constraint->secondItem()) : nullptr;
        if (!first)
            continue;
        UIView* holder = second ? nearestCommonAncestor(first, second) : first;
        if (holder == this)
            held.push_back(constraint);
    }
    return make<NSArray>(std::move(held));
}

void UIView::setNeedsLayout()
{
    // Requests are dropped while the flag is set, so it has to be cleared before the view can ask
    // for another pass.
    if (m_needsLayout)
        return;
    m_needsLayout = true;
    LayoutCoordinator::shared().setNeedsLayout(this);
}

// Passes no view and does not look at m_needsLayout; the coordinator decides what is laid out.
void UIView::layoutIfNeeded() { LayoutCoordinator::shared().layoutNow(); }

void UIView::setNeedsUpdateConstraints()
{
    if (m_needsUpdateConstraints)
        return;
    m_needsUpdateConstraints = true;
    LayoutCoordinator::shared().setNeedsUpdateConstraints(this);
}

void UIView::updateConstraintsIfNeeded()
{
    if (!m_needsUpdateConstraints)
        return;
    // Cleared before the call, so that a request made inside updateConstraints is registered and
    // not dropped.
    m_needsUpdateConstraints = false;
    msgSend<void>(this, NIM_SEL("updateConstraints"));
}

void UIView::invalidateIntrinsicContentSize() { setIntrinsicSizeForLayout(msgSend<CGSize>(this, NIM_SEL("intrinsicContentSize"))); }

void UIView::setIntrinsicSizeForLayout(CGSize size)
{
    // A negative metric means no intrinsic size on that axis, while zero is a real size: (-1, 44)
    // leaves the width open and sets the height to 44.
    auto metric = [](CGFloat value) { return value >= 0 ? std::optional<double>(value) : std::nullopt; };
    auto& coordinator = LayoutCoordinator::shared();
    coordinator.engine().setIntrinsicSize(uikit::engineItem(m_layoutItem), metric(size.width), metric(size.height));
    // A stack view that arranges this view measures it again.
    if (objectCast<UIStackView>(m_superview))
        coordinator.arrangementsChanged();
}

// Ignores the proposed size and answers with the current one; sizeToFit sends this by selector so
// that a subclass can give its own answer.
CGSize UIView::sizeThatFits(CGSize) const { return m_layer->bounds().size; }

void UIView::sizeToFit()
{
    CGRect current = frame();
    CGSize size = msgSend<CGSize>(this, NIM_SEL("sizeThatFits:"), current.size);
    setFrame(CGRectMake(current.origin.x, current.origin.y, size.width, size.height));
}
