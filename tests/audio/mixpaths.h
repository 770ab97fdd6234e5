// The two mixer paths as test parameters, named in the test names.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "audio/mixer.h"

inline std::string mixpathname(const ::testing::TestParamInfo<MixPath> &param) {
    return param.param == MixPath::Float ? "Float" : "Integer";
}

#define INSTANTIATE_FOR_BOTH_MIX_PATHS(fixture)                                                                        \
    INSTANTIATE_TEST_SUITE_P(BothPaths, fixture, ::testing::Values(MixPath::Float, MixPath::Integer), mixpathname)
