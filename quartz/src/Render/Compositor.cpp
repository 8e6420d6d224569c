#include "../ImageSurface.h"
#include "CompositorCaches.h"
#include "ContextAccess.h"
#include "FrameDamage.h"
#include "Pixels.h"
#include "RenderState.h"
#include "RenderTree.h"
#include "TreeDrawing.h"

#include <quartz/Appearance.h>
#include <quartz/Render/Compositor.h>
#include <quartz/Render/LayerRenderer.h>

#include <cstdint>

namespace quartz {

struct Compositor::Frame {
    // The image the last frame was drawn into, its version once drawn, and the transform it
    // was drawn through: a frame continues it only if all three are still the same.
    Ref<CGImage> image;
    std::uint64_t version { 0 };
    cairo_matrix_t transform {};
    render::FrameRecord record;
    // The tree it drew: its top layer and that layer's generation then, what reading it noted
    // besides, and the appearance it was drawn in.
    const CALayer* root { nullptr };
    std::uint64_t generation { 0 };
    render::ReadingNotes notes;
    // What reading it gave; the next frame takes its unchanged subtrees out of it.
    render::RenderNode tree;
    quartz::Appearance appearance { quartz::Appearance::Light };
    // Whether the tree drew anything, and whether the frame drew nothing again: the frame
    // before it was the same.
    bool drawable { false };
    bool settled { false };

