/*
 * Names the animatable properties, checks which type of value each one takes, and blends two
 * values of the same type. interpolate() chooses the mix overload by the type held in the variant,
 * and the compound overloads work field by field down to the one for doubles. Progress is not
 * clamped anywhere here, so a spring's overshoot carries the value past its target.
 */
#include <quartz/AnimationValue.h>

namespace quartz {

namespace {

    // From 10 to 20, progress 0.5 gives 15 and progress 1.1 gives 21.
    double mix(double from, double to, double progress) { return from + (to - from) * progress; }

    CGPoint mix(CGPoint from, CGPoint to, double p) { return { mix(from.x, to.x, p), mix(from.y, to.y, p) }; }

    CGRect mix(const CGRect& from, const CGRect& to, double p)
    {
        return { mix(from.origin, to.origin, p), { mix(from.size.width, to.size.width, p), mix(from.size.height, to.size.height, p) } };
    }

    // Entries are blended one by one, not as angles and scales. Halfway between no rotation and a
    // half turn, a and d have gone from 1 towards -1 and meet at 0, so the transform collapses to
    // nothing there.
    CGAffineTransform mix(const CGAffineTransform& from, const CGAffineTransform& to, double p)
    {
        return { mix(from.a, to.a, p), mix(from.b, to.b, p), mix(from.c, to.c, p), mix(from.d, to.d, p), mix(from.tx, to.tx, p),
            mix(from.ty, to.ty, p) };
    }

    CGColorComponents mix(const CGColorComponents& from, const CGColorComponents& to, double p)
    {
        return { mix(from.red, to.red, p), mix(from.green, to.green, p), mix(from.blue, to.blue, p), mix(from.alpha, to.alpha, p) };
    }

}

const char* keyPathOf(CALayerProperty property)
{
    // With no default case, compilers that check switches over enums can point out a property that
    // is missing here. The empty string answers a number that is no enumerator.
    switch (property) {
    case CALayerProperty::Bounds:
        return "bounds";
    case CALayerProperty::Position:
        return "position";
    case CALayerProperty::Opacity:
        return "opacity";
    case CALayerProperty::Transform:
        return "transform";
    case CALayerProperty::BackgroundColor:
        return "backgroundColor";
    case CALayerProperty::CornerRadius:
        return "cornerRadius";
    case CALayerProperty::ShadowOpacity:
        return "shadowOpacity";
    }
    return "";
}

bool valueFitsProperty(const CAAnimationValue& value, CALayerProperty property)
{
    switch (property) {
    case CALayerProperty::Bounds:
        return std::holds_alternative<CGRect>(value);
    case CALayerProperty::Position:
        return std::holds_alternative<CGPoint>(value);
    case CALayerProperty::Transform:
        return std::holds_alternative<CGAffineTransform>(value);
    case CALayerProperty::BackgroundColor:
        return std::holds_alternative<CGColorComponents>(value);
    case CALayerProperty::Opacity:
    case CALayerProperty::CornerRadius:
    case CALayerProperty::ShadowOpacity:
        return std::holds_alternative<double>(value);
    }
    return false;
}

CAAnimationValue interpolate(const CAAnimationValue& from, const CAAnimationValue& to, double progress)
{
    // Values of different types have no blend, so the target is taken at once, whatever the
    // progress. The check also keeps the std::get below from throwing.
    if (from.index() != to.index())
        return to;
    return std::visit(
        [&](const auto& start) -> CAAnimationValue {
            using T = std::decay_t<decltype(start)>;
            return mix(start, std::get<T>(to), progress);
        },
        from);
}

}
