/*
 * Builds paths as a list of move, line, cubic curve and close elements. Shapes are broken down
 * into those few calls, and points are transformed as they are added, so the stored elements and
 * the current point are already in final coordinates. m_hasSubpath tells whether a subpath is
 * open; drawing calls open one at the current point when it is not. The create functions fill a
 * mutable builder and return a plain CGPath made from it.
 */
#include <quartz/CGPath.h>
#include <runtime/ClassBuilder.h>

#include <algorithm>

namespace {

// A null transform stands for the identity.
CGPoint mapped(CGPoint point, const CGAffineTransform* transform)
{
    return transform ? CGPointApplyAffineTransform(point, *transform) : point;
}

}

Class CGPath::staticClass()
{
    static Class cls = rt::ClassBuilder<CGPath>("CGPath", Object::staticClass()).build();
    return cls;
}

Class CGMutablePath::staticClass()
{
    static Class cls = rt::ClassBuilder<CGMutablePath>("CGMutablePath", CGPath::staticClass()).build();
    return cls;
}

// Covers control points as well as end points, so the box may be larger than the curve. A curve
// from (0, 0) to (10, 0) with controls (0, 10) and (10, 10) gives a height of 10, though it only
// rises to 7.5.
CGRect CGPath::boundingBox() const
{
    // Starting from null makes the first point the whole box and leaves a path without points with
    // a null one. A zero rectangle would pull in the origin.
    CGRect box = CGRectNull;
    for (const CGPathElement& element : m_elements) {
        int count = 0;
        switch (element.type) {
        case CGPathElementType::MoveToPoint:
        case CGPathElementType::AddLineToPoint:
            count = 1;
            break;
        case CGPathElementType::AddCurveToPoint:
            count = 3;
            break;
        case CGPathElementType::CloseSubpath:
            break;
        }
        for (int i = 0; i < count; ++i)
            box = CGRectUnion(box, CGRect { element.points[i], CGSizeZero });
    }
    return box;
}

void CGMutablePath::moveToPoint(CGPoint point, const CGAffineTransform* transform)
{
    point = mapped(point, transform);
    m_elements.push_back({ CGPathElementType::MoveToPoint, { point } });
    m_currentPoint = point;
    // Remembered for closeSubpath, which returns the current point to this place.
    m_subpathStart = point;
    m_hasSubpath = true;
}

void CGMutablePath::addLineToPoint(CGPoint point, const CGAffineTransform* transform)
{
    // Happens after a close or on a new path. No transform is passed because m_currentPoint is
    // already mapped; passing it would map the point twice.
    if (!m_hasSubpath)
        moveToPoint(m_currentPoint);
    point = mapped(point, transform);
    m_elements.push_back({ CGPathElementType::AddLineToPoint, { point } });
    m_currentPoint = point;
}

void CGMutablePath::addCurveToPoint(CGPoint control1, CGPoint control2, CGPoint end, const CGAffineTransform* transform)
{
    if (!m_hasSubpath)
        moveToPoint(m_currentPoint);
    CGPathElement element { CGPathElementType::AddCurveToPoint,
        { mapped(control1, transform), mapped(control2, transform), mapped(end, transform) } };
    m_elements.push_back(element);
    // The mapped end point, not the argument, because later segments start from it.
    m_currentPoint = element.points[2];
}

void CGMutablePath::addQuadCurveToPoint(CGPoint control, CGPoint end, const CGAffineTransform* transform)
{
    if (!m_hasSubpath)
        moveToPoint(m_currentPoint);
    // The cubic with the same curve has its control points two thirds of the way from each
    // end towards the quadratic's control point.
    CGPoint start = m_currentPoint;
    // Mapped before the cubic is worked out, since start is already in final coordinates.
    CGPoint c = mapped(control, transform);
    CGPoint e = mapped(end, transform);
    // From (0, 0) to (6, 0) with control (3, 3), c1 is (2, 2) and c2 is (4, 2).
    CGPoint c1 { start.x + 2.0 / 3.0 * (c.x - start.x), start.y + 2.0 / 3.0 * (c.y - start.y) };
    CGPoint c2 { e.x + 2.0 / 3.0 * (c.x - e.x), e.y + 2.0 / 3.0 * (c.y - e.y) };
    m_elements.push_back({ CGPathElementType::AddCurveToPoint, { c1, c2, e } });
    m_currentPoint = e;
}

void CGMutablePath::closeSubpath()
{
    // Closing twice, or before anything is drawn, adds no element.
    if (!m_hasSubpath)
        return;
    m_elements.push_back({ CGPathElementType::CloseSubpath, {} });
    // A line added after the close starts from here, in a new subpath opened by addLineToPoint.
    m_currentPoint = m_subpathStart;
    m_hasSubpath = false;
}

void CGMutablePath::addRect(CGRect rect, const CGAffineTransform* transform)
{
    if (CGRectIsNull(rect))
        return;
    // With the sizes made positive, the corners come in the same order whichever way the rectangle
    // was given.
    rect = CGRectStandardize(rect);
    moveToPoint({ CGRectGetMinX(rect), CGRectGetMinY(rect) }, transform);
    addLineToPoint({ CGRectGetMaxX(rect), CGRectGetMinY(rect) }, transform);
    addLineToPoint({ CGRectGetMaxX(rect), CGRectGetMaxY(rect) }, transform);
    addLineToPoint({ CGRectGetMinX(rect), CGRectGetMaxY(rect) }, transform);
    closeSubpath();
}

