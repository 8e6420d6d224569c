// The view animation calls: an animation block runs inside a quartz animation scope, so every
// layer property it changes takes its new model value at once and animates from what is drawn;
// the views it changes are held until the scope's animations have run, and the completion
// runs once for all of them.

#include "ViewAnimationContext.h"

#include <quartz/AnimationScope.h>
#include <quartz/Clock.h>
#include <uikit/UIView.h>

#include <algorithm>
#include <vector>

namespace {

struct AnimationBlockContext {
    std::vector<Ref<UIView>> views;
};

// The animation blocks running now, innermost last.
thread_local std::vector<AnimationBlockContext*> t_blocks;

class BlockScope {
public:
    explicit BlockScope(AnimationBlockContext& context) { t_blocks.push_back(&context); }
    ~BlockScope() { t_blocks.pop_back(); }
    BlockScope(const BlockScope&) = delete;
    BlockScope& operator=(const BlockScope&) = delete;
};

CAMediaTimingFunction curveOf(UIViewAnimationOptions options)
{
    return CAMediaTimingFunction::forCurve(static_cast<CAAnimationCurve>((options >> 16) & 3));
}

void run(const CAAnimationTiming& timing, const UIViewAnimations& animations, UIViewAnimationCompletion completion)
{
    AnimationBlockContext context;
    CAAnimationScope scope(timing);
    {
        BlockScope running(context);
        if (animations)
            animations();
    }
    CAAnimationGroup* group = scope.group();
    if (group->memberCount() == 0) {
        // Nothing to animate: the completion still waits out the delay and the duration, and
        // reports finished.
        double wait = std::max(0.0, timing.delay) + std::max(0.0, timing.duration);
        CAClock::shared().scheduleAfter(wait, [views = std::move(context.views), completion = std::move(completion)] {
            if (completion)
                completion(true);
        });
        return;
    }
    group->setCompletion([views = std::move(context.views), completion = std::move(completion)](bool finished) {
        if (completion)
            completion(finished);
    });
    // Closing the scope seals the group.
}

}

void uikit::noteViewChangedForAnimation(UIView* view)
{
    if (t_blocks.empty())
        return;
    CAAnimationScope* scope = CAAnimationScope::current();
    if (!scope || !scope->animates())
        return;
    auto& views = t_blocks.back()->views;
    if (std::find(views.begin(), views.end(), Ref<UIView>(view)) == views.end())
        views.push_back(view);
}

void UIView::animateWithDuration(double duration, UIViewAnimations animations)
{
    run(CAAnimationTiming::basic(duration), animations, nullptr);
}

void UIView::animateWithDuration(double duration, UIViewAnimations animations, UIViewAnimationCompletion completion)
{
    run(CAAnimationTiming::basic(duration), animations, std::move(completion));
}

void UIView::animateWithDuration(
    double duration, double delay, UIViewAnimationOptions options, UIViewAnimations animations, UIViewAnimationCompletion completion)
{
    run(CAAnimationTiming::basic(duration, delay, curveOf(options), options), animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, double dampingRatio, double initialSpringVelocity,
    UIViewAnimationOptions options, UIViewAnimations animations, UIViewAnimationCompletion completion)
{
    run(CAAnimationTiming::springWithDamping(duration, delay, dampingRatio, initialSpringVelocity, options), animations,
        std::move(completion));
}

void UIView::performWithoutAnimation(UIViewAnimations animations)
{
    CAAnimationScope immediate { CAAnimationScope::WithoutAnimation {} };
    if (animations)
        animations();
}
