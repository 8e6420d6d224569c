#pragma once

// The display as the benchmark programs drive it: SpringBoard's window drawn opaque at the
// screen's scale into a window-sized framebuffer, one frame at a time, the clock moving on by
// one display frame before each, as the phone's display asks for them. Like the window's
// display, it keeps a compositor of its own for the framebuffer, so that what the compositor
// keeps between frames (its caches, its last frame) is held as the window holds it, and lends
// it to the window, so that snapshots of views the last frame shows are copied from it.
//
//     WindowFrames display(simulator.springBoard()->window());
//     display.drawFor(0.3);      // a third of a second of frames
//     display.drawUntilStill();  // until nothing moves

#include <quartz/Clock.h>
#include <quartz/Image.h>
#include <quartz/Render/CGContext.h>
#include <quartz/Render/Compositor.h>
#include <uikit/UIWindow.h>

#include <cmath>
#include <optional>

class WindowFrames {
public:
    explicit WindowFrames(UIWindow* window, double framesPerSecond = 120)
        : m_window(window)
        , m_interval(1 / framesPerSecond)
        , m_image(CGImage::create(window->bounds().size, 3, true))
        , m_context(CGContext::create(m_image.get()))
    {
        m_window->setFrameCompositor(&m_compositor);
    }
    ~WindowFrames()
    {
        if (m_window->frameCompositor() == &m_compositor)
            m_window->setFrameCompositor(nullptr);
    }
    WindowFrames(const WindowFrames&) = delete;
    WindowFrames& operator=(const WindowFrames&) = delete;

    // One display frame: the clock moves on, then the frame is drawn.
    void draw()
    {
        CAClock::shared().advanceBy(m_interval);
        render();
    }

    // The frame at the clock's present time: layout, then every layer with its presentation
    // values. For callers that move the clock themselves.
    void render()
    {
        m_window->layoutIfNeeded();
        m_compositor.renderFrame(m_window->layer(), m_context.get());
    }

    // The frames of `seconds`, rounded to whole frames.
    void drawFor(double seconds)
    {
        for (long frames = std::lround(seconds / m_interval); frames > 0; --frames)
            draw();
    }

    // Frames until nothing animates and nothing is due within a second (a completion, the
    // show's delay); at most five seconds of them.
    void drawUntilStill()
    {
        CAClock& clock = CAClock::shared();
        for (long frames = std::lround(5 / m_interval); frames > 0; --frames) {
            draw();
            std::optional<double> due = clock.nextDueTime();
            if (!clock.hasRunningAnimations() && (!due || *due > clock.now() + 1))
                break;
        }
    }

    const CGImage& image() const { return *m_image; }
    const quartz::Compositor& compositor() const { return m_compositor; }

private:
    UIWindow* m_window;
    double m_interval;
    Ref<CGImage> m_image;
    Ref<CGContext> m_context;
    quartz::Compositor m_compositor;
};
