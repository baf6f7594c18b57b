#pragma once
// A test on the compositor alone, width x height, without a window; draw threads set by a test
// are put back to the default afterwards.
#include <gtest/gtest.h>

#include "platform/graphics.h"

template <int width, int height>
class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartGraphics(width, height), 0); }
    void TearDown() override {
        SetDrawThreads(0);
        ShutdownGraphics();
    }
};
