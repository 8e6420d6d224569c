#pragma once

// Owners of cairo, pango and GObject handles, so that every way out of a function releases
// what it made exactly once and no path has to remember to. Each owner is a std::unique_ptr
// with the library's release function as its deleter: move-only, null when empty, and
// .release() hands the reference on to a caller that takes it over.

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <memory>

namespace quartz {

template<auto release> struct HandleRelease {
    template<typename T> void operator()(T* handle) const { release(handle); }
};

using SurfaceHandle = std::unique_ptr<cairo_surface_t, HandleRelease<&cairo_surface_destroy>>;
using ContextHandle = std::unique_ptr<cairo_t, HandleRelease<&cairo_destroy>>;
using PatternHandle = std::unique_ptr<cairo_pattern_t, HandleRelease<&cairo_pattern_destroy>>;
using RectangleListHandle = std::unique_ptr<cairo_rectangle_list_t, HandleRelease<&cairo_rectangle_list_destroy>>;
using FontOptionsHandle = std::unique_ptr<cairo_font_options_t, HandleRelease<&cairo_font_options_destroy>>;
using FontDescriptionHandle = std::unique_ptr<PangoFontDescription, HandleRelease<&pango_font_description_free>>;
// Any GObject (a layout, a font, a font map, a context), released with g_object_unref.
template<typename T> using GObjectHandle = std::unique_ptr<T, HandleRelease<&g_object_unref>>;

// A string glib allocated, released with g_free.
struct GlibFree {
    void operator()(gchar* text) const { g_free(text); }
};
using GlibString = std::unique_ptr<gchar, GlibFree>;

// A new image surface, or an empty owner when cairo cannot make one (the surface cairo hands
// back in an error state is released here).
inline SurfaceHandle createImageSurface(cairo_format_t format, int width, int height)
{
    SurfaceHandle surface(cairo_image_surface_create(format, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        surface.reset();
    return surface;
}

}
