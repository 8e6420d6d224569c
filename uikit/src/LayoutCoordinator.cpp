/*
 * Keeps the views and the constraint objects in step with the layout engine. Changes to views,
 * constraints, stacks and guides are passed to the engine or noted in work lists and flags, and no
 * frame is applied until a pass runs. A pass repeats rounds of updateConstraints, stack
 * preparation, guide insets, solving and layoutSubviews until no work is left or the round limit
 * is reached. Engine handles join the two sides: m_views leads from an item's slot back to its
 * view, and m_active holds the active constraint objects until they are deactivated or swept.
 */
#include "LayoutCoordinator.h"

#include <foundation/NSLog.h>
#include <quartz/AnimationScope.h>
#include <quartz/CALayer.h>
#include <runtime/Diagnostics.h>
#include <uikit/NSLayoutConstraint.h>
#include <uikit/UILayoutGuide.h>
#include <uikit/UIScreen.h>
#include <uikit/UIStackView.h>
#include <uikit/UIView.h>
#include <uikit/UIWindow.h>

#include <algorithm>
#include <cstdio>

namespace uikit {

namespace {

    // A layout that keeps changing itself (a layoutSubviews that always asks for more) is cut off
    // after this many rounds, with one line in the system log.
    constexpr int maximumRounds = 16;

    // A view without a superview has depth 0. The chain is walked anew at each call, so the sorts
    // below compare the hierarchy as it stands.
    int depthOf(const UIView* view)
    {
        int depth = 0;
        for (const UIView* step = view->superview(); step; step = step->superview())
            ++depth;
        return depth;
    }

    // Takes the live views out of a work list, without duplicates.
    template<typename T> std::vector<Ref<T>> takeLive(std::vector<WeakRef<T>>& list)
    {
        std::vector<Ref<T>> live;
        live.reserve(list.size());
        for (const WeakRef<T>& weak : list) {
            if (Ref<T> strong = weak.strong()) {
                // Keeps the first of several requests for the same object, so the order of the
                // list is the order of first requests.
                if (std::find(live.begin(), live.end(), strong) == live.end())
                    live.push_back(std::move(strong));
            }
        }
        // Emptied before the caller works through the result, so requests made during that work
        // collect for the next round. The strong references returned keep the objects alive
        // meanwhile.
        list.clear();
        return live;
    }

    template<typename T> void dropDead(std::vector<WeakRef<T>>& list)
    {
        std::erase_if(list, [](const WeakRef<T>& weak) { return !weak.get(); });
    }

    CGRect toCGRect(const layout::LayoutRect& rect) { return CGRectMake(rect.x, rect.y, rect.width, rect.height); }

