#include <quartz/CALayer.h>
#include <quartz/Render/Compositor.h>
#include <quartz/Render/LayerRenderer.h>
#include <runtime/ClassBuilder.h>
#include <runtime/MsgSend.h>
#include <uikit/Graphics/UIGraphics.h>
#include <uikit/UIView.h>
#include <uikit/UIWindow.h>

namespace {

bool drawViewHierarchyInRectAfterScreenUpdates(UIView* self, SEL, CGRect rect, bool afterScreenUpdates)
{
    return uikit::drawViewHierarchyInRect(self, rect, afterScreenUpdates);
}

// Every view answers drawViewHierarchyInRect:afterScreenUpdates:, as on the platform, from the
// moment the library is loaded.
[[maybe_unused]] const bool installed = class_addMethod(UIView::staticClass(), NIM_SEL("drawViewHierarchyInRect:afterScreenUpdates:"),
    rt::makeIMP<&drawViewHierarchyInRectAfterScreenUpdates>(), rt::encodingOf<&drawViewHierarchyInRectAfterScreenUpdates>());

}

bool uikit::drawViewHierarchyInRect(UIView* view, CGRect rect, bool)
{
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!view || !context)
        return false;
    rect = CGRectStandardize(rect);
    if (CGRectIsNull(rect) || CGRectIsEmpty(rect))
        return false;
    // Pending layout is done first, whether or not the caller waits for screen updates: a
    // picture of views at frames they do not have yet would show nothing the screen will.
    view->layoutIfNeeded();
    CGRect bounds = view->layer()->presentation().bounds;
    if (!(bounds.size.width > 0) || !(bounds.size.height > 0))
        return false;
    context->saveGState();
    context->translateCTM(rect.origin.x, rect.origin.y);
    context->scaleCTM(rect.size.width / bounds.size.width, rect.size.height / bounds.size.height);
    context->translateCTM(-bounds.origin.x, -bounds.origin.y);
    // A view on a window whose last frame shows it as it is now is copied from that frame;
    // otherwise it is drawn by the window's snapshot compositor, which keeps its masks from one
    // picture to the next. A view on no window is drawn by a throwaway one.
    UIWindow* window = view->window();
    quartz::Compositor* frames = window ? window->frameCompositor() : nullptr;
    bool drawn = window
        ? (frames && frames->copyFromLastFrame(view->layer(), context)) || window->snapshotCompositor().draw(view->layer(), context)
        : quartz::renderLayerInContext(view->layer(), context);
    context->restoreGState();
    return drawn;
}