void CGMutablePath::addEllipseInRect(CGRect rect, const CGAffineTransform* transform)
{
    if (CGRectIsNull(rect))
        return;
    rect = CGRectStandardize(rect);
    CGFloat midX = CGRectGetMidX(rect), midY = CGRectGetMidY(rect);
    CGFloat minX = CGRectGetMinX(rect), minY = CGRectGetMinY(rect);
    CGFloat maxX = CGRectGetMaxX(rect), maxY = CGRectGetMaxY(rect);
    // Distance of the control points from the end points of each quarter, along the tangent. It is
    // taken from half the width and half the height separately, so a rectangle of 100 by 50 uses
    // radii of 50 and 25.
    CGFloat kx = rect.size.width / 2 * quartz::circleArcKappa;
    CGFloat ky = rect.size.height / 2 * quartz::circleArcKappa;
    // Starts at the middle of the maxX side and goes by way of maxY, minX and minY. The fourth
    // curve ends on the starting point, so the close adds no visible line.
    moveToPoint({ maxX, midY }, transform);
    addCurveToPoint({ maxX, midY + ky }, { midX + kx, maxY }, { midX, maxY }, transform);
    addCurveToPoint({ midX - kx, maxY }, { minX, midY + ky }, { minX, midY }, transform);
    addCurveToPoint({ minX, midY - ky }, { midX - kx, minY }, { midX, minY }, transform);
    addCurveToPoint({ midX + kx, minY }, { maxX, midY - ky }, { maxX, midY }, transform);
    closeSubpath();
}

void CGMutablePath::addRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight, const CGAffineTransform* transform)
{
    if (CGRectIsNull(rect))
        return;
    rect = CGRectStandardize(rect);
    // Limits each radius to half its side so that opposite corners cannot overlap: corners of 30
    // by 30 in a rectangle of 100 by 40 become 30 by 20. std::clamp needs an upper bound not below
    // the lower one, so the rectangle has to be standardized first.
    CGFloat rx = std::clamp(cornerWidth, 0.0, rect.size.width / 2);
    CGFloat ry = std::clamp(cornerHeight, 0.0, rect.size.height / 2);
    // With either radius at zero there is no curve to draw, and addRect gives the same outline in
    // fewer elements.
    if (rx == 0 || ry == 0) {
        addRect(rect, transform);
        return;
    }
    CGFloat minX = CGRectGetMinX(rect), minY = CGRectGetMinY(rect);
    CGFloat maxX = CGRectGetMaxX(rect), maxY = CGRectGetMaxY(rect);
    CGFloat kx = rx * quartz::circleArcKappa, ky = ry * quartz::circleArcKappa;
    moveToPoint({ minX + rx, minY }, transform);
    addLineToPoint({ maxX - rx, minY }, transform);
    // Each control point lies beyond the end of the straight edge, towards the corner, which makes
    // the curve leave and meet the edges smoothly.
    addCurveToPoint({ maxX - rx + kx, minY }, { maxX, minY + ry - ky }, { maxX, minY + ry }, transform);
    addLineToPoint({ maxX, maxY - ry }, transform);
    addCurveToPoint({ maxX, maxY - ry + ky }, { maxX - rx + kx, maxY }, { maxX - rx, maxY }, transform);
    addLineToPoint({ minX + rx, maxY }, transform);
    addCurveToPoint({ minX + rx - kx, maxY }, { minX, maxY - ry + ky }, { minX, maxY - ry }, transform);
    addLineToPoint({ minX, minY + ry }, transform);
    addCurveToPoint({ minX, minY + ry - ky }, { minX + rx - kx, minY }, { minX + rx, minY }, transform);
    closeSubpath();
}

void CGMutablePath::addPath(const CGPath& other, const CGAffineTransform* transform)
{
    // Copy first: the other path may be this one.
    std::vector<CGPathElement> elements = other.elements();
    // Replaying through the builder calls keeps the current point and the open subpath right, so
    // more segments can follow.
    for (const CGPathElement& element : elements) {
        switch (element.type) {
        case CGPathElementType::MoveToPoint:
            moveToPoint(element.points[0], transform);
            break;
        case CGPathElementType::AddLineToPoint:
            addLineToPoint(element.points[0], transform);
            break;
        case CGPathElementType::AddCurveToPoint:
            addCurveToPoint(element.points[0], element.points[1], element.points[2], transform);
            break;
        case CGPathElementType::CloseSubpath:
            closeSubpath();
            break;
        }
    }
}

// The subpath bookkeeping is left behind, as it only matters while building.
Ref<CGPath> CGMutablePath::copy() const { return make<CGPath>(m_elements, m_currentPoint); }

Ref<CGMutablePath> CGPathCreateMutable() { return make<CGMutablePath>(); }

Ref<CGPath> CGPathCreateCopy(const CGPath* path)
{
    if (!path)
        return nullptr;
    return make<CGPath>(path->elements(), path->currentPoint());
}

// A null rectangle adds nothing, so the result is an empty path and not a null pointer.
Ref<CGPath> CGPathCreateWithRect(CGRect rect, const CGAffineTransform* transform)
{
    Ref<CGMutablePath> builder = make<CGMutablePath>();
    builder->addRect(rect, transform);
    return builder->copy();
}

Ref<CGPath> CGPathCreateWithEllipseInRect(CGRect rect, const CGAffineTransform* transform)
{
    Ref<CGMutablePath> builder = make<CGMutablePath>();
    builder->addEllipseInRect(rect, transform);
    return builder->copy();
}

Ref<CGPath> CGPathCreateWithRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight, const CGAffineTransform* transform)
{
    Ref<CGMutablePath> builder = make<CGMutablePath>();
    builder->addRoundedRect(rect, cornerWidth, cornerHeight, transform);
    return builder->copy();
}

// A null path answers as a path without points does.
CGRect CGPathGetBoundingBox(const CGPath* path) { return path ? path->boundingBox() : CGRectNull; }
bool CGPathIsEmpty(const CGPath* path) { return !path || path->isEmpty(); }
