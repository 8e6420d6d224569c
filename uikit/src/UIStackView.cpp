/*
 * Lays out a list of arranged subviews in a row or column by generating layout constraints for
 * them. Changes to the list, axis, alignment or spacing only mark the arrangement dirty and notify
 * the shared layout coordinator; the constraints are rebuilt later, from updateConstraints or
 * prepareForLayout. The latter also notices views hidden or shown since the last build and works
 * out the stack's own fitting size. The arranged list is kept apart from the subview list, so its
 * order need not match the drawing order.
 */
#include "LayoutCoordinator.h"

#include <foundation/NSArray.h>
#include <runtime/ClassBuilder.h>
#include <uikit/UIStackView.h>

#include <algorithm>

using layout::LayoutAnchor;
using layout::LayoutAttribute;
using uikit::LayoutCoordinator;

Class UIStackView::staticClass()
{
    static Class cls = rt::ClassBuilder<UIStackView>("UIStackView", UIView::staticClass())
                           .method<&UIStackView::initWithArrangedSubviews>("initWithArrangedSubviews:")
                           .method<&UIStackView::arrangedSubviews>("arrangedSubviews")
                           .method<&UIStackView::addArrangedSubview>("addArrangedSubview:")
                           .method<&UIStackView::insertArrangedSubview>("insertArrangedSubview:atIndex:")
                           .method<&UIStackView::removeArrangedSubview>("removeArrangedSubview:")
                           .method<&UIStackView::axis>("axis")
                           .method<&UIStackView::setAxis>("setAxis:")
                           .method<&UIStackView::alignment>("alignment")
                           .method<&UIStackView::setAlignment>("setAlignment:")
                           .method<&UIStackView::distribution>("distribution")
                           .method<&UIStackView::setDistribution>("setDistribution:")
                           .method<&UIStackView::spacing>("spacing")
                           .method<&UIStackView::setSpacing>("setSpacing:")
                           .method<&UIStackView::updateConstraints>("updateConstraints")
                           .method<&UIStackView::intrinsicContentSize>("intrinsicContentSize")
                           .method<&UIStackView::willRemoveSubview>("willRemoveSubview:")
                           .build();
    return cls;
}

UIStackView::UIStackView()
{
    LayoutCoordinator::shared().addStackView(this);
    // The stack starts with no size of its own; prepareForLayout replaces this with the size of
    // its contents.
    setIntrinsicSizeForLayout(CGSizeZero);
}

UIStackView::~UIStackView() = default;

Ref<UIStackView> UIStackView::initWithArrangedSubviews(NSArray* views)
{
    UIView::init();
    if (views) {
        for (const Ref<Object>& object : *views) {
            // Objects in the array that are not views are passed over.
            if (UIView* view = objectCast<UIView>(object.get()))
                addArrangedSubview(view);
        }
    }
    return this;
}

Ref<NSArray> UIStackView::arrangedSubviews() const
{
    // The caller gets a new array, so later changes to the arrangement do not show in it.
    std::vector<Ref<Object>> views(m_arranged.begin(), m_arranged.end());
    return make<NSArray>(std::move(views));
}

void UIStackView::addArrangedSubview(Ref<UIView> view) { insertArrangedSubview(std::move(view), m_arranged.size()); }

void UIStackView::insertArrangedSubview(Ref<UIView> view, NSUInteger index)
{
    if (!view || view == this)
        return;
    Ref<UIView> keep = view;
    // Erasing first makes a second insertion a move, and the index then counts the other views.
    // With A, B, C arranged, inserting A at 2 leaves B, C and then gives B, C, A. An index past
    // the end is cut to the end.
    std::erase(m_arranged, keep);
    index = std::min<NSUInteger>(index, m_arranged.size());
    m_arranged.insert(m_arranged.begin() + static_cast<std::ptrdiff_t>(index), keep);
    // A view that is already a subview keeps its place in the subview order; only the arranged
    // order changes.
    if (view->superview() != this)
        addSubview(view);
    // addSubview may have been refused (the view holds this stack); then it is not arranged.
    if (view->superview() != this) {
        std::erase(m_arranged, keep);
        return;
    }
    // The stack's constraints are to place the view, so constraints derived from its frame must
    // not compete with them.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    arrangementChanged();
}

