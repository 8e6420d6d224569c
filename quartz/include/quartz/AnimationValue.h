#pragma once

// What animations animate: the animatable properties of a layer and the values they take.
// Each property has one kind of value; an animation moves between two values of that kind,
// every component on the same progress (which may leave 0...1 when a spring overshoots).

#include <quartz/AffineTransform.h>
#include <quartz/CGColor.h>

#include <variant>

enum class CALayerProperty {
    Bounds, // CGRect
    Position, // CGPoint
    Opacity, // double
    Transform, // CGAffineTransform
    BackgroundColor, // CGColorComponents; no colour animates as clear
    CornerRadius, // double
    ShadowOpacity, // double
};

inline constexpr int CALayerPropertyCount = 7;

using CAAnimationValue = std::variant<double, CGPoint, CGRect, CGAffineTransform, CGColorComponents>;

namespace quartz {

// The platform's key path of the property: "bounds", "position", "opacity", "transform",
// "backgroundColor", "cornerRadius", "shadowOpacity".
const char* keyPathOf(CALayerProperty);

// Whether the value is of the property's kind.
bool valueFitsProperty(const CAAnimationValue&, CALayerProperty);

// from + (to - from) * progress, component by component (a transform's six numbers, a
// rectangle's origin and size, a colour's four components). Two values of different kinds
// give `to`.
CAAnimationValue interpolate(const CAAnimationValue& from, const CAAnimationValue& to, double progress);

}
