// Draws the renderer's sample sheet over a home screen at the phone's scale, and writes it as a
// PNG file:
//
//     render-sample layers FILE.png   the scene built from layers and drawn by the renderer
//     render-sample views FILE.png    the same built from real views, taken as a snapshot
//                                     through an image context
//
// The two pictures should look alike; where they differ, the views' drawing differs from the
// layers' it is made of. The switcher's own overlay is drawn by nimbrel-pictures and the
// simulator's demo.

#include "LayerScene.h"
#include "ViewScene.h"

#include <quartz/Render/PNG.h>
#include <runtime/MsgSend.h>
#include <uikit/Graphics/UIGraphics.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

namespace {

constexpr double scale = 3;

Ref<CGImage> drawLayers(CGImage* home)
{
    Ref<CALayer> screen = CALayer::layer();
    screen->setFrame({ {}, scene::screenSize });
    screen->setContents(home);
    screen->addSublayer(scene::makeSampleSheet(home));
    return quartz::renderLayerToImage(screen.get(), scale, true);
}

Ref<CGImage> drawViews(CGImage* home)
{
    Ref<UIImage> homePicture = UIImage::imageWithCGImage(home, scale);
    Ref<UIView> screen = scene::makeSampleSheetViews(homePicture.get(), scale);
    UIGraphicsBeginImageContextWithOptions(scene::screenSize, true, scale);
    bool drawn = msgSend<bool>(screen, NIM_SEL("drawViewHierarchyInRect:afterScreenUpdates:"),
        CGRectMake(0, 0, scene::screenSize.width, scene::screenSize.height), true);
    Ref<UIImage> picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return drawn && picture ? Ref<CGImage>(picture->CGImage()) : nullptr;
}

}

int main(int argc, char** argv)
{
    CLI::App app { "Draws the renderer's sample sheet over a home screen at the phone's scale and writes it as a PNG file." };
    app.name("render-sample");
    std::string mode;
    std::string file;
    app.add_option("MODE", mode, "layers: the scene built from layers; views: the same built from views, taken as a snapshot")
        ->required()
        ->check(CLI::IsMember({ "layers", "views" }));
    app.add_option("FILE", file, "the PNG file to write")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "render-sample: %s (render-sample --help says how it is used)\n", error.what());
        return 2;
    }
    bool layers = mode == "layers";
    Ref<CGImage> wallpaper = scene::makeWallpaper(scale);
    Ref<CALayer> home = scene::makeHomeScreen(wallpaper.get());
    Ref<CGImage> homeImage = quartz::renderLayerToImage(home.get(), scale, true);
    Ref<CGImage> picture = layers ? drawLayers(homeImage.get()) : drawViews(homeImage.get());

    std::string error;
    if (!picture || !quartz::writePNG(*picture, file, &error)) {
        std::fprintf(stderr, "render-sample: %s\n", error.empty() ? "the picture could not be drawn" : error.c_str());
        return 1;
    }
    return 0;
}
