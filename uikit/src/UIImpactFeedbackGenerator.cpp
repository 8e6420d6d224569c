/*
 * Records haptic requests and passes them to one observer shared by the whole process. No feedback
 * is produced here: prepare and the impact methods raise the generator's counters and then tell
 * the observer, if one is set, which generator and event it was and how strong.
 */
#include <runtime/ClassBuilder.h>
#include <uikit/UIImpactFeedbackGenerator.h>

namespace {

UIImpactFeedbackGenerator::Observer& observer()
{
    // Allocated once and never deleted, so it can still be used while static objects are being
    // destroyed at exit.
    static auto* installed = new UIImpactFeedbackGenerator::Observer();
    return *installed;
}

}

Class UIImpactFeedbackGenerator::staticClass()
{
    static Class cls = rt::ClassBuilder<UIImpactFeedbackGenerator>("UIImpactFeedbackGenerator", NSObject::staticClass())
                           .method<&UIImpactFeedbackGenerator::initWithStyle>("initWithStyle:")
                           .method<&UIImpactFeedbackGenerator::prepare>("prepare")
                           .method<&UIImpactFeedbackGenerator::impactOccurred>("impactOccurred")
                           .method<&UIImpactFeedbackGenerator::impactOccurredWithIntensity>("impactOccurredWithIntensity:")
                           .build();
    return cls;
}

Ref<UIImpactFeedbackGenerator> UIImpactFeedbackGenerator::initWithStyle(UIImpactFeedbackStyle style)
{
    m_style = style;
    return this;
}

void UIImpactFeedbackGenerator::prepare()
{
    // Counted whether or not an observer is set, and before the observer runs, so it sees the new
    // count.
    ++m_prepareCount;
    if (observer())
        observer()(this, Event::Prepare, 0);
}

// A plain impact is one of intensity 1.
void UIImpactFeedbackGenerator::impactOccurred() { impactOccurredWithIntensity(1); }

void UIImpactFeedbackGenerator::impactOccurredWithIntensity(double intensity)
{
    ++m_impactCount;
    // The intensity is handed on as given, without a range check.
    if (observer())
        observer()(this, Event::Impact, intensity);
}

UIImpactFeedbackGenerator::Observer UIImpactFeedbackGenerator::setObserver(Observer next)
{
    // The old observer is returned so that a caller can put it back later.
    Observer previous = std::move(observer());
    observer() = std::move(next);
    return previous;
}
