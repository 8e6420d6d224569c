/*
 * Draws rectangles and images through cairo into the surface of a CGImage, in the image's units
 * rather than its pixels. Pictures taken of the context share its pixels until the next drawing,
 * so fills, clears and image draws, as well as outside callers that take the cairo context to
 * draw, pass through willDraw first. Transforms go through concatCTM, which refuses those that
 * cairo could not invert. Saves are counted so that restores stay paired with them.
 */
#include "../ImageSurface.h"
#include "ContextAccess.h"

#include <runtime/ClassBuilder.h>

#include <cmath>
#include <cstring>

namespace {

bool isFinite(const CGAffineTransform& t)
{
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) && std::isfinite(t.tx)
        && std::isfinite(t.ty);
}

void setSourceColor(cairo_t* cr, const CGColor& color)
{
    // NaN and both infinities become 0, so an infinite component gives none of that channel rather
    // than all of it.
    auto unit = [](double value) { return std::isfinite(value) ? std::fmin(std::fmax(value, 0.0), 1.0) : 0.0; };
    cairo_set_source_rgba(cr, unit(color.red()), unit(color.green()), unit(color.blue()), unit(color.alpha()));
}

}

Class CGContext::staticClass()
{
    static Class cls = rt::ClassBuilder<CGContext>("CGContext", Object::staticClass()).build();
    return cls;
}

Ref<CGContext> CGContext::create(CGImage* image)
{
    if (!image)
        return nullptr;
    return make<CGContext>(image);
}

CGContext::CGContext(CGImage* image)
    : m_image(image)
    , m_cairo(cairo_create(quartz::surfaceOf(*image)))
{
    cairo_scale(m_cairo.get(), image->scale(), image->scale());
}

void CGContext::ContextRelease::operator()(_cairo* cr) const { cairo_destroy(cr); }

CGContext::~CGContext() = default;

cairo_t* quartz::cairoOf(const CGContext& context)
{
    // Done before the context is handed out, as what the caller then draws cannot be seen from
    // here; cairoForReading leaves it out, so its callers must not draw.
    context.willDraw();
    return context.m_cairo.get();
}

cairo_t* quartz::cairoForReading(const CGContext& context) { return context.m_cairo.get(); }

void CGContext::willDraw() const
{
    // Pictures taken so far share the pixels; they get their own copy before anything changes.
    for (const Ref<CGImage>& picture : m_pictures)
        quartz::takeOwnPixels(*picture);
    // Each picture needs only one copy: once it has its own pixels, later drawing cannot reach it.
    m_pictures.clear();
    quartz::markImageChanged(*m_image);
}

CGSize CGContext::size() const { return m_image->size(); }
double CGContext::scale() const { return m_image->scale(); }

CGAffineTransform CGContext::CTM() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_cairo.get(), &m);
    double s = m_image->scale();
    // Takes out the scale set in the constructor: at scale 2, a translation by 10 is held by cairo
    // as 20 and returned as 10.
    return { m.xx / s, m.yx / s, m.xy / s, m.yy / s, m.x0 / s, m.y0 / s };
}

bool CGContext::concatCTM(CGAffineTransform t)
{
    if (!isFinite(t) || !CGAffineTransformIsInvertible(t))
        return false;
    // cairo puts a context whose matrix becomes singular into an error state for good, so the
    // product is checked before it is applied.
    cairo_matrix_t m { t.a, t.b, t.c, t.d, t.tx, t.ty };
    cairo_matrix_t current;
    cairo_get_matrix(m_cairo.get(), &current);
    cairo_matrix_t product;
    // cairo applies the first matrix first: points go through the new transform, then through the
    // one already set.
    cairo_matrix_multiply(&product, &m, &current);
    // cairo's own test: the determinant, which underflows to 0 before a scale's inverse
    // overflows.
    double determinant = product.xx * product.yy - product.xy * product.yx;
    if (!std::isfinite(determinant) || determinant == 0 || !std::isfinite(product.x0) || !std::isfinite(product.y0))
        return false;
    cairo_set_matrix(m_cairo.get(), &product);
    return true;
}

