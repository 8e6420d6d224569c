#pragma once

// NSLayoutConstraint is one required equality of the layout, in the platform's form
//
//   firstItem.firstAttribute == multiplier * secondItem.secondAttribute + constant
//
// or a width or height equal to a constant. Constraints come from anchors (NSLayoutAnchor.h)
// and take effect when activated, best in one batch:
//
//     void activate(NSLayoutConstraint* a, NSLayoutConstraint* b)
//     {
//         NSLayoutConstraint::activateConstraints(NSArray::arrayWithObjects({ a, b }).get());
//     }
//
// Active constraints are held by the layout until they are deactivated, or until one of their
// views leaves the tree that joins them (removeFromSuperview) or dies; the items themselves
// are held weakly. A constraint that contradicts earlier ones is broken, not obeyed, with one
// line in the system log naming it and the ones it conflicts with.
//
// Only equalities exist; priorities are kept but every constraint counts as required.

#include <foundation/NSString.h>
#include <quartz/Geometry.h>

#include <memory>

class NSArray;

namespace uikit {
class LayoutCoordinator;
}

enum NSLayoutAttribute : NSInteger {
    NSLayoutAttributeNotAnAttribute = 0,
    NSLayoutAttributeLeft = 1,
    NSLayoutAttributeRight = 2,
    NSLayoutAttributeTop = 3,
    NSLayoutAttributeBottom = 4,
    NSLayoutAttributeLeading = 5,
    NSLayoutAttributeTrailing = 6,
    NSLayoutAttributeWidth = 7,
    NSLayoutAttributeHeight = 8,
    NSLayoutAttributeCenterX = 9,
    NSLayoutAttributeCenterY = 10,
};

enum NSLayoutRelation : NSInteger {
    NSLayoutRelationLessThanOrEqual = -1,
    NSLayoutRelationEqual = 0,
    NSLayoutRelationGreaterThanOrEqual = 1,
};

using UILayoutPriority = float;
inline constexpr UILayoutPriority UILayoutPriorityRequired = 1000;

class NSLayoutConstraint : public NSObject {
public:
    static Class staticClass();

    NSLayoutConstraint();
    ~NSLayoutConstraint() override;

    // The platform's general maker. Only the equal relation is supported; any other, or
    // attributes that cannot be tied, give null with a diagnostic line.
    static Ref<NSLayoutConstraint> constraintWithItem(
        Object* first, NSLayoutAttribute, NSLayoutRelation, Object* second, NSLayoutAttribute, CGFloat multiplier, CGFloat constant);

    // Activates the constraints of the array together, in its order (null entries and other
    // objects are skipped); the same for deactivation.
    static void activateConstraints(NSArray*);
    static void deactivateConstraints(NSArray*);

    bool isActive() const;
    void setActive(bool);

    Object* firstItem() const { return m_firstItem.get(); }
    Object* secondItem() const { return m_secondItem.get(); }
    NSLayoutAttribute firstAttribute() const;
    NSLayoutAttribute secondAttribute() const;
    NSLayoutRelation relation() const { return NSLayoutRelationEqual; }
    CGFloat multiplier() const;
    CGFloat constant() const;
    // Takes effect at the next layout pass.
    void setConstant(CGFloat);
    UILayoutPriority priority() const { return m_priority; }
    void setPriority(UILayoutPriority priority) { m_priority = priority; }
    Ref<NSString> identifier() const { return m_identifier; }
    void setIdentifier(Ref<NSString>);

    // "<NSLayoutConstraint:0x... UIView:0x....width == 300>".
    Ref<NSString> description() const override;

private:
    friend class uikit::LayoutCoordinator;
    // The equation as the layout engine takes it and the engine's handle while active; only the
    // toolkit's own sources see its definition, so this header needs nothing of the engine.
    struct EngineState;

    WeakRef<Object> m_firstItem;
    WeakRef<Object> m_secondItem;
    std::unique_ptr<EngineState> m_engineState;
    UILayoutPriority m_priority { UILayoutPriorityRequired };
    Ref<NSString> m_identifier;
};
