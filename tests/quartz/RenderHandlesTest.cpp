// The owners of cairo and GObject handles, and the renderer's surface cache built on them:
// each reference they take over is released exactly once, whether the owner is let go of,
// evicted beyond the budget or cleared.

#include "CairoHandles.h"
#include "Render/SurfaceCache.h"

#include <gtest/gtest.h>

namespace {

using quartz::SurfaceHandle;

// Each owner's deleter is the library's own release: letting go of the owner gives back the
// one reference it was handed, and leaves the others.
TEST(RenderHandlesTest, AnOwnerReleasesTheReferenceItWasGivenOnce)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    SurfaceHandle owner(cairo_surface_reference(surface));
    ASSERT_EQ(cairo_surface_get_reference_count(surface), 2u);
    owner.reset();
    EXPECT_EQ(cairo_surface_get_reference_count(surface), 1u);
    cairo_surface_destroy(surface);

    GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    quartz::GObjectHandle<GObject> objectOwner(G_OBJECT(g_object_ref(object)));
    objectOwner.reset();
    EXPECT_EQ(object->ref_count, 1u);
    g_object_unref(object);
}

TEST(RenderHandlesTest, TheCacheReleasesEvictedAndClearedSurfacesOnce)
{
    // Each surface takes 64 bytes (a stride of 8 by 8 rows); the budget holds two of them.
    using Cache = quartz::render::SurfaceCache<int, SurfaceHandle, &quartz::render::surfaceBytes>;
    quartz::render::CacheBudget budget(128);
    Cache cache(budget);
    cairo_surface_t* surfaces[3];
    for (int i = 0; i < 3; ++i) {
        surfaces[i] = cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8);
        ASSERT_EQ(cairo_image_surface_get_stride(surfaces[i]), 8);
        cache.insert(i, SurfaceHandle(cairo_surface_reference(surfaces[i])));
        // The first is found again before the third comes, so the second is the one to go.
        if (i == 1) {
            ASSERT_NE(cache.find(0), nullptr);
        }
    }
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.bytes(), 128u);
    EXPECT_EQ(cache.find(1), nullptr);
    EXPECT_EQ(cairo_surface_get_reference_count(surfaces[1]), 1u);
    ASSERT_NE(cache.find(2), nullptr);
    EXPECT_EQ(cache.find(2)->get(), surfaces[2]);
    EXPECT_EQ(cairo_surface_get_reference_count(surfaces[0]), 2u);
    EXPECT_EQ(cairo_surface_get_reference_count(surfaces[2]), 2u);
    // Found, the third is now the most recent: the first is the least.

    // A second cache under the same budget: what it takes, the first gives back when trimmed.
    {
        Cache other(budget);
        other.insert(7, SurfaceHandle(cairo_image_surface_create(CAIRO_FORMAT_A8, 8, 8)));
        EXPECT_EQ(budget.bytes(), 192u);
        cache.trim();
        EXPECT_EQ(budget.bytes(), 128u);
        EXPECT_EQ(cache.find(0), nullptr) << "the least recently used of the first goes";
        EXPECT_EQ(cairo_surface_get_reference_count(surfaces[0]), 1u);
    }
    EXPECT_EQ(budget.bytes(), 64u) << "a cache gives its bytes back as it goes";

    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_EQ(budget.bytes(), 0u);
    EXPECT_EQ(cache.inserted(), 3u);
    for (cairo_surface_t* surface : surfaces) {
        EXPECT_EQ(cairo_surface_get_reference_count(surface), 1u);
        cairo_surface_destroy(surface);
    }
}

}
