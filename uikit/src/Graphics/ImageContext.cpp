#include <runtime/Diagnostics.h>
#include <uikit/Graphics/UIGraphics.h>
#include <uikit/UIScreen.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The open contexts, the current one last. A Begin that could make no context keeps its place
// with a null, so that Ends stay paired with Begins. Never destroyed: a context left open at
// exit must not be torn down after cairo's static data has been reset.
std::vector<Ref<CGContext>>& contextStack()
{
    static auto* stack = new std::vector<Ref<CGContext>>;
    return *stack;
}

}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale)
{
    rt::assertMainThread();
    if (!(scale > 0) || !std::isfinite(scale))
        scale = UIScreen::mainScreen()->scale();
    Ref<CGContext> context;
    if (size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height)) {
        if (Ref<CGImage> image = CGImage::create(size, scale, opaque))
            context = CGContext::create(image.get());
    }
    if (!context) {
        rt::reportDiagnostic("UIGraphicsBeginImageContext: no context for a size of " + std::to_string(size.width) + " by "
            + std::to_string(size.height) + " at scale " + std::to_string(scale));
    }
    contextStack().push_back(std::move(context));
}

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

CGContext* UIGraphicsGetCurrentContext()
{
    auto& stack = contextStack();
    return stack.empty() ? nullptr : stack.back().get();
}

Ref<UIImage> UIGraphicsGetImageFromCurrentImageContext()
{
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context)
        return nullptr;
    Ref<CGImage> pixels = context->makeImage();
    return UIImage::imageWithCGImage(pixels.get(), context->scale());
}

void UIGraphicsEndImageContext()
{
    rt::assertMainThread();
    auto& stack = contextStack();
    if (!stack.empty())
        stack.pop_back();
}
