// The scenario reader and validator on arbitrary bytes: every input is either a scenario or
// one error with a place and what was expected there, and a scenario it accepts keeps the
// limits the validator promises.

#include <Scenario.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    sbsim::ScenarioError error;
    auto scenario = sbsim::parseScenario(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!scenario) {
        if (error.expected.empty())
            std::abort();
        return 0;
    }
    if (!(scenario->screen.width >= 0 && scenario->screen.width <= sbsim::largestScreenSide))
        std::abort();
    if (!(scenario->screen.height >= 0 && scenario->screen.height <= sbsim::largestScreenSide))
        std::abort();
    if (!(scenario->screen.scale > 0 && scenario->screen.scale <= sbsim::largestScale))
        std::abort();
    // Times never go back, and every application a step names is installed.
    double now = 0;
    for (auto& step : scenario->steps) {
        if (step.at) {
            if (!(*step.at >= now) || !std::isfinite(*step.at))
                std::abort();
            now = *step.at;
        }
        if (step.kind == sbsim::StepKind::Advance && !(std::isfinite(step.seconds) && step.seconds >= 0))
            std::abort();
        if ((step.kind == sbsim::StepKind::Launch || step.kind == sbsim::StepKind::Delete)
            && (!step.bundleID || !scenario->app(*step.bundleID)))
            std::abort();
    }
    return 0;
}
