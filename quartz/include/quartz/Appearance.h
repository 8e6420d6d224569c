#pragma once

// The process's appearance, light or dark. Colours made with a dark form (CGColorCreateDynamic)
// and the blur styles that adapt read it whenever they are drawn, so changing it changes the
// next frame without rebuilding anything:
//
//     quartz::setCurrentAppearance(quartz::Appearance::Dark);
//
// Anything that keeps drawn pixels between frames must count the appearance among its inputs.

namespace quartz {

enum class Appearance {
    Light,
    Dark,
};

Appearance currentAppearance();
void setCurrentAppearance(Appearance);

}