    // Whether the tree draws what it drew in this frame, into the same image through the same
    // transform, without being read: nothing it is drawn from changed.
    bool drawsTheSame(const CALayer* layer, bool continues) const
    {
        if (!continues || !settled || layer != root || layer->generation() != generation || notes.animates
            || quartz::currentAppearance() != appearance)
            return false;
        for (const auto& [drawn, drawnVersion] : notes.images) {
            if (imageVersion(*drawn) != drawnVersion)
                return false;
        }
        return true;
    }
};

Compositor::Compositor(std::size_t budget)
    : m_caches(std::make_unique<render::CompositorCaches>(budget))
    , m_frame(std::make_unique<Frame>())
{
}

Compositor::~Compositor() = default;

void Compositor::endFrame(const render::FrameRecord* record)
{
    // The frame is over: what was kept for layers no longer drawn is given back. Images it put
    // out of the most recent few are packed on the clock's idle time, not here.
    m_caches->backdrops.endFrame([&](const CALayer* layer) { return record && record->find(layer); });
    m_caches->endFrame();
    ++m_statistics.frames;
}

bool Compositor::draw(CALayer* layer, CGContext* context)
{
    if (!layer || !context)
        return false;
    render::RenderNode root;
    if (!render::buildRenderNode(layer, true, root))
        return false;
    CGRect bounds = layer->presentation().bounds;
    if (!(bounds.size.width > 0) || !(bounds.size.height > 0))
        return false;
    cairo_t* cr = cairoOf(*context);
    markImageChanged(*context->image());
    cairo_save(cr);
    {
        render::RenderState state(cr, *m_caches);
        render::drawTree(state, root);
    }
    cairo_restore(cr);
    // Whatever the context held is no longer the frame this compositor kept.
    m_frame = std::make_unique<Frame>();
    endFrame(nullptr);
    return true;
}

bool Compositor::renderFrame(CALayer* layer, CGContext* context)
{
    m_lastDamage.clear();
    if (!layer || !context)
        return false;
    // A target drawn frame after frame shares its largest pixel loops with a few threads.
    m_caches->bands.start();
    CGImage* image = context->image();
    bool sameImage = m_frame->image.get() == image && m_frame->version == imageVersion(*image);
    // Reached for drawing (which counts as a change of the image) only once there is damage.
    cairo_t* cr = cairoForReading(*context);
    cairo_surface_t* target = cairo_get_target(cr);
    render::IntRect surface { 0, 0, cairo_image_surface_get_width(target), cairo_image_surface_get_height(target) };
    cairo_matrix_t transform;
    cairo_get_matrix(cr, &transform);
    const cairo_matrix_t& was = m_frame->transform;
    bool continues = sameImage && was.xx == transform.xx && was.yx == transform.yx && was.xy == transform.xy && was.yy == transform.yy
        && was.x0 == transform.x0 && was.y0 == transform.y0;

    if (m_frame->drawsTheSame(layer, continues)) {
        // Nothing to read, compare or draw. The caches age as in any frame that draws nothing;
        // what the frame before kept of its text and backdrops stays as it left it.
        m_caches->endFrameDrawingNothing();
        ++m_statistics.frames;
        ++m_statistics.unchangedFrames;
        return m_frame->drawable;
    }

    auto record = std::make_unique<Frame>();
    record->image = image;
    record->transform = transform;
    record->root = layer;
    record->generation = layer->generation();
    record->appearance = quartz::currentAppearance();
    render::RenderNode root;
    render::TreeReading reading { &m_caches->lines, &record->notes };
    if (m_frame->root == layer && m_frame->appearance == record->appearance) {
        reading.before = &m_frame->tree;
        reading.notesBefore = &m_frame->notes;
    }
    bool drawable = render::buildRenderNode(layer, true, root, reading);
    CGRect bounds = layer->presentation().bounds;
    drawable = drawable && bounds.size.width > 0 && bounds.size.height > 0;
    if (drawable) {
        cairo_save(cr);
        render::RenderState scratch(cr, *m_caches);
        record->record.record(scratch, root, surface, &m_frame->record);
        cairo_restore(cr);
    }
    render::FrameDamage damage;
    if (continues) {
        damage = render::damageBetween(m_frame->record, record->record, surface,
            [&](const CALayer* backdrop, const render::IntRect& region, render::KeptBackdrops::Kind kind) {
                return m_caches->backdrops.has(backdrop, region, kind);
            });
    } else {
        damage.rects.push_back(surface);
        for (const render::DrawnLayer& drawn : record->record.layers()) {
            if (drawn.backdrop)
                (drawn.direct ? damage.backdrops.worthFinished : damage.backdrops.worthBlur).insert(drawn.layer);
        }
        ++m_statistics.fullFrames;
    }
    m_caches->backdrops.beginFrame(std::move(damage.backdrops));

    // Drawing is about to start: pictures taken from the image get their own pixels, and the
    // image counts as changed.
    if (!damage.rects.empty())
        (void)cairoOf(*context);
    std::vector<render::IntRect> backdropReads;
    for (const render::DrawnLayer& drawn : record->record.layers()) {
        if (drawn.backdrop)
            backdropReads.push_back(drawn.sampled);
    }
    for (const render::IntRect& rect : damage.rects) {
        // The last backdrop filled from its kept pixels over all of the rectangle: those pixels
        // are all that was drawn before it, which need not be drawn.
        const CALayer* covering = nullptr;
        for (const render::DrawnLayer& drawn : record->record.layers()) {
            const render::IntRect& region = drawn.extent;
            if (drawn.backdrop && m_caches->backdrops.reusable(drawn.layer, region, render::KeptBackdrops::Kind::Finished)
                && rect.x >= region.x && rect.y >= region.y && rect.maxX() <= region.maxX() && rect.maxY() <= region.maxY())
                covering = drawn.layer;
        }
        cairo_save(cr);
        {
            // The state reads the clip before the damage narrows it: its decisions are those of
            // a full redraw.
            render::RenderState state(cr, *m_caches);
            state.limitToDamage(rect);
            state.setBackdropReads(&backdropReads);
            cairo_identity_matrix(cr);
            cairo_new_path(cr);
            cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
            cairo_clip(cr);
            // Unless kept backdrop pixels cover it, the rectangle starts as a new image holds it:
            // transparent, or black where it is opaque. The state clears it as the first drawing
            // over it goes where it can, and not at all under a picture copied over all of it.
            if (covering) {
                state.skipUntil(covering);
            } else if (!state.deferClear(rect)) {
                cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
                cairo_paint(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            }
            cairo_set_matrix(cr, &transform);
            if (drawable)
                render::drawTree(state, root);
            state.flushPending();
        }
        cairo_restore(cr);
        m_statistics.damagedPixels += static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
        m_lastDamage.push_back(CGRectMake(rect.x, rect.y, rect.width, rect.height));
    }
    record->version = imageVersion(*image);
    record->drawable = drawable;
    record->settled = continues && damage.rects.empty();
    record->tree = std::move(root);
    m_frame = std::move(record);
    endFrame(&m_frame->record);
    return drawable;
}

void Compositor::invalidate() { m_frame = std::make_unique<Frame>(); }

namespace {

    // An opaque frame copied whole into a picture with alpha, unclipped and unmoved: what
    // cairo's copy gives (each pixel with its alpha byte made 0xff), a row at a time, its rows
    // shared with the compositor's threads, as the copy is a whole screen that the swipe's begin
    // waits for. False, with nothing written, where the copy is any other.
    bool copyOpaqueFrame(cairo_t* cr, cairo_surface_t* frame, render::RowBands& bands)
    {
        cairo_surface_t* target = cairo_get_target(cr);
        render::PixelView from = render::PixelView::of(frame);
        render::PixelView to = render::PixelView::of(target);
        if (!from.data || !from.opaque || !to.data || to.opaque || from.width != to.width || from.height != to.height)
            return false;
        double offsetX = 0, offsetY = 0;
        cairo_surface_get_device_offset(target, &offsetX, &offsetY);
        if (offsetX != 0 || offsetY != 0)
            return false;
        cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
        bool whole = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles == 1 && clip->rectangles[0].x <= 0
            && clip->rectangles[0].y <= 0 && clip->rectangles[0].x + clip->rectangles[0].width >= to.width
            && clip->rectangles[0].y + clip->rectangles[0].height >= to.height;
        cairo_rectangle_list_destroy(clip);
        if (!whole)
            return false;
        bands.run(0, to.height, static_cast<std::size_t>(to.width), [&](int top, int bottom) {
            for (int y = top; y < bottom; ++y) {
                const std::uint32_t* in = from.row(y);
                std::uint32_t* out = to.row(y);
                for (int x = 0; x < to.width; ++x)
                    out[x] = in[x] | 0xff000000u;
            }
        });
        cairo_surface_mark_dirty(target);
        return true;
    }

}

bool Compositor::copyFromLastFrame(CALayer* layer, CGContext* context)
{
    CGImage* frame = m_frame->image.get();
    if (!layer || !context || !frame || m_frame->version != imageVersion(*frame) || m_frame->record.isEmpty())
        return false;
    CGImage* image = context->image();
    if (image == frame || image->pixelWidth() != frame->pixelWidth() || image->pixelHeight() != frame->pixelHeight())
        return false;
    CGRect bounds = layer->presentation().bounds;
    render::RenderNode root;
    if (!(bounds.size.width > 0) || !(bounds.size.height > 0)
        || !render::buildRenderNode(layer, true, root, render::TreeReading { &m_caches->lines }))
        return false;
    cairo_t* cr = cairoOf(*context);
    render::IntRect surface { 0, 0, image->pixelWidth(), image->pixelHeight() };
    render::FrameRecord record;
    cairo_save(cr);
    {
        render::RenderState scratch(cr, *m_caches);
        record.record(scratch, root, surface);
    }
    cairo_restore(cr);
    if (!render::drawsAsInFrame(record, m_frame->record, surface))
        return false;
    markImageChanged(*image);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    if (!copyOpaqueFrame(cr, surfaceOf(*frame), m_caches->bands)) {
        // An opaque frame's pixels read as opaque.
        cairo_set_source_surface(cr, surfaceOf(*frame), 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
    }
    cairo_restore(cr);
    ++m_statistics.framesCopied;
    return true;
}

CompositorStatistics Compositor::statistics() const
{
    CompositorStatistics s = m_statistics;
    s.shadowMasksMade = m_caches->shadows.masksMade;
    s.shadowCopiesMade = m_caches->shadows.copiesMade;
    s.shapeMasksKept = m_caches->shapes.inserted();
    s.scaledCopiesMade = m_caches->images.copiesMade();
    s.groupsDrawn = m_caches->groups.groupsDrawn();
    s.backdropsBlurred = m_caches->blurs.blurred;
    s.backdropsReused = m_caches->backdrops.reuses();
    s.cacheBytes = m_caches->bytes();
    s.peakCacheBytes = m_caches->budget.peakBytes();
    return s;
}

// A snapshot or an icon is drawn once into a target of its own, by a compositor of its own.
bool renderLayerInContext(CALayer* layer, CGContext* context)
{
    Compositor compositor;
    return compositor.draw(layer, context);
}

Ref<CGImage> renderLayerToImage(Compositor& compositor, CALayer* layer, double scale, bool opaque)
{
    if (!layer)
        return nullptr;
    CGRect bounds = layer->presentation().bounds;
    Ref<CGImage> image = CGImage::create(bounds.size, scale, opaque);
    if (!image)
        return nullptr;
    Ref<CGContext> context = CGContext::create(image.get());
    context->translateCTM(-bounds.origin.x, -bounds.origin.y);
    compositor.draw(layer, context.get());
    return image;
}

Ref<CGImage> renderLayerToImage(CALayer* layer, double scale, bool opaque)
{
    Compositor compositor;
    return renderLayerToImage(compositor, layer, scale, opaque);
}

}
