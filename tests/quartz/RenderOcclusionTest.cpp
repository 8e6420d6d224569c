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

// Draws the root and looks at one pixel: either some of the red layer shows there, or the blue
// cover alone does.
void expectSeen(CALayer& root, int x, int y, bool redShows)
{
    Ref<CGImage> image = draw(&root, 1, true);
    ASSERT_TRUE(image);
    Pixel seen = pixel(*image, x, y);
    if (redShows)
        EXPECT_GT(seen.r, 0) << seen;
    else
        EXPECT_TRUE(near(seen, blue, 0));
}

TEST(RenderOcclusion, OnlyWhatAnOpaqueLaterSiblingHidesIsLeftOut)
{
    const OcclusionCase cases[] = {
        { "opaque square cover hides", [](CALayer&, CALayer&) {}, 10, 10, false },
        { "translucent background", [](CALayer& cover, CALayer&) { cover.setBackgroundColor(rgb(0, 0, 1, 0.5)); }, 10, 10, true },
        { "translucent layer", [](CALayer& cover, CALayer&) { cover.setOpacity(0.5); }, 10, 10, true },
        { "rounded corners", [](CALayer& cover, CALayer&) { cover.setCornerRadius(8); }, 0, 0, true },
        { "turned cover", [](CALayer& cover, CALayer&) { cover.setAffineTransform(CGAffineTransformMakeRotation(0.5)); }, 0, 0, true },
        { "cover on half pixels", [](CALayer& cover, CALayer&) { cover.setFrame(CGRectMake(0.5, 0.5, 19, 19)); }, 0, 0, true },
        { "cover smaller than what is under it", [](CALayer& cover, CALayer&) { cover.setFrame(CGRectMake(0, 0, 20, 10)); }, 10, 15, true },
        { "sublayer of the hidden layer reaching out",
            [](CALayer& cover, CALayer& under) {
                cover.setFrame(CGRectMake(0, 0, 20, 10));
                under.setFrame(CGRectMake(0, 0, 20, 10));
                under.addSublayer(layer(CGRectMake(0, 12, 4, 4), rgb(1, 0, 0)));
            },
            2, 14, true },
    };
    for (const OcclusionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CALayer> root = layer(CGRectMake(0, 0, 20, 20), rgb(0, 0, 0));
        Ref<CALayer> under = layer(CGRectMake(0, 0, 20, 20), rgb(1, 0, 0));
        Ref<CALayer> cover = layer(CGRectMake(0, 0, 20, 20), rgb(0, 0, 1));
        root->addSublayer(under);
        root->addSublayer(cover);
        c.setUp(*cover, *under);
        expectSeen(*root, c.x, c.y, c.redShows);
    }
}

// The cover may be an opaque layer a few plain containers deep, as an application's screen is:
// it hides the red layer under the containers unless they let the red through.
TEST(RenderOcclusion, ACoverInsideContainersHidesOnlyWhatItReallyHides)
{
    struct Layers {
        CALayer& under;
        CALayer& outer;
        CALayer& inner;
        CALayer& cover;
    };
    struct Case {
        const char* name;
        std::function<void(Layers)> setUp;
        int x, y;
        bool redShows;
    };
    // For the blur cases: the red and the cover fill the upper half only, so that a blur below
    // the cover shows what it read.
    auto upperHalf = [](Layers l) {
        l.under.setFrame(CGRectMake(0, 0, 20, 10));
        l.cover.setFrame(CGRectMake(0, 0, 20, 10));
    };
    auto blur = [] {
        Ref<CABackdropLayer> backdrop = CABackdropLayer::layer();
        backdrop->setFrame(CGRectMake(0, 0, 20, 20));
        backdrop->setBlurRadius(2);
        return backdrop;
    };
    const Case cases[] = {
        { "two containers deep", [](Layers) {}, 10, 10, false },
        { "translucent container", [](Layers l) { l.outer.setOpacity(0.5); }, 10, 10, true },
        { "container clipping the cover",
            [](Layers l) {
                l.inner.setFrame(CGRectMake(0, 0, 20, 10));
                l.inner.setMasksToBounds(true);
            },
            10, 15, true },
        { "container clipping with rounded corners",
            [](Layers l) {
                l.inner.setMasksToBounds(true);
                l.inner.setCornerRadius(8);
            },
            0, 0, true },
        // The blur runs before the cover is drawn, so it reads the red, and shows it past the
        // cover's lower edge.
        { "blur drawn before the cover",
            [&](Layers l) {
                upperHalf(l);
                l.outer.insertSublayer(blur(), 0);
            },
            10, 11, true },
        { "blur drawn before the cover, inside its container",
            [&](Layers l) {
                upperHalf(l);
                l.inner.insertSublayer(blur(), 0);
            },
            10, 11, true },
        { "cover inside the blurring layer",
            [&](Layers l) {
                upperHalf(l);
                Ref<CABackdropLayer> backdrop = blur();
                l.inner.addSublayer(backdrop);
                backdrop->addSublayer(&l.cover);
            },
            10, 11, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CALayer> root = layer(CGRectMake(0, 0, 20, 20), rgb(0, 0, 0));
        Ref<CALayer> under = layer(CGRectMake(0, 0, 20, 20), rgb(1, 0, 0));
        Ref<CALayer> outer = layer(CGRectMake(0, 0, 20, 20));
        Ref<CALayer> inner = layer(CGRectMake(0, 0, 20, 20));
        Ref<CALayer> cover = layer(CGRectMake(0, 0, 20, 20), rgb(0, 0, 1));
        root->addSublayer(under);
        root->addSublayer(outer);
        outer->addSublayer(inner);
        inner->addSublayer(cover);
        c.setUp({ *under, *outer, *inner, *cover });
        expectSeen(*root, c.x, c.y, c.redShows);
    }
}

// What comes after the cover is drawn over it as usual.
TEST(RenderOcclusion, LaterLayersStillDrawOverTheCover)
{
    Ref<CALayer> root = layer(CGRectMake(0, 0, 20, 20), rgb(0, 0, 0));
    root->addSublayer(layer(CGRectMake(0, 0, 20, 20), rgb(1, 0, 0)));
    root->addSublayer(layer(CGRectMake(0, 0, 20, 20), rgb(0, 0, 1)));
    root->addSublayer(layer(CGRectMake(5, 5, 5, 5), rgb(0, 1, 0)));
    Ref<CGImage> image = draw(root.get(), 2, true);
    EXPECT_TRUE(near(pixel(*image, 15, 15), green, 0));
    EXPECT_TRUE(near(pixel(*image, 2, 2), blue, 0));
}

}
