#pragma once

// The bridge between views and the constraint engine: one engine for the process, one item per
// view (and per layout guide), the active constraints, and the layout pass that brings frames
// up to date before anything reads them.
//
// A layout pass, in rounds until nothing is left to do:
// 1. updateConstraints, through the run time, on views that asked for it (deepest first);
// 2. stack views take up changes of their arranged views (their constraints and natural sizes);
// 3. safe-area guides take their insets from their views' places in their windows;
// 4. the engine solves what changed, and the new frames go to the views' layers;
// 5. layoutSubviews, through the run time, on views whose size changed or that asked for it
//    (shallowest first).
// Anything these steps change (a layoutSubviews that places a subview by hand, say) is taken up
// by the next round.
//
// Geometry reads bring layout up to date with their changes drawn at once; layoutIfNeeded does
// it inside whatever animation block is open, so that frame changes can be animated.

#include "Layout/LayoutEngine.h"

#include <runtime/WeakRef.h>
#include <uikit/LayoutItem.h>
#include <uikit/NSLayoutConstraint.h>
#include <uikit/UIGeometry.h>

#include <optional>
#include <span>
#include <vector>

class UILayoutGuide;
class UIStackView;
class UIView;

// The equation of a constraint as the engine takes it, and the engine's handle for it while it
// is active (invalid otherwise).
struct NSLayoutConstraint::EngineState {
    layout::LayoutConstraint definition;
    layout::ConstraintId constraint;
};

namespace uikit {

// The public handles carry the engine's slot and generation unchanged, so a handle converts
// back to exactly the engine's id it came from.
inline layout::ItemId engineItem(LayoutItem item) { return { item.index, item.generation }; }
inline LayoutItem publicItem(layout::ItemId item) { return { item.index, item.generation }; }
inline layout::ConstraintId engineConstraint(LayoutConstraintHandle constraint) { return { constraint.index, constraint.generation }; }
inline LayoutConstraintHandle publicConstraint(layout::ConstraintId constraint) { return { constraint.index, constraint.generation }; }

// The engine's attribute for a platform one; Left and Right are Leading and Trailing, as the
// engine lays out left to right only. None for NotAnAttribute and anything unknown.
std::optional<layout::LayoutAttribute> engineAttribute(NSLayoutAttribute);
NSLayoutAttribute platformAttribute(layout::LayoutAttribute);

class LayoutCoordinator {
public:
    static LayoutCoordinator& shared();

    // A constraint of two layout items (views or guides), not yet active, as the engine takes it.
    static Ref<NSLayoutConstraint> makeConstraint(Object* first, Object* second, const layout::LayoutConstraint&);

    layout::LayoutEngine& engine() { return m_engine; }

    // Views.
    layout::ItemId addView(UIView*);
    void removeView(UIView*);
    // After the view's superview changed (null: it is a root now).
    void viewMoved(UIView*, UIView* newSuperview);
    UIView* viewForItem(layout::ItemId) const;

    // Work for the next pass.
    void setNeedsLayout(UIView*);
    void setNeedsUpdateConstraints(UIView*);
    void frameSetByHand(UIView*);
    void geometryChanged();
    // A view's frame or transform changed: only the safe areas of guides in its subtree can
    // move, as a guide's insets depend on nothing but where its view and the view's ancestors
    // stand in the window.
    void subtreeGeometryChanged(UIView*);
    void addStackView(UIStackView*);
    void arrangementsChanged() { m_stacksDirty = true; }
    void addGuide(UILayoutGuide*);

    // Constraints.
    void activate(std::span<NSLayoutConstraint* const>);
    void deactivate(NSLayoutConstraint*);
    void constantChanged(NSLayoutConstraint*);
    // The active constraints, oldest first.
    std::vector<NSLayoutConstraint*> activeConstraints() const;
    // The constant of an active size constraint of the view alone, if one exists.
    std::optional<double> constantSize(const UIView*, layout::LayoutAttribute) const;

    // Passes.
    bool needsPass() const;
    void layoutForRead();
    void layoutNow();
    bool isInPass() const { return m_inPass; }

private:
    LayoutCoordinator();

    void runPass();
    void runUpdateConstraints();
    void prepareStackViews();
    void updateGuides();
    void solveAndApply();
    void runLayoutSubviews();
    void sweepConstraints();
    bool hasWork() const;

    layout::LayoutEngine m_engine;
    // Item slot to view, with the generation of the item it was made for.
    struct Slot {
        UIView* view { nullptr };
        std::uint32_t generation { 0 };
    };
    std::vector<Slot> m_views;
    // In activation order.
    std::vector<Ref<NSLayoutConstraint>> m_active;

    std::vector<WeakRef<UIView>> m_needsLayout;
    std::vector<WeakRef<UIView>> m_needsUpdateConstraints;
    std::vector<WeakRef<UIView>> m_setByHand;
    std::vector<WeakRef<UIStackView>> m_stackViews;
    std::vector<WeakRef<UILayoutGuide>> m_guides;
    bool m_stacksDirty { false };
    bool m_guidesDirty { false };
    bool m_inPass { false };
    bool m_reportedUnsettled { false };
};

}