void UIStackView::removeArrangedSubview(UIView* view)
{
    Ref<UIView> keep = view;
    // The view stays a subview. Nothing is marked dirty if it was not arranged, which also covers
    // null, as null is never inserted.
    if (std::erase(m_arranged, keep))
        arrangementChanged();
}

void UIStackView::willRemoveSubview(UIView* view)
{
    // UIView sends this before it detaches a subview, so a view removed or moved to another
    // superview also leaves the arrangement.
    UIView::willRemoveSubview(view);
    removeArrangedSubview(view);
}

void UIStackView::setAxis(UILayoutConstraintAxis axis)
{
    if (axis == m_axis)
        return;
    m_axis = axis;
    arrangementChanged();
}

void UIStackView::setAlignment(UIStackViewAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    arrangementChanged();
}

void UIStackView::setSpacing(CGFloat spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    arrangementChanged();
}

void UIStackView::arrangementChanged()
{
    // Several changes in a row cost one rebuild, since the flag stays set until rebuildConstraints
    // clears it.
    m_arrangementDirty = true;
    LayoutCoordinator::shared().arrangementsChanged();
}

void UIStackView::updateConstraints()
{
    UIView::updateConstraints();
    // prepareForLayout tests the same flag, so whichever runs first does the rebuild and the other
    // finds nothing to do.
    if (m_arrangementDirty)
        rebuildConstraints();
}

CGSize UIStackView::fittingSizeOf(UIView* view) const
{
    // A view's own size constant wins; otherwise its natural size; a dimension with neither
    // takes no room.
    auto& coordinator = LayoutCoordinator::shared();
    // Sent through the run time so that a subclass's override answers.
    CGSize natural = msgSend<CGSize>(view, NIM_SEL("intrinsicContentSize"));
    auto pick = [&](LayoutAttribute attribute, CGFloat intrinsic) -> CGFloat {
        if (std::optional<double> constant = coordinator.constantSize(view, attribute))
            return *constant;
        // A negative value marks a dimension without a natural size and counts as zero.
        return intrinsic >= 0 ? intrinsic : 0;
    };
    return CGSizeMake(pick(LayoutAttribute::Width, natural.width), pick(LayoutAttribute::Height, natural.height));
}

void UIStackView::prepareForLayout()
{
    // Hiding a view notifies the coordinator but does not set this stack's dirty flag, so the
    // present states are compared with those recorded at the last build.
    std::vector<bool> hidden;
    for (const Ref<UIView>& view : m_arranged)
        hidden.push_back(view->isHidden());
    if (hidden != m_hiddenAtBuild)
        m_arrangementDirty = true;
    if (m_arrangementDirty)
        rebuildConstraints();

    // Lengths add up along the axis and the largest counts across it. In a row with spacing 8,
    // views of 40 by 20 and 60 by 30 give 40 + 60 + 8 = 108 along and 30 across; in a column they
    // give 60 wide and 58 high.
    CGFloat along = 0;
    CGFloat across = 0;
    std::size_t shown = 0;
    for (const Ref<UIView>& view : m_arranged) {
        if (view->isHidden())
            continue;
        CGSize size = fittingSizeOf(view.get());
        bool horizontal = m_axis == UILayoutConstraintAxisHorizontal;
        along += horizontal ? size.width : size.height;
        across = std::max(across, horizontal ? size.height : size.width);
        ++shown;
    }
    // The count is unsigned, so subtracting one from zero would wrap; a single view has no gap
    // either.
    if (shown > 1)
        along += m_spacing * static_cast<CGFloat>(shown - 1);
    m_fittingSize = m_axis == UILayoutConstraintAxisHorizontal ? CGSizeMake(along, across) : CGSizeMake(across, along);
    setIntrinsicSizeForLayout(m_fittingSize);
}