    // Gives the class name and the address. The engine puts this name into its conflict messages,
    // where the address tells views of the same class apart.
    std::string itemName(const Object* object)
    {
        char address[32];
        std::snprintf(address, sizeof address, ":%p", static_cast<const void*>(object));
        return object->isa()->name() + address;
    }

}

std::optional<layout::LayoutAttribute> engineAttribute(NSLayoutAttribute attribute)
{
    switch (attribute) {
    case NSLayoutAttributeLeft:
    case NSLayoutAttributeLeading:
        return layout::LayoutAttribute::Leading;
    case NSLayoutAttributeRight:
    case NSLayoutAttributeTrailing:
        return layout::LayoutAttribute::Trailing;
    case NSLayoutAttributeTop:
        return layout::LayoutAttribute::Top;
    case NSLayoutAttributeBottom:
        return layout::LayoutAttribute::Bottom;
    case NSLayoutAttributeWidth:
        return layout::LayoutAttribute::Width;
    case NSLayoutAttributeHeight:
        return layout::LayoutAttribute::Height;
    case NSLayoutAttributeCenterX:
        return layout::LayoutAttribute::CenterX;
    case NSLayoutAttributeCenterY:
        return layout::LayoutAttribute::CenterY;
    // Attributes the engine has no equation for end here, and the caller has to deal with the
    // empty result.
    default:
        return std::nullopt;
    }
}

// Not an exact inverse of engineAttribute: Left and Right go in and come back as Leading and
// Trailing.
NSLayoutAttribute platformAttribute(layout::LayoutAttribute attribute)
{
    switch (attribute) {
    case layout::LayoutAttribute::Top:
        return NSLayoutAttributeTop;
    case layout::LayoutAttribute::Bottom:
        return NSLayoutAttributeBottom;
    case layout::LayoutAttribute::Leading:
        return NSLayoutAttributeLeading;
    case layout::LayoutAttribute::Trailing:
        return NSLayoutAttributeTrailing;
    case layout::LayoutAttribute::CenterX:
        return NSLayoutAttributeCenterX;
    case layout::LayoutAttribute::CenterY:
        return NSLayoutAttributeCenterY;
    case layout::LayoutAttribute::Width:
        return NSLayoutAttributeWidth;
    case layout::LayoutAttribute::Height:
        return NSLayoutAttributeHeight;
    }
    // Reached only by a value outside the enumeration; the switch covers the named ones.
    return NSLayoutAttributeNotAnAttribute;
}

// The new constraint is inactive, and the engine hears of it only through activate. The definition
// must name the engine items of the same two objects.
Ref<NSLayoutConstraint> LayoutCoordinator::makeConstraint(Object* first, Object* second, const layout::LayoutConstraint& definition)
{
    Ref<NSLayoutConstraint> constraint = make<NSLayoutConstraint>();
    constraint->m_firstItem = first;
    constraint->m_secondItem = second;
    constraint->m_engineState->definition = definition;
    return constraint;
}

LayoutCoordinator& LayoutCoordinator::shared()
{
    // Never destroyed: views held by other libraries' static objects may outlive any order of
    // destruction at exit, and they reach the coordinator as they go.
    static auto* coordinator = new LayoutCoordinator();
    return *coordinator;
}

LayoutCoordinator::LayoutCoordinator()
{
    // The line is passed as an argument and not as the format, so a percent sign in a name is
    // printed as it is.
    m_engine.setLogHandler([](const std::string& line) { NSLog(NS("%s"), line.c_str()); });
}

// A new view enters as a root with an empty fixed frame; viewMoved gives it a parent later.
layout::ItemId LayoutCoordinator::addView(UIView* view)
{
    layout::ItemId item = m_engine.addRoot(itemName(view));
    if (m_views.size() <= item.index)
        m_views.resize(item.index + 1);
    // The generation is stored with the pointer, so a handle from an earlier user of the slot does
    // not find this view.
    m_views[item.index] = { view, item.generation };
    m_engine.setFixedFrame(item, {});
    return item;
}

void LayoutCoordinator::removeView(UIView* view)
{
    layout::ItemId item = engineItem(view->layoutItem());
    // The entry is a plain pointer that would dangle once the view is gone. It is cleared only if
    // the slot still belongs to this view.
    if (item.index < m_views.size() && m_views[item.index].view == view)
        m_views[item.index] = {};
    m_engine.removeItem(item);
    // Comes after the removal, because the sweep asks the engine which constraints are still
    // active.
    sweepConstraints();
    geometryChanged();
}

void LayoutCoordinator::viewMoved(UIView* view, UIView* newSuperview)
{
    // An empty handle as parent makes the view a root again.
    m_engine.setParent(engineItem(view->layoutItem()), newSuperview ? engineItem(newSuperview->layoutItem()) : layout::ItemId {});
    sweepConstraints();
    geometryChanged();
    m_stacksDirty = true;
}

// Returns null for a stale handle and for an item that is not a view, such as a guide;
// solveAndApply counts on that.
UIView* LayoutCoordinator::viewForItem(layout::ItemId item) const
{
    if (item.index >= m_views.size() || m_views[item.index].generation != item.generation)
        return nullptr;
    return m_views[item.index].view;
}

// The list may hold a view several times. takeLive removes the repeats, and the view's own flag
// decides whether it is laid out.
void LayoutCoordinator::setNeedsLayout(UIView* view) { m_needsLayout.push_back(view); }

void LayoutCoordinator::setNeedsUpdateConstraints(UIView* view) { m_needsUpdateConstraints.push_back(view); }

void LayoutCoordinator::frameSetByHand(UIView* view)
{
    m_setByHand.push_back(view);
    geometryChanged();
}

void LayoutCoordinator::geometryChanged()
{
    // Safe areas depend on where views stand in their windows; only worth a look when a
    // guide exists.
    if (!m_guides.empty())
        m_guidesDirty = true;
}

// Narrower than geometryChanged: guides are marked only if one of them belongs to the view or to
// something below it. If they are marked already, the search is skipped.
void LayoutCoordinator::subtreeGeometryChanged(UIView* view)
{
    if (m_guidesDirty)
        return;
    for (const WeakRef<UILayoutGuide>& weak : m_guides) {
        UILayoutGuide* guide = weak.get();
        UIView* owner = guide ? guide->owningView() : nullptr;
        if (owner && owner->isDescendantOfView(view)) {
            m_guidesDirty = true;
            return;
        }
    }
}

void LayoutCoordinator::addStackView(UIStackView* stack)
{
    dropDead(m_stackViews);
    m_stackViews.push_back(stack);
    m_stacksDirty = true;
}

void LayoutCoordinator::addGuide(UILayoutGuide* guide)
{
    dropDead(m_guides);
    m_guides.push_back(guide);
    m_guidesDirty = true;
}

// Hands the new constraints to the engine as one batch. Null entries and constraints already
// active are dropped.
void LayoutCoordinator::activate(std::span<NSLayoutConstraint* const> constraints)
{
    std::vector<NSLayoutConstraint*> batch;
    std::vector<layout::LayoutConstraint> definitions;
    for (NSLayoutConstraint* constraint : constraints) {
        // The batch is searched as well because isActive cannot yet tell: in { a, a } the second a
        // has not reached the engine when it is looked at.
        if (!constraint || constraint->isActive() || std::find(batch.begin(), batch.end(), constraint) != batch.end())
            continue;
        batch.push_back(constraint);
        definitions.push_back(constraint->m_engineState->definition);
    }
    if (batch.empty())
        return;
    std::vector<layout::ConstraintId> ids = m_engine.activate(definitions);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        // The ids stand in the order of the definitions. An invalid one means the engine did not
        // take the constraint, which then stays inactive.
        if (!ids[i].isValid())
            continue;
        batch[i]->m_engineState->constraint = ids[i];
        m_active.push_back(batch[i]);
    }
    // A size constant may be what a stack view measures an arranged view by.
    m_stacksDirty = true;
}