void CGContext::translateCTM(CGFloat tx, CGFloat ty) { concatCTM(CGAffineTransformMakeTranslation(tx, ty)); }
void CGContext::scaleCTM(CGFloat sx, CGFloat sy) { concatCTM(CGAffineTransformMakeScale(sx, sy)); }

void CGContext::saveGState()
{
    cairo_save(m_cairo.get());
    ++m_saveDepth;
}

void CGContext::restoreGState()
{
    // An unmatched cairo_restore would put the cairo context into an error state for good, so an
    // extra restore is ignored.
    if (m_saveDepth == 0)
        return;
    cairo_restore(m_cairo.get());
    --m_saveDepth;
}

void CGContext::clipToRect(CGRect rect)
{
    rect = CGRectStandardize(rect);
    // A null rectangle has an infinite origin; as an empty one it clips away all later drawing
    // until the state is restored.
    if (CGRectIsNull(rect))
        rect = CGRectZero;
    cairo_rectangle(m_cairo.get(), rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(m_cairo.get());
}

void CGContext::fillRect(CGRect rect, const CGColor* color)
{
    willDraw();
    rect = CGRectStandardize(rect);
    if (!color || CGRectIsNull(rect) || CGRectIsEmpty(rect))
        return;
    cairo_save(m_cairo.get());
    setSourceColor(m_cairo.get(), *color);
    cairo_rectangle(m_cairo.get(), rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(m_cairo.get());
    cairo_restore(m_cairo.get());
}

void CGContext::clearRect(CGRect rect)
{
    willDraw();
    rect = CGRectStandardize(rect);
    if (CGRectIsNull(rect) || CGRectIsEmpty(rect))
        return;
    cairo_save(m_cairo.get());
    cairo_set_operator(m_cairo.get(), CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(m_cairo.get(), rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(m_cairo.get());
    cairo_restore(m_cairo.get());
}

void CGContext::drawImage(CGRect rect, const CGImage* image)
{
    willDraw();
    rect = CGRectStandardize(rect);
    if (!image || CGRectIsNull(rect) || CGRectIsEmpty(rect) || image->pixelWidth() == 0 || image->pixelHeight() == 0)
        return;
    // Maps image pixels to the rectangle: 200 by 100 pixels drawn at (10, 20) in a size of 50 by
    // 50 scale by 0.25 and 0.5, so the corner (200, 100) lands on (60, 70).
    CGAffineTransform place = CGAffineTransformMake(
        rect.size.width / image->pixelWidth(), 0, 0, rect.size.height / image->pixelHeight(), rect.origin.x, rect.origin.y);
    saveGState();
    if (!concatCTM(place)) {
        // Too small for cairo to map: nothing to see.
        restoreGState();
        return;
    }
    // cairo's saved state does not include the path, so one left over would otherwise join the
    // clip.
    cairo_new_path(m_cairo.get());
    cairo_rectangle(m_cairo.get(), 0, 0, image->pixelWidth(), image->pixelHeight());
    cairo_clip(m_cairo.get());
    cairo_set_source_surface(m_cairo.get(), quartz::surfaceOf(*image), 0, 0);
    // Filtering at the borders then repeats the edge pixels instead of mixing in transparency; the
    // clip above keeps the repeated pixels from showing outside the image.
    cairo_pattern_set_extend(cairo_get_source(m_cairo.get()), CAIRO_EXTEND_PAD);
    cairo_paint(m_cairo.get());
    restoreGState();
}

// The picture shares the context's pixels instead of copying them: a snapshot's context is
// usually closed right after its picture is taken, and then the picture simply keeps the
// buffer. Should the context draw again, the picture first gets a copy of its own (willDraw).
Ref<CGImage> CGContext::makeImage() const
{
    cairo_surface_t* surface = quartz::surfaceOf(*m_image);
    cairo_surface_flush(surface);
    // The added reference keeps the surface alive for the picture after the context and its image
    // are gone.
    Ref<CGImage> picture = make<CGImage>(cairo_surface_reference(surface), m_image->size(), m_image->scale());
    m_pictures.push_back(picture);
    return picture;
}

Ref<CGImage> CGBitmapContextCreateImage(const CGContext* context) { return context ? context->makeImage() : nullptr; }
