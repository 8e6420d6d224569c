#include "ScreenDrawing.h"
#include "StatusBar.h"

#include <quartz/CALayer.h>
#include <quartz/Render/LayerRenderer.h>
#include <springboard/ApplicationIcon.h>
#include <springboard/SBApplication.h>
#include <springboard/SBHomeScreenView.h>
#include <uikit/UIScreen.h>

#include <algorithm>

using namespace springboard::drawing;

namespace {

constexpr int columns = 4;
constexpr std::size_t dockCapacity = 4;
constexpr double iconSide = springboard::homeScreenIconSide;
constexpr double rowPitch = 100;
constexpr double dockHeight = 96;
constexpr double dockMargin = 12;
constexpr double homeIndicatorRoom = 22;

// Large soft circles over a deep blue: the wallpaper.
Ref<CALayer> wallpaperShapes(CGRect bounds)
{
    double w = bounds.size.width;
    double h = bounds.size.height;
    Ref<CALayer> layer = rectangle(bounds, rgb(0.11, 0.16, 0.29, 1));
    layer->setMasksToBounds(true);
    struct Blob {
        double x, y, r;
        double red, green, blue, alpha;
    };
    Blob blobs[] = {
        { 0.2, 0.22, 0.65, 0.36, 0.25, 0.63, 0.55 },
        { 0.95, 0.55, 0.7, 0.18, 0.49, 0.73, 0.45 },
        { 0.25, 0.98, 0.6, 0.75, 0.31, 0.48, 0.4 },
    };
    for (auto& b : blobs) {
        double r = b.r * w;
        CGRect box = CGRectMake(b.x * w - r, b.y * h - r, 2 * r, 2 * r);
        layer->addSublayer(shape(bounds, CGPathCreateWithEllipseInRect(box, nullptr), rgb(b.red, b.green, b.blue, b.alpha)));
    }
    return layer;
}

// The wallpaper never changes, and its translucent circles are costly to fill: they are drawn
// once, at the screen's scale, into a picture that the wallpaper layer shows.
Ref<CALayer> wallpaper(CGRect bounds)
{
    Ref<CALayer> shapes = wallpaperShapes(bounds);
    Ref<CGImage> picture = quartz::renderLayerToImage(shapes.get(), UIScreen::mainScreen()->scale(), true);
    if (!picture)
        return shapes;
    Ref<CALayer> layer = CALayer::layer();
    layer->setFrame(bounds);
    layer->setContents(picture);
    // In the dark appearance the same picture is dimmed, as the phone dims its wallpaper at
    // night: black at 0.55 over it leaves 0.45 of every colour, and the colour follows the
    // appearance when it is drawn, so the picture itself never needs drawing again.
    constexpr double dimmed = 0.45;
    layer->addSublayer(
        rectangle(CGRectMake(0, 0, bounds.size.width, bounds.size.height), CGColorCreateDynamic({ 0, 0, 0, 0 }, { 0, 0, 0, 1 - dimmed })));
    return layer;
}

// One icon with its name under it; (x, y) is the icon's top-left corner.
void addIcon(CALayer* parent, SBApplication* application, double x, double y, bool withName)
{
    Ref<CALayer> icon = springboard::makeIconLayer(application, iconSide);
    icon->setPosition(CGPointMake(x + iconSide / 2, y + iconSide / 2));
    parent->addSublayer(icon);
    if (!withName || !application || !application->displayName())
        return;
    quartz::FontDescription font { .pointSize = 12, .weight = quartz::FontWeight::Medium };
    std::string name = fitted(application->displayName()->utf8(), font, iconSide + 18);
    parent->addSublayer(text(name, font, rgb(1, 1, 1), x + iconSide / 2, y + iconSide + 5, Alignment::Center));
}

}

Class SBHomeScreenView::staticClass()
{
    static Class cls = rt::ClassBuilder<SBHomeScreenView>("SBHomeScreenView", UIView::staticClass()).build();
    return cls;
}

