#pragma once

// UIBezierPath is the view toolkit's path object: a few makers for common shapes, and the
// CGPath that shape layers take.
//
//     Ref<CAShapeLayer> ring = CAShapeLayer::layer();
//     Ref<UIBezierPath> oval = UIBezierPath::bezierPathWithOvalInRect(CGRectMake(1.25, 1.25, 57.5, 57.5));
//     ring->setPath(oval->CGPath());

#include <foundation/NSObject.h>
#include <quartz/CGPath.h>

class UIBezierPath : public NSObject {
public:
    static Class staticClass();

    UIBezierPath() = default;
    explicit UIBezierPath(Ref<::CGPath>);

    static Ref<UIBezierPath> bezierPathWithRect(CGRect);
    static Ref<UIBezierPath> bezierPathWithOvalInRect(CGRect);
    static Ref<UIBezierPath> bezierPathWithRoundedRect(CGRect, double cornerRadius);

    ::CGPath* CGPath() const { return m_path.get(); }

private:
    Ref<::CGPath> m_path;
};