void LayoutCoordinator::deactivate(NSLayoutConstraint* constraint)
{
    if (!constraint || !constraint->isActive())
        return;
    // The list below may hold the last reference, so this one keeps the object alive until the
    // method is done.
    Ref<NSLayoutConstraint> keep = constraint;
    m_engine.deactivate(constraint->m_engineState->constraint);
    constraint->m_engineState->constraint = {};
    std::erase_if(m_active, [&](const Ref<NSLayoutConstraint>& active) { return active.get() == constraint; });
    m_stacksDirty = true;
}

void LayoutCoordinator::constantChanged(NSLayoutConstraint* constraint)
{
    const layout::LayoutConstraint& definition = constraint->m_engineState->definition;
    // The definition must already hold the new constant. For an inactive constraint nothing is
    // sent, as activate reads the definition later.
    if (constraint->isActive())
        m_engine.setConstant(constraint->m_engineState->constraint, definition.constant);
    // A stack view measures an arranged view by the view's own size constant; no other
    // constant changes what a stack view measures.
    UIView* view = definition.hasSecondItem() ? nullptr : viewForItem(definition.firstItem);
    if (view && objectCast<UIStackView>(view->superview()))
        m_stacksDirty = true;
}

void LayoutCoordinator::sweepConstraints()
{
    // The engine lets go of constraints whose items left the tree that joined them or died;
    // so do their objects, which the engine's handles no longer match.
    std::vector<Ref<NSLayoutConstraint>> gone;
    std::erase_if(m_active, [&](const Ref<NSLayoutConstraint>& constraint) {
        if (m_engine.isActive(constraint->m_engineState->constraint))
            return false;
        // Holding the objects here delays their release until m_active is whole again and their
        // handles are reset, so no destructor runs in the middle of the erase.
        gone.push_back(constraint);
        return true;
    });
    for (const Ref<NSLayoutConstraint>& constraint : gone)
        constraint->m_engineState->constraint = {};
}