void UIStackView::rebuildConstraints()
{
    auto& engine = LayoutCoordinator::shared().engine();
    std::vector<layout::ConstraintId> previousConstraints;
    previousConstraints.reserve(m_constraints.size());
    for (uikit::LayoutConstraintHandle constraint : m_constraints)
        previousConstraints.push_back(uikit::engineConstraint(constraint));
    // The old constraints must go before new ones are made, or both sets would bind the same
    // views.
    engine.deactivate(previousConstraints);
    m_constraints.clear();
    m_arrangementDirty = false;
    // Recorded for every arranged view, hidden or not, so that prepareForLayout can compare
    // position by position.
    m_hiddenAtBuild.clear();
    for (const Ref<UIView>& view : m_arranged)
        m_hiddenAtBuild.push_back(view->isHidden());

    bool horizontal = m_axis == UILayoutConstraintAxisHorizontal;
    LayoutAttribute start = horizontal ? LayoutAttribute::Leading : LayoutAttribute::Top;
    LayoutAttribute end = horizontal ? LayoutAttribute::Trailing : LayoutAttribute::Bottom;
    LayoutAttribute crossStart = horizontal ? LayoutAttribute::Top : LayoutAttribute::Leading;
    LayoutAttribute crossEnd = horizontal ? LayoutAttribute::Bottom : LayoutAttribute::Trailing;
    LayoutAttribute crossCenter = horizontal ? LayoutAttribute::CenterY : LayoutAttribute::CenterX;
    layout::ItemId stack = uikit::engineItem(layoutItem());

    std::vector<layout::LayoutConstraint> list;
    // Stays invalid until the first shown view, which is how the loop knows to tie that one to the
    // stack's own start.
    layout::ItemId previous;
    for (const Ref<UIView>& view : m_arranged) {
        // A skipped view does not become the previous one, so its neighbours are joined directly
        // with a single gap.
        if (view->isHidden() || view->superview() != this)
            continue;
        layout::ItemId item = uikit::engineItem(view->layoutItem());
        // End to end along the axis.
        if (!previous.isValid())
            list.push_back(LayoutAnchor(item, start).equalTo(LayoutAnchor(stack, start)));
        else
            list.push_back(LayoutAnchor(item, start).equalTo(LayoutAnchor(previous, end), m_spacing));
        previous = item;
        // Aligned across it.
        switch (m_alignment) {
        case UIStackViewAlignmentFill:
            list.push_back(LayoutAnchor(item, crossStart).equalTo(LayoutAnchor(stack, crossStart)));
            list.push_back(LayoutAnchor(item, crossEnd).equalTo(LayoutAnchor(stack, crossEnd)));
            break;
        case UIStackViewAlignmentCenter:
            list.push_back(LayoutAnchor(item, crossCenter).equalTo(LayoutAnchor(stack, crossCenter)));
            break;
        // Last baseline is treated like trailing: the far edges line up.
        case UIStackViewAlignmentTrailing:
        case UIStackViewAlignmentLastBaseline:
            list.push_back(LayoutAnchor(item, crossEnd).equalTo(LayoutAnchor(stack, crossEnd)));
            break;
        // The remaining alignments pin only the near edge, leaving the size across the axis to the
        // view.
        default:
            list.push_back(LayoutAnchor(item, crossStart).equalTo(LayoutAnchor(stack, crossStart)));
            break;
        }
    }
    // Closes the chain, so the stack's length and its contents' length determine each other. With
    // no view shown there is no constraint at all.
    if (previous.isValid())
        list.push_back(LayoutAnchor(previous, end).equalTo(LayoutAnchor(stack, end)));
    for (layout::ConstraintId constraint : engine.activate(list))
        m_constraints.push_back(uikit::publicConstraint(constraint));
}
