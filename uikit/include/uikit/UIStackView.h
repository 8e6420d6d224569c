#pragma once

// UIStackView lays its arranged subviews out end to end along its axis, aligned across it,
// with constraints of its own. Its natural size along the axis is the sum of the arranged
// views' fitting sizes (each view's own constant size constraint for that dimension, else its
// natural size) and the spacing between them; across the axis it is the largest of them.
//
//     Ref<UIImageView> icon = make<UIImageView>()->init();
//     Ref<UILabel> counter = make<UILabel>()->init();
//     Ref<UIStackView> stack = make<UIStackView>()->init();
//     stack->setAxis(UILayoutConstraintAxisVertical);
//     stack->setAlignment(UIStackViewAlignmentCenter);
//     stack->addArrangedSubview(icon);
//     stack->addArrangedSubview(counter);
//
// Arranged views stop translating their autoresizing masks when they are arranged; hidden ones
// take no room. Only the fill distribution exists.

#include <uikit/UIView.h>

#include <vector>

enum UILayoutConstraintAxis : NSInteger {
    UILayoutConstraintAxisHorizontal = 0,
    UILayoutConstraintAxisVertical = 1,
};

enum UIStackViewAlignment : NSInteger {
    UIStackViewAlignmentFill = 0,
    UIStackViewAlignmentLeading = 1,
    UIStackViewAlignmentTop = 1,
    UIStackViewAlignmentFirstBaseline = 2,
    UIStackViewAlignmentCenter = 3,
    UIStackViewAlignmentTrailing = 4,
    UIStackViewAlignmentBottom = 4,
    UIStackViewAlignmentLastBaseline = 5,
};

enum UIStackViewDistribution : NSInteger {
    UIStackViewDistributionFill = 0,
};

class UIStackView : public UIView {
public:
    static Class staticClass();

    UIStackView();
    ~UIStackView() override;

    // UIView's init, typed for this class (the message is UIView's).
    Ref<UIStackView> init()
    {
        UIView::init();
        return this;
    }

    Ref<UIStackView> initWithArrangedSubviews(NSArray*);

    Ref<NSArray> arrangedSubviews() const;
    // Adds the view as the last arranged view, and as a subview if it is not one.
    void addArrangedSubview(Ref<UIView>);
    void insertArrangedSubview(Ref<UIView>, NSUInteger atIndex);
    // Stops arranging the view; it stays a subview.
    void removeArrangedSubview(UIView*);

    UILayoutConstraintAxis axis() const { return m_axis; }
    void setAxis(UILayoutConstraintAxis);
    UIStackViewAlignment alignment() const { return m_alignment; }
    void setAlignment(UIStackViewAlignment);
    UIStackViewDistribution distribution() const { return UIStackViewDistributionFill; }
    void setDistribution(UIStackViewDistribution) { }
    CGFloat spacing() const { return m_spacing; }
    void setSpacing(CGFloat);

    // Rebuilds the arrangement's constraints when something changed.
    void updateConstraints();
    CGSize intrinsicContentSize() const { return m_fittingSize; }
    void willRemoveSubview(UIView*);

    // For the layout pass: takes up changes of the arranged views (their sizes, their
    // visibility) before the solve.
    void prepareForLayout();

private:
    void arrangementChanged();
    void rebuildConstraints();
    CGSize fittingSizeOf(UIView*) const;

    std::vector<Ref<UIView>> m_arranged;
    UILayoutConstraintAxis m_axis { UILayoutConstraintAxisHorizontal };
    UIStackViewAlignment m_alignment { UIStackViewAlignmentFill };
    CGFloat m_spacing { 0 };
    CGSize m_fittingSize;
    std::vector<uikit::LayoutConstraintHandle> m_constraints;
    std::vector<bool> m_hiddenAtBuild;
    bool m_arrangementDirty { true };
};
