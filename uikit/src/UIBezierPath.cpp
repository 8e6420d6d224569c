/*
 * Wraps a CGPath in an object of the toolkit. Each factory has CoreGraphics make the finished
 * path, and the constructor takes over the reference; the null passed along means no transform.
 */
#include <runtime/ClassBuilder.h>
#include <uikit/UIBezierPath.h>

#include <algorithm>

Class UIBezierPath::staticClass()
{
    static Class cls = rt::ClassBuilder<UIBezierPath>("UIBezierPath", NSObject::staticClass())
                           .classMethod<&UIBezierPath::bezierPathWithRect>("bezierPathWithRect:")
                           .classMethod<&UIBezierPath::bezierPathWithOvalInRect>("bezierPathWithOvalInRect:")
                           .classMethod<&UIBezierPath::bezierPathWithRoundedRect>("bezierPathWithRoundedRect:cornerRadius:")
                           .method<&UIBezierPath::CGPath>("CGPath")
                           .build();
    return cls;
}

UIBezierPath::UIBezierPath(Ref<::CGPath> path)
    : m_path(std::move(path))
{
}

Ref<UIBezierPath> UIBezierPath::bezierPathWithRect(CGRect rect) { return make<UIBezierPath>(CGPathCreateWithRect(rect, nullptr)); }

Ref<UIBezierPath> UIBezierPath::bezierPathWithOvalInRect(CGRect rect)
{
    return make<UIBezierPath>(CGPathCreateWithEllipseInRect(rect, nullptr));
}

Ref<UIBezierPath> UIBezierPath::bezierPathWithRoundedRect(CGRect rect, double cornerRadius)
{
    // The radius is kept within half the shorter side, as the platform keeps it.
    rect = CGRectStandardize(rect);
    // The rectangle has to be standardized by now: a negative width would make the limit negative,
    // and std::clamp is undefined when its upper bound is below its lower one. For 100 by 40 the
    // limit is 20, so a radius of 30 becomes 20 and one of -5 becomes 0.
    double limit = std::min(rect.size.width, rect.size.height) / 2;
    double radius = std::clamp(cornerRadius, 0.0, limit);
    return make<UIBezierPath>(CGPathCreateWithRoundedRect(rect, radius, radius, nullptr));
}
