// Layers under an opaque later sibling are left undrawn; these cases check that only what the
// sibling really hides is left out.

#include "RenderTestSupport.h"

#include <functional>

namespace {

using namespace rendertest;

struct OcclusionCase {
    const char* name;
    // Changes the blue cover laid over the red layer, which fills the 20 by 20 root.
    std::function<void(CALayer& cover, CALayer& under)> setUp;
    // Where to look, and whether red must show there.
    int x, y;
    bool redShows;
};

TEST(RenderOcclusion, OnlyWhatAnOpaqueLaterSiblingHidesIsLeftOut)
{
    const OcclusionCase cases[] = {
        { "opaque square cover hides", [](CALayer&, CALayer&) {}, 10, 10, false },
        { "translucent background", [](CALayer& cover, CALayer&) { cover.setBackgroundColor(rgb(0, 0, 1, 0.5).get()); }, 10, 10, true },
        { "translucent layer", [](CALayer& cover, CALayer&) { cover.setOpacity(0.5); }, 10, 10, true },
        { "rounded corners", [](CALayer& cover, CALayer&) { cover.setCornerRadius(8); }, 0, 0, true },
        { "turned cover", [](CALayer& cover, CALayer&) { cover.setAffineTransform(CGAffineTransformMakeRotation(0.5)); }, 0, 0, true },
        { "cover on half pixels", [](CALayer& cover, CALayer&) { cover.setFrame(CGRectMake(0.5, 0.5, 19, 19)); }, 0, 0, true },
        { "cover smaller than what is under it", [](CALayer& cover, CALayer&) { cover.setFrame(CGRectMake(0, 0, 20, 10)); }, 10, 15, true },
        { "sublayer of the hidden layer reaching out",
            [](CALayer& cover, CALayer& under) {
                cover.setFrame(CGRectMake(0, 0, 20, 10));
                under.setFrame(CGRectMake(0, 0, 20, 10));
                under.addSublayer(layer(CGRectMake(0, 12, 4, 4), rgb(1, 0, 0).get()).get());
            },
            2, 14, true },
    };
    for (const OcclusionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CALayer> root = layer(CGRectMake(0, 0, 20, 20), rgb(0, 0, 0).get());
        Ref<CALayer> under = layer(CGRectMake(0, 0, 20, 20), rgb(1, 0, 0).get());
        Ref<CALayer> cover = layer(CGRectMake(0, 0, 20, 20), rgb(0, 0, 1).get());
        root->addSublayer(under.get());
        root->addSublayer(cover.get());
        c.setUp(*cover, *under);
        Ref<CGImage> image = draw(root.get(), 1, true);
        ASSERT_TRUE(image);
        Pixel seen = pixel(*image, c.x, c.y);
        if (c.redShows)
            EXPECT_GT(seen.r, 0) << seen;
        else
            EXPECT_TRUE(near(seen, { 255, 0, 0, 255 }, 0));
    }
}

// What comes after the cover is drawn over it as usual.
TEST(RenderOcclusion, LaterLayersStillDrawOverTheCover)
{
    Ref<CALayer> root = layer(CGRectMake(0, 0, 20, 20), rgb(0, 0, 0).get());
    root->addSublayer(layer(CGRectMake(0, 0, 20, 20), rgb(1, 0, 0).get()).get());
    root->addSublayer(layer(CGRectMake(0, 0, 20, 20), rgb(0, 0, 1).get()).get());
    root->addSublayer(layer(CGRectMake(5, 5, 5, 5), rgb(0, 1, 0).get()).get());
    Ref<CGImage> image = draw(root.get(), 2, true);
    EXPECT_TRUE(near(pixel(*image, 15, 15), { 255, 0, 255, 0 }, 0));
    EXPECT_TRUE(near(pixel(*image, 2, 2), { 255, 0, 0, 255 }, 0));
}

}
