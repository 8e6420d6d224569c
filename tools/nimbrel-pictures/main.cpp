// Renders the router and the preview card at the phone's scale into PNG files, so that their
// look can be checked by eye: nimbrel-pictures FOLDER. The views are the extension's own,
// filled and driven through the same calls the host and the gesture bridge make, over a
// colourful backdrop so that the blur shows.

#include "PictureScene.h"

#include <foundation/NSLog.h>
#include <quartz/Clock.h>
#include <quartz/Render/LayerRenderer.h>
#include <quartz/Render/PNG.h>
#include <uikit/UIBlurEffect.h>
#include <uikit/UIVisualEffectView.h>
#include <uikit/UIWindow.h>

#include <UI/ApplicationLayoutContainer/NimbrelApplicationLayoutContainer.h>
#include <UI/Router/RouterView.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr double scale = 3;
constexpr CGSize routerCanvas { 390, 400 };
constexpr CGRect routerFrame { { 45, 50 }, { 300, 300 } };
constexpr unsigned long long tracking = 2;

struct Output {
    std::filesystem::path folder;
    bool failed { false };

    void write(UIView* canvas, const std::string& name)
    {
        canvas->layoutIfNeeded();
        Ref<CGImage> image = quartz::renderLayerToImage(canvas->layer(), scale, true);
        std::filesystem::path path = folder / (name + ".png");
        std::string error;
        if (!image || !quartz::writePNG(*image, path.string(), &error)) {
            std::fprintf(
                stderr, "nimbrel-pictures: %s: %s\n", path.c_str(), error.empty() ? "the picture could not be drawn" : error.c_str());
            failed = true;
            return;
        }
        std::printf("%s\n", path.c_str());
    }
};

// Lets every animation that was started run to its end, so the picture shows where it ends.
void settle() { CAClock::shared().advanceBy(1); }

Ref<UIView> makeCanvas(UIWindow* window, CGSize size)
{
    Ref<UIView> canvas = pictures::makeBackdrop(size);
    window->addSubview(canvas);
    return canvas;
}

Ref<RouterView> makeRouter(UIView* canvas)
{
    Ref<RouterView> router = make<RouterView>();
    router->initWithBlurEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleSystemUltraThinMaterial).get(), nullptr);
    router->setFrame(routerFrame);
    canvas->addSubview(router);
    return router;
}

// The middle of a view of the router, in the window's coordinates, where a finger would be.
CGPoint fingerOver(RouterView* router, UIView* view)
{
    CGRect frame = view->frame();
    return router->convertPointToView(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)), nullptr);
}

void routerPicture(Output& output, UIWindow* window, const std::string& name, int records, const std::function<void(RouterView*)>& act = {})
{
    Ref<UIView> canvas = makeCanvas(window, routerCanvas);
    Ref<RouterView> router = makeRouter(canvas.get());
    router->updateCellsWithNewApplications(NSArray::array().get(), false);
    router->updateCellsWithNewApplications(pictures::makeRecords(records).get(), true);
    if (act)
        act(router.get());
    settle();
    output.write(canvas.get(), name);
    canvas->removeFromSuperview();
}

void cardPicture(Output& output, UIWindow* window)
{
    // As the host stacks them: the prominent background blur, then the card over it, the card
    // filling the width less 16 points a side.
    constexpr CGSize size { 390, 620 };
    Ref<UIView> canvas = makeCanvas(window, size);
    Ref<UIVisualEffectView> blur = make<UIVisualEffectView>();
    blur->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleProminent));
    blur->setFrame(CGRectMake(0, 0, size.width, size.height));
    canvas->addSubview(blur);
    Ref<NimbrelApplicationLayoutContainer> card = make<NimbrelApplicationLayoutContainer>();
    card->init();
    card->setFrame(CGRectMake(16, 16, size.width - 32, size.height - 32));
    canvas->addSubview(card);
    card->updateWithLayoutStruct(nullptr);
    card->updateWithLayoutStruct(pictures::makeRecord(0).get());
    settle();
    output.write(canvas.get(), "card");
    canvas->removeFromSuperview();
}

}

int main(int argc, char** argv)
{
    CLI::App app { "Renders the router and the preview card at the phone's scale into PNG files, to look at them." };
    app.name("nimbrel-pictures");
    std::string folder;
    app.add_option("FOLDER", folder, "where the pictures go (made when missing)")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& parseError) {
        std::fprintf(stderr, "nimbrel-pictures: %s (nimbrel-pictures --help says how it is used)\n", parseError.what());
        return 2;
    }
    Output output { folder };
    std::error_code error;
    std::filesystem::create_directories(output.folder, error);
    if (error) {
        std::fprintf(stderr, "nimbrel-pictures: %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }

    // The stack cell's placing writes a line to the system log each time; not wanted here.
    ns::setSystemLogObserver([](std::string_view) {});

    Ref<UIWindow> window = make<UIWindow>();
    window->init();

    for (int records : { 0, 1, 3, 5, 7 })
        routerPicture(output, window.get(), "router-" + std::to_string(records), records);
    routerPicture(output, window.get(), "router-cell-selected", 5, [](RouterView* router) {
        auto* cell = objectCast<RouterReusableCellView>(router->reusableRouterCells()->objectAtIndex(2));
        router->handleGestureWithPosition(fingerOver(router, cell), tracking, true);
    });
    routerPicture(output, window.get(), "router-stack-selected", 3,
        [](RouterView* router) { router->handleGestureWithPosition(fingerOver(router, router->staticRouterStackCell()), tracking, true); });
    routerPicture(output, window.get(), "router-button-highlighted", 3,
        [](RouterView* router) { router->handleGestureWithPosition(fingerOver(router, router->searchButton()), tracking, true); });
    cardPicture(output, window.get());

    ns::setSystemLogObserver({});
    return output.failed ? 1 : 0;
}
