#pragma once

// Layer trees for the renderer's sample picture, built from quartz layers alone: a wallpaper,
// a home screen of icons with a dock, and a sheet of samples over it, one tile for each thing
// the renderer draws. The picture program draws them.

#include <quartz/Quartz.h>

namespace scene {

inline constexpr CGSize screenSize { 390, 844 };

// A soft wallpaper of colour fields, as an opaque image of the screen's size.
Ref<CGImage> makeWallpaper(double scale);

// The picture of application icon `index` (any number; they repeat), 60 points square.
Ref<CGImage> makeIconImage(int index, double scale);

// The home screen: the wallpaper, four columns of icons with their names, a dock of four
// icons on a blurred plate.
Ref<CALayer> makeHomeScreen(CGImage* wallpaper);

// The sample sheet over the screen: a title and six tiles, each showing one thing the
// renderer draws (a rounded backdrop blur, a shadow under a masked picture, tinted symbols,
// text at three weights, the opacity of a group, a turned layer), each with a caption under
// it. `picture` is what the shadowed tile shows. The views' sheet (ViewScene.h) is built from
// the same description.
Ref<CALayer> makeSampleSheet(CGImage* picture);

inline constexpr const char* sampleTitle = "Renderer sample";
inline constexpr int sampleTileCount = 6;
// Where tile `index` stands on the screen, and the caption under it.
CGRect sampleTile(int index);
const char* sampleCaption(int index);

struct Tint {
    double red, green, blue, alpha;
};

// The symbols tile: the four system symbols, each with its tint and frame on the screen.
inline constexpr int symbolCount = 4;
const char* symbolName(int index);
Tint symbolTint(int index);
CGRect symbolFrame(int index);

// The text tile's lines, each with its top within the tile.
struct SampleLine {
    const char* text;
    double size;
    double weight;
    Tint colour;
    double top;
};
inline constexpr int sampleLineCount = 3;
const SampleLine* sampleLines();

// The opacity tile: a group drawn at 0.6 holding three overlapping squares, in the tile's space.
inline constexpr double groupOpacity = 0.6;
inline constexpr int groupSquareCount = 3;
Tint groupColour(int index);
CGRect groupSquare(int index);

// The turned tile: an icon picture, 90 points square, turned about its centre.
inline constexpr int turnedIcon = 7;
inline constexpr double turnedAngle = 15 * 3.141592653589793 / 180;
CGRect turnedFrame();

}
