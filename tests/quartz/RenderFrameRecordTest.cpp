// A frame's record copies the subtrees that its reading took whole from the frame before,
// when they are reached exactly as then; whatever changed around them (where their parent
// stands, its clip, its alpha, a layer put before them, their parent placed again), the record
// is the one that reading and recording the tree anew gives, layer for layer.

#include "RenderTestSupport.h"

#include <quartz/CABackdropLayer.h>
#include <quartz/CATextLayer.h>

#include <Render/CompositorCaches.h>
#include <Render/ContextAccess.h>
#include <Render/FrameDamage.h>
#include <Render/RenderState.h>
#include <Render/RenderTree.h>

#include <functional>

namespace {

using namespace rendertest;
using namespace quartz::render;

// Reads and records a tree frame after frame, as a compositor does; `fromBefore` takes what it
// can from the frame before, or reads and records everything anew.
struct Recording {
    explicit Recording(bool taking)
        : fromBefore(taking)
    {
    }

    bool fromBefore;
    CompositorCaches caches { 40u << 20 };
    Ref<CGImage> image = CGImage::create(CGSizeMake(200, 200), 2, true);
    Ref<CGContext> context = CGContext::create(image.get());
    RenderNode tree;
    ReadingNotes notes;
    FrameRecord record;

    void next(CALayer* root)
    {
        RenderNode read;
        ReadingNotes readNotes;
        TreeReading reading { &caches.lines, &readNotes };
        if (fromBefore) {
            reading.before = &tree;
            reading.notesBefore = &notes;
        }
        ASSERT_TRUE(buildRenderNode(root, true, read, reading));
        FrameRecord made;
        cairo_t* cr = quartz::cairoOf(*context);
        cairo_save(cr);
        {
            RenderState state(cr, caches);
            made.record(state, read, { 0, 0, 400, 400 }, fromBefore ? &record : nullptr);
        }
        cairo_restore(cr);
        tree = std::move(read);
        notes = std::move(readNotes);
        record = std::move(made);
        caches.endFrame();
    }
};

void expectSameRecord(const FrameRecord& kept, const FrameRecord& fresh)
{
    ASSERT_EQ(kept.layers().size(), fresh.layers().size());
    for (std::size_t i = 0; i < kept.layers().size(); ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        const DrawnLayer& a = kept.layers()[i];
        const DrawnLayer& b = fresh.layers()[i];
        EXPECT_EQ(a.layer, b.layer);
        EXPECT_EQ(a.signature, b.signature);
        EXPECT_EQ(a.extent, b.extent);
        EXPECT_EQ(a.order, b.order);
        EXPECT_EQ(a.whole, b.whole);
        EXPECT_EQ(a.backdrop, b.backdrop);
        EXPECT_EQ(a.direct, b.direct);
        EXPECT_EQ(a.sampled, b.sampled);
        EXPECT_EQ(a.blurSignature, b.blurSignature);
    }
}

TEST(RenderFrameRecord, SubtreesCopiedFromTheFrameBeforeRecordWhatRecordingAnewGives)
{
    // A holder of a card with its label, a translucent pair and a blur, over a band.
    Ref<CALayer> root = layer(CGRectMake(0, 0, 200, 200), rgb(1, 1, 1).get());
    Ref<CALayer> band = layer(CGRectMake(0, 60, 200, 50), rgb(0.2, 0.5, 0.8).get());
    Ref<CALayer> holder = layer(CGRectMake(10, 10, 180, 180));
    Ref<CALayer> card = layer(CGRectMake(10, 10, 80, 50), rgb(0.9, 0.9, 0.95).get());
    Ref<CATextLayer> label = CATextLayer::layer();
    Ref<CALayer> pair = layer(CGRectMake(100, 10, 60, 60));
    Ref<CABackdropLayer> blur = CABackdropLayer::layer();
    root->addSublayer(band.get());
    root->addSublayer(holder.get());
    card->setCornerRadius(8);
    card->setShadowOpacity(0.5);
    label->setFrame(CGRectMake(5, 15, 60, 20));
    label->setString("Maps");
    card->addSublayer(label.get());
    holder->addSublayer(card.get());
    pair->setOpacity(0.6);
    pair->addSublayer(layer(CGRectMake(0, 0, 40, 40), rgb(0.1, 0.6, 0.2).get()).get());
    pair->addSublayer(layer(CGRectMake(20, 20, 40, 40), rgb(0.8, 0.2, 0.5).get()).get());
    holder->addSublayer(pair.get());
    blur->setFrame(CGRectMake(20, 90, 140, 60));
    blur->setBlurRadius(4);
    holder->addSublayer(blur.get());

    const std::pair<const char*, std::function<void()>> changes[] = {
        { "nothing", [] {} },
        { "the holder moved", [&] { holder->setPosition(CGPointMake(104, 103)); } },
        { "the holder moved by a fraction", [&] { holder->setPosition(CGPointMake(104.4, 103.7)); } },
        { "the holder clipping",
            [&] {
                holder->setMasksToBounds(true);
                holder->setCornerRadius(20);
            } },
        { "the holder translucent", [&] { holder->setOpacity(0.8); } },
        { "the holder more translucent", [&] { holder->setOpacity(0.6); } },
        { "the holder turned", [&] { holder->setAffineTransform(CGAffineTransformMakeRotation(0.2)); } },
        { "the holder upright and opaque again",
            [&] {
                holder->setAffineTransform(CGAffineTransformIdentity);
                holder->setOpacity(1);
            } },
        { "a layer put first in the holder", [&] { holder->insertSublayer(layer(CGRectMake(0, 0, 5, 5), rgb(0, 0, 0).get()), 0); } },
        { "the holder placed again where it was", [&] { root->addSublayer(holder.get()); } },
        { "the band over the holder", [&] { root->addSublayer(band.get()); } },
        { "the holder over the band again", [&] { root->addSublayer(holder.get()); } },
        { "the label's text", [&] { label->setString("Weather"); } },
        { "nothing again", [] {} },
    };
    Recording kept(true), fresh(false);
    kept.next(root.get());
    fresh.next(root.get());
    for (const auto& [name, apply] : changes) {
        SCOPED_TRACE(name);
        apply();
        kept.next(root.get());
        fresh.next(root.get());
        expectSameRecord(kept.record, fresh.record);
    }
}

}
