#pragma once

// Paths: sequences of move, line, curve and close elements, as the drawing code and shape
// layers take them. A CGPath is immutable once made, so a shape layer may share it; a
// CGMutablePath is built up element by element and handed on as a CGPath.
//
//     Ref<CGPath> ring = CGPathCreateWithEllipseInRect(CGRectMake(1.25, 1.25, 57.5, 57.5), nullptr);
//
// Curves are cubic Béziers (a quadratic curve is stored as the equivalent cubic, so readers
// handle three kinds of element: move, line and cubic curve, plus close).

#include <quartz/AffineTransform.h>
#include <runtime/Object.h>

#include <utility>
#include <vector>

enum class CGPathElementType {
    MoveToPoint,
    AddLineToPoint,
    AddCurveToPoint,
    CloseSubpath,
};

struct CGPathElement {
    CGPathElementType type;
    // Move and line: points[0] is the point. Curve: two control points, then the end point.
    CGPoint points[3];
};

class CGPath : public Object {
public:
    static Class staticClass();

    CGPath() = default;
    // A path of these elements; the builder below is the usual way to make one.
    CGPath(std::vector<CGPathElement> elements, CGPoint currentPoint)
        : m_elements(std::move(elements))
        , m_currentPoint(currentPoint)
    {
    }

    const std::vector<CGPathElement>& elements() const { return m_elements; }
    bool isEmpty() const { return m_elements.empty(); }
    // The smallest rectangle holding every point of the path, control points included; the
    // null rectangle for an empty path.
    CGRect boundingBox() const;
    // Where the next element would start: the end of the last element, or the start of the
    // subpath after a close. (0, 0) for an empty path.
    CGPoint currentPoint() const { return m_currentPoint; }

protected:
    std::vector<CGPathElement> m_elements;
    CGPoint m_currentPoint;
    CGPoint m_subpathStart;
};

class CGMutablePath final : public CGPath {
public:
    static Class staticClass();

    // Each call maps its points through the transform first when one is given.
    void moveToPoint(CGPoint, const CGAffineTransform* = nullptr);
    // A line or curve that no subpath is open for (at the very start, or after a close)
    // first opens one at the current point, as though it had been moved there.
    void addLineToPoint(CGPoint, const CGAffineTransform* = nullptr);
    void addCurveToPoint(CGPoint control1, CGPoint control2, CGPoint end, const CGAffineTransform* = nullptr);
    void addQuadCurveToPoint(CGPoint control, CGPoint end, const CGAffineTransform* = nullptr);
    void closeSubpath();
    // A closed rectangle, starting at its top-left corner and running clockwise on screen.
    void addRect(CGRect, const CGAffineTransform* = nullptr);
    // The ellipse inscribed in the rectangle: four cubic arcs starting at the right end of the
    // horizontal axis and running clockwise on screen (down first), closed.
    void addEllipseInRect(CGRect, const CGAffineTransform* = nullptr);
    // A closed rectangle with corners rounded by quarter ellipses of the given radii, each
    // limited to half the rectangle's side.
    void addRoundedRect(CGRect, CGFloat cornerWidth, CGFloat cornerHeight, const CGAffineTransform* = nullptr);
    void addPath(const CGPath&, const CGAffineTransform* = nullptr);

    // An immutable copy of what has been built so far.
    Ref<CGPath> copy() const;

private:
    bool m_hasSubpath { false };
};

Ref<CGMutablePath> CGPathCreateMutable();
Ref<CGPath> CGPathCreateCopy(const CGPath*);
Ref<CGPath> CGPathCreateWithRect(CGRect, const CGAffineTransform*);
Ref<CGPath> CGPathCreateWithEllipseInRect(CGRect, const CGAffineTransform*);
Ref<CGPath> CGPathCreateWithRoundedRect(CGRect, CGFloat cornerWidth, CGFloat cornerHeight, const CGAffineTransform*);
CGRect CGPathGetBoundingBox(const CGPath*);
bool CGPathIsEmpty(const CGPath*);

namespace quartz {
// The control-point distance of a quarter circle of radius 1 drawn as one cubic Bézier:
// 4/3 (sqrt 2 - 1). The curve's midpoint then lies exactly on the circle.
inline constexpr double circleArcKappa = 0.55228474983079339840;
}
