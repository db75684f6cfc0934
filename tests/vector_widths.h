// A parameterised test that runs once with the baseline vectors and once with the wide ones, for
// the kernels compiled in both forms:
//   class Suite : public VectorWidthTest {};
//   INSTANTIATE_TEST_SUITE_P(Widths, Suite, ::testing::Values(false, true), VectorWidthName);
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/simd_paths.h"

class VectorWidthTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { SetWideVectorsEnabled(GetParam()); }
    void TearDown() override { ResetVectorChoices(); }
};

inline std::string VectorWidthName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Wide" : "Baseline";
}
