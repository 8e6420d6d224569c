#pragma once

// UIImpactFeedbackGenerator plays a haptic tap of one of three strengths. There is no motor
// here: a host program (the simulator's trace, a test) watches what generators do through one
// observer, and each generator counts what it was asked.
//
//     Ref<UIImpactFeedbackGenerator> tap = make<UIImpactFeedbackGenerator>()->initWithStyle(UIImpactFeedbackStyleLight);
//     tap->prepare();
//     tap->impactOccurred();

#include <foundation/NSObject.h>

#include <functional>

enum UIImpactFeedbackStyle : NSInteger {
    UIImpactFeedbackStyleLight = 0,
    UIImpactFeedbackStyleMedium = 1,
    UIImpactFeedbackStyleHeavy = 2,
    UIImpactFeedbackStyleSoft = 3,
    UIImpactFeedbackStyleRigid = 4,
};

class UIImpactFeedbackGenerator : public NSObject {
public:
    static Class staticClass();

    UIImpactFeedbackGenerator() = default;

    Ref<UIImpactFeedbackGenerator> initWithStyle(UIImpactFeedbackStyle);

    void prepare();
    void impactOccurred();
    void impactOccurredWithIntensity(double intensity);

    UIImpactFeedbackStyle style() const { return m_style; }
    unsigned prepareCount() const { return m_prepareCount; }
    unsigned impactCount() const { return m_impactCount; }

    enum class Event { Prepare, Impact };
    // Sees every prepare and impact of every generator, with the intensity of an impact (1 for
    // a plain one, 0 for a prepare). Installs the observer and returns the previous one.
    using Observer = std::function<void(UIImpactFeedbackGenerator*, Event, double intensity)>;
    static Observer setObserver(Observer);

private:
    UIImpactFeedbackStyle m_style { UIImpactFeedbackStyleMedium };
    unsigned m_prepareCount { 0 };
    unsigned m_impactCount { 0 };
};
