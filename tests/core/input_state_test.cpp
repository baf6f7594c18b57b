#include "core/input_state.h"

#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

class InputStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        InputState = InputStateRecord();
        ASSERT_EQ(StartPlatform(), 0);
    }
    void TearDown() override {
        ShutdownPlatform();
        ShutdownGraphics();
    }
    void Frame() {
        ProcessMessages();
        UpdateInput();
    }
};

TEST_F(InputStateTest, DecideAndMouseEdgesAndFunctionKeys) {
    Frame();
    EXPECT_EQ(InputState.recordedDecide, 0);

    ASSERT_TRUE(InjectKeyEvent(28, true));  // Enter
    Frame();
    EXPECT_EQ(InputState.recordedDecide, 1);
    EXPECT_EQ(InputState.recordedDecidePressed, 1);
    Frame();
    EXPECT_EQ(InputState.recordedDecide, 1);
    EXPECT_EQ(InputState.recordedDecidePressed, 0);
    InjectKeyEvent(28, false);
    Frame();
    EXPECT_EQ(InputState.recordedDecide, 0);

    InjectMouseMove(10, 10);
    InjectMouseButton(0, true);
    Frame();
    EXPECT_EQ(InputState.mouseLeftHeld, 1);
    EXPECT_EQ(InputState.mouseLeftPressed, 1);
    Frame();
    EXPECT_EQ(InputState.mouseLeftPressed, 0);
    InjectMouseButton(0, false);

    InjectKeyEvent(87, true);
    InjectKeyEvent(88, true);
    Frame();
    EXPECT_EQ(InputState.f11Held, 1);
    EXPECT_EQ(InputState.f12Held, 1);
    EXPECT_EQ(InputState.mouseLeftHeld, 0);
}

}  // namespace