Ref<SBHomeScreenView> SBHomeScreenView::create(CGRect bounds, NSArray* applications, double safeAreaTop)
{
    Ref<SBHomeScreenView> view = make<SBHomeScreenView>();
    view->initWithFrame(bounds);
    view->build(applications, safeAreaTop);
    return view;
}

void SBHomeScreenView::place(SBApplication* application, CGRect frame)
{
    if (application && application->bundleIdentifier())
        m_places.push_back({ frame, application->bundleIdentifier()->utf8() });
}

void SBHomeScreenView::setStatusBarHidden(bool hidden)
{
    if (m_statusBar)
        m_statusBar->setHidden(hidden);
}

bool SBHomeScreenView::isStatusBarHidden() const { return m_statusBar && m_statusBar->isHidden(); }

std::string SBHomeScreenView::bundleIdentifierAt(CGPoint point) const
{
    for (auto& place : m_places) {
        if (CGRectContainsPoint(place.frame, point))
            return place.bundleIdentifier;
    }
    return {};
}

void SBHomeScreenView::build(NSArray* applications, double safeAreaTop)
{
    CGRect area = bounds();
    double w = area.size.width;
    double h = area.size.height;
    CALayer* root = layer();
    root->addSublayer(wallpaper(area));
    m_statusBar = springboard::makeStatusBar(w, safeAreaTop, rgb(1, 1, 1));
    root->addSublayer(m_statusBar);

    std::vector<SBApplication*> all;
    if (applications) {
        for (auto& object : *applications) {
            if (auto* application = objectCast<SBApplication>(object.get()))
                all.push_back(application);
        }
    }
    // With more applications than the dock holds, the first ones go to the dock as on a phone
    // set up by its owner; with few, they all stand in the grid and the dock stays empty.
    std::size_t docked = all.size() > dockCapacity ? dockCapacity : 0;
    std::vector<SBApplication*> dock(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(docked));
    std::vector<SBApplication*> grid(all.begin() + static_cast<std::ptrdiff_t>(docked), all.end());

    double gap = (w - columns * iconSide) / (columns + 1);
    double dockTop = h - homeIndicatorRoom - dockHeight;
    double gridTop = safeAreaTop + 18;
    int rows = std::max(1, static_cast<int>((dockTop - 40 - gridTop) / rowPitch));
    std::size_t fits = static_cast<std::size_t>(rows * columns);
    for (std::size_t i = 0; i < grid.size() && i < fits; ++i) {
        double x = gap + static_cast<double>(i % columns) * (iconSide + gap);
        double y = gridTop + static_cast<double>(i / columns) * rowPitch;
        addIcon(root, grid[i], x, y, true);
        place(grid[i], CGRectMake(x, y, iconSide, iconSide + 22));
        ++m_gridIcons;
    }

    // Page dots above the dock: this is the first of two pages.
    for (int i = 0; i < 2; ++i) {
        double x = w / 2 - 8 + i * 16;
        root->addSublayer(rectangle(CGRectMake(x - 3.5, dockTop - 22, 7, 7), rgb(1, 1, 1, i == 0 ? 0.95 : 0.4), 3.5));
    }

    root->addSublayer(rectangle(CGRectMake(dockMargin, dockTop, w - 2 * dockMargin, dockHeight), rgb(1, 1, 1, 0.28), 32));
    double dockGap = (w - 2 * dockMargin - dockCapacity * iconSide) / (dockCapacity + 1);
    for (std::size_t i = 0; i < dock.size(); ++i) {
        double x = dockMargin + dockGap + static_cast<double>(i) * (iconSide + dockGap);
        double y = dockTop + (dockHeight - iconSide) / 2;
        addIcon(root, dock[i], x, y, false);
        place(dock[i], CGRectMake(x, y, iconSide, iconSide));
        ++m_dockIcons;
    }
    root->addSublayer(springboard::makeHomeIndicator(w, h, rgb(1, 1, 1, 0.9)));
}
