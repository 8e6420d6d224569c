#pragma once

// The layer model: geometry and transforms, colours, paths and images, the layer tree, the
// clock and its animations, and text measuring; and the renderer that draws layer trees into
// images, with its drawing contexts, blur styles, system symbols and PNG writing.

#include <quartz/AffineTransform.h>
#include <quartz/Animation.h>
#include <quartz/AnimationGroup.h>
#include <quartz/AnimationScope.h>
#include <quartz/AnimationValue.h>
#include <quartz/Appearance.h>
#include <quartz/BasicAnimation.h>
#include <quartz/CABackdropLayer.h>
#include <quartz/CALayer.h>
#include <quartz/CAShapeLayer.h>
#include <quartz/CATextLayer.h>
#include <quartz/CGColor.h>
#include <quartz/CGPath.h>
#include <quartz/Clock.h>
#include <quartz/Geometry.h>
#include <quartz/Image.h>
#include <quartz/LayerProperties.h>
#include <quartz/Render/BlurStyle.h>
#include <quartz/Render/CGContext.h>
#include <quartz/Render/Compositor.h>
#include <quartz/Render/LayerRenderer.h>
#include <quartz/Render/PNG.h>
#include <quartz/Render/SystemSymbols.h>
#include <quartz/Spring.h>
#include <quartz/SpringAnimation.h>
#include <quartz/TextMeasure.h>
#include <quartz/TimingFunction.h>

namespace quartz {
// Touches every class of the library so the run time knows it; runs when the library loads.
void registerClasses();
}