std::vector<NSLayoutConstraint*> LayoutCoordinator::activeConstraints() const
{
    std::vector<NSLayoutConstraint*> list;
    list.reserve(m_active.size());
    for (const Ref<NSLayoutConstraint>& constraint : m_active)
        list.push_back(constraint.get());
    return list;
}

// Looks only at active constraints without a second item. If several fix the same size, the one
// activated first wins, whether or not the engine could satisfy it.
std::optional<double> LayoutCoordinator::constantSize(const UIView* view, layout::LayoutAttribute attribute) const
{
    layout::ItemId item = engineItem(view->layoutItem());
    for (const Ref<NSLayoutConstraint>& constraint : m_active) {
        const layout::LayoutConstraint& definition = constraint->m_engineState->definition;
        if (!definition.hasSecondItem() && definition.firstItem == item && definition.firstAttribute == attribute)
            return definition.constant;
    }
    return std::nullopt;
}

bool LayoutCoordinator::hasWork() const
{
    return m_engine.needsSolve() || !m_needsLayout.empty() || !m_needsUpdateConstraints.empty() || !m_setByHand.empty() || m_stacksDirty
        || m_guidesDirty;
}

// False during a pass, so a frame read inside layoutSubviews does not start a second pass within
// the first.
bool LayoutCoordinator::needsPass() const { return !m_inPass && hasWork(); }

void LayoutCoordinator::layoutForRead()
{
    if (!needsPass())
        return;
    // A read is not an animation: what it makes current is drawn at once, even when the read
    // happens inside an animation block.
    CAAnimationScope immediate { CAAnimationScope::WithoutAnimation {} };
    runPass();
}

void LayoutCoordinator::layoutNow()
{
    if (needsPass())
        runPass();
}

// The order within a round matters: new constraints, stack sizes and insets must reach the engine
// before it solves, and layoutSubviews should see the solved frames. If a layoutSubviews changes a
// constant in round 1, the engine needs solving again, so round 2 runs, and the loop ends once
// nothing new was asked for.
void LayoutCoordinator::runPass()
{
    rt::assertMainThread();
    m_inPass = true;
    int round = 0;
    for (; round < maximumRounds && hasWork(); ++round) {
        runUpdateConstraints();
        prepareStackViews();
        updateGuides();
        solveAndApply();
        runLayoutSubviews();
    }
    m_inPass = false;
    // Reaching the limit is not enough, since the last round may have settled everything. The flag
    // keeps the message to a single line however many passes fail to settle.
    if (round == maximumRounds && hasWork() && !m_reportedUnsettled) {
        m_reportedUnsettled = true;
        NSLog(NS("Layout did not settle after %d rounds; views keep the frames of the last one"), maximumRounds);
    }
}

void LayoutCoordinator::runUpdateConstraints()
{
    if (m_needsUpdateConstraints.empty())
        return;
    std::vector<Ref<UIView>> views = takeLive(m_needsUpdateConstraints);
    // Children first: a view's constraints may depend on what its subviews settled.
    std::stable_sort(
        views.begin(), views.end(), [](const Ref<UIView>& a, const Ref<UIView>& b) { return depthOf(a.get()) > depthOf(b.get()); });
    for (const Ref<UIView>& view : views) {
        if (!view->m_needsUpdateConstraints)
            continue;
        // Cleared before the call, so a request made inside updateConstraints is kept for the next
        // round and not wiped out.
        view->m_needsUpdateConstraints = false;
        msgSend<void>(view, NIM_SEL("updateConstraints"));
    }
}

