#pragma once

// The renderer's pixel loops have code for 256-bit vector units beside their portable code, and
// both must give the same pixels. A suite derived from this fixture runs each of its tests
// twice, with the portable code and with the wide code (skipped where the processor has none):
//
//     class BlurStretch : public rendertest::BothVectorCodes { };
//     INSTANTIATE_TEST_SUITE_P(VectorCode, BlurStretch, rendertest::vectorCodes(), rendertest::vectorCodeName);

#include "Render/VectorCode.h"

#include <gtest/gtest.h>

#include <string>

namespace rendertest {

class BothVectorCodes : public testing::TestWithParam<bool> {
public:
    void SetUp() override
    {
        bool available = quartz::render::setWideVectorCodeEnabled(GetParam());
        if (GetParam() && !available)
            GTEST_SKIP() << "this processor has no 256-bit vector units";
    }
    void TearDown() override { quartz::render::setWideVectorCodeEnabled(true); }
};

inline auto vectorCodes() { return testing::Values(false, true); }

inline std::string vectorCodeName(const testing::TestParamInfo<bool>& tested) { return tested.param ? "Wide" : "Portable"; }

}
