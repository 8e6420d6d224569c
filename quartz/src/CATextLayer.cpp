/*
 * Defines a CALayer subclass for one line of text, laid out to the width of its bounds.
 */
#include "TextContext.h"

#include <quartz/CATextLayer.h>

Class CATextLayer::staticClass()
{
    static Class cls
        = rt::ClassBuilder<CATextLayer>("CATextLayer", CALayer::staticClass()).classMethod<&CATextLayer::layer>("layer").build();
    return cls;
}

Ref<CATextLayer> CATextLayer::layer() { return make<CATextLayer>(); }

CATextLayer::DrawnLine CATextLayer::drawnLine() const
{
    DrawnLine line;
    // The text is read back from this layout, which the handle releases on return.
    quartz::GObjectHandle<PangoLayout> layout = quartz::layOutTextLine(m_string, m_font, m_truncationMode, bounds().size.width, line.size);
    line.text = quartz::textOfLine(layout.get());
    return line;
}
