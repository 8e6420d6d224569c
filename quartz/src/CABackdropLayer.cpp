/*
 * Registers a CALayer subclass with the runtime and turns a style number into the blur radius,
 * saturation and tint that make it up.
 */
#include <quartz/CABackdropLayer.h>
#include <quartz/Render/BlurStyle.h>
#include <runtime/ClassBuilder.h>

Class CABackdropLayer::staticClass()
{
    // Built once, on the first call; asking for CALayer::staticClass() here means the superclass
    // exists before this class is built.
    static Class cls = rt::ClassBuilder<CABackdropLayer>("CABackdropLayer", CALayer::staticClass())
                           .classMethod<&CABackdropLayer::layer>("layer")
                           .method<&CABackdropLayer::blurRadius>("blurRadius")
                           .method<&CABackdropLayer::setBlurRadius>("setBlurRadius:")
                           .method<&CABackdropLayer::saturation>("saturation")
                           .method<&CABackdropLayer::setSaturation>("setSaturation:")
                           .method<&CABackdropLayer::tintColor>("tintColor")
                           .method<&CABackdropLayer::setTintColor>("setTintColor:")
                           .method<&CABackdropLayer::style>("style")
                           .method<&CABackdropLayer::setStyle>("setStyle:")
                           .build();
    return cls;
}

Ref<CABackdropLayer> CABackdropLayer::layer() { return make<CABackdropLayer>(); }

bool CABackdropLayer::setStyle(long style)
{
    // An unknown style is turned down before any member is written, so the layer keeps its earlier
    // look.
    std::optional<quartz::BlurStyleSettings> settings = quartz::blurStyleSettings(style);
    if (!settings)
        return false;
    m_style = style;
    setBlurRadius(settings->radius);
    setSaturation(settings->saturation);
    // Radius and saturation are the same in both appearances; the tint follows the appearance
    // as it is drawn.
    std::optional<quartz::BlurStyleSettings> dark = quartz::blurStyleSettings(style, quartz::Appearance::Dark);
    // One plain colour is enough when both appearances share the tint; otherwise the colour
    // carries both tints, so a change of appearance needs no second call of setStyle.
    setTintColor(dark->tint == settings->tint ? CGColorCreate(settings->tint) : CGColorCreateDynamic(settings->tint, dark->tint));
    return true;
}
