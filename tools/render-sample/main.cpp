// Draws the phone's screen with the switcher overlay over the home screen, at the phone's
// scale, and writes it as a PNG file: render-sample <file.png>.

#include "LayerScene.h"

#include <quartz/Render/PNG.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: render-sample <file.png>\n");
        return 2;
    }
    constexpr double scale = 3;
    Ref<CGImage> wallpaper = scene::makeWallpaper(scale);
    Ref<CALayer> home = scene::makeHomeScreen(wallpaper.get());
    Ref<CGImage> homeImage = quartz::renderLayerToImage(home.get(), scale, true);

    Ref<CALayer> screen = CALayer::layer();
    screen->setFrame({ {}, scene::screenSize });
    screen->addSublayer(home.get());
    screen->addSublayer(scene::makeOverlay(homeImage.get()).get());
    Ref<CGImage> picture = quartz::renderLayerToImage(screen.get(), scale, true);

    std::string error;
    if (!picture || !quartz::writePNG(*picture, argv[1], &error)) {
        std::fprintf(stderr, "render-sample: %s\n", error.empty() ? "the picture could not be drawn" : error.c_str());
        return 1;
    }
    return 0;
}