void LayoutCoordinator::prepareStackViews()
{
    if (!m_stacksDirty)
        return;
    // Cleared first: if preparing a stack activates or deactivates a constraint, the flag is set
    // again and another round follows.
    m_stacksDirty = false;
    std::vector<Ref<UIStackView>> stacks;
    for (const WeakRef<UIStackView>& weak : m_stackViews) {
        // Strong references are gathered before preparing begins, so a stack registered meanwhile
        // cannot disturb the loop.
        if (Ref<UIStackView> stack = weak.strong())
            stacks.push_back(std::move(stack));
    }
    dropDead(m_stackViews);
    // A stack inside a stack is measured before the stack that holds it.
    std::stable_sort(stacks.begin(), stacks.end(),
        [](const Ref<UIStackView>& a, const Ref<UIStackView>& b) { return depthOf(a.get()) > depthOf(b.get()); });
    for (const Ref<UIStackView>& stack : stacks)
        stack->prepareForLayout();
}

void LayoutCoordinator::updateGuides()
{
    if (!m_guidesDirty)
        return;
    // The insets are taken from where views stand before this round's solve. A later move that
    // marks the guides again brings another round.
    m_guidesDirty = false;
    dropDead(m_guides);
    UIEdgeInsets screen = UIScreen::mainScreen()->safeAreaInsets();
    for (const WeakRef<UILayoutGuide>& weak : m_guides) {
        UILayoutGuide* guide = weak.get();
        UIView* view = guide ? guide->owningView() : nullptr;
        if (!view)
            continue;
        guide->setInsets(view->safeAreaInsetsFromScreen(screen));
    }
}

void LayoutCoordinator::solveAndApply()
{
    // Taken before the early return and before the solve, so the list is emptied either way.
    std::vector<Ref<UIView>> setByHand = takeLive(m_setByHand);
    if (!m_engine.needsSolve() && setByHand.empty())
        return;
    // The engine lists parents before children, so a superview has its new frame before its
    // subviews get theirs.
    for (layout::ItemId item : m_engine.solve()) {
        if (UIView* view = viewForItem(item))
            view->applyLayoutFrame(toCGRect(m_engine.frame(item)));
    }
    // A frame given by hand to a view that its constraints place is put back, as the platform
    // puts it back at the next layout.
    for (const Ref<UIView>& view : setByHand) {
        // The solve alone would not restore such a view: the engine reports only frames that
        // differ from its last report, and a frame set on the view leaves that report as it was.
        if (!view->translatesAutoresizingMaskIntoConstraints() && m_engine.contains(engineItem(view->layoutItem())))
            view->applyLayoutFrame(toCGRect(m_engine.frame(engineItem(view->layoutItem()))));
    }
}

void LayoutCoordinator::runLayoutSubviews()
{
    if (m_needsLayout.empty())
        return;
    std::vector<Ref<UIView>> views = takeLive(m_needsLayout);
    // Parents first, the reverse of updateConstraints, as a superview's layoutSubviews may place
    // the subviews that then lay out their own content.
    std::stable_sort(
        views.begin(), views.end(), [](const Ref<UIView>& a, const Ref<UIView>& b) { return depthOf(a.get()) < depthOf(b.get()); });
    for (const Ref<UIView>& view : views) {
        if (!view->m_needsLayout)
            continue;
        // Cleared before the call for the same reason as in runUpdateConstraints: asking for
        // layout from inside layoutSubviews leads to another round, up to the limit.
        view->m_needsLayout = false;
        msgSend<void>(view, NIM_SEL("layoutSubviews"));
    }
}

}
