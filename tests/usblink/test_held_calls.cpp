// Held calls: a test stops a thread at a transport call's entry and lets it go on.
#include "sim_fixture.h"

#include <thread>

namespace {

class HeldCallTest : public SimBusTest {};

TEST_F(HeldCallTest, AHeldCallIsLoggedPendingAndDoesNothingUntilReleased) {
    plug_open(3, small_camera(8));
    ASSERT_EQ(KZSim_HoldCalls(3, "KZ_SetBlackOffset", 1), 0);
    int result = -1;
    // The call needs a thread of its own, since it blocks while held and the test has to go on to
    // inspect and release it.
    std::thread caller([&] { result = KZ_SetBlackOffset(3, 17); });
    // Without this wait the checks below could run before the thread has entered the call.
    ASSERT_EQ(KZSim_WaitForCalls("KZ_SetBlackOffset", 3, 1, kHandshakeMs), 0);
    EXPECT_EQ(last_call("KZ_SetBlackOffset").result, KZSIM_PENDING);
    EXPECT_EQ(KZSim_HeldCalls(), 1);
    EXPECT_EQ(device_state(3).blackOffset, 0) << "nothing done while held";

    KZSim_ReleaseHeldCalls();
    // The join must follow the release, or it would wait forever, and must precede the read of
    // result, which the thread writes.
    caller.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(device_state(3).blackOffset, 17);
    EXPECT_EQ(KZSim_HeldCalls(), 0);
}

TEST_F(HeldCallTest, HoldsMatchTheirIndexAndCount) {
    plug_open(3, small_camera(8));
    plug_open(4, small_camera(8));
    ASSERT_EQ(KZSim_HoldCalls(4, "KZ_SetBlackOffset", 1), 0);
    EXPECT_EQ(KZ_SetBlackOffset(3, 5), 0) << "another index runs at once";

    std::thread held([] { KZ_SetBlackOffset(4, 6); });
    ASSERT_EQ(KZSim_WaitForCalls("KZ_SetBlackOffset", 4, 1, kHandshakeMs), 0);
    KZSim_ReleaseHeldCalls();
    held.join();
    // The thread consumed the single hold; were it still armed, this call would block the test
    // itself.
    EXPECT_EQ(KZ_SetBlackOffset(4, 7), 0) << "the hold was used up";
    EXPECT_EQ(device_state(4).blackOffset, 7);
}

TEST_F(HeldCallTest, AnInjectedResultStillAppliesAfterTheRelease) {
    plug_open(3, small_camera(8));
    ASSERT_EQ(KZSim_HoldCalls(KZSIM_ANY_INDEX, "KZ_SetFrameTime", 1), 0);
    ASSERT_EQ(KZSim_InjectResult(3, "KZ_SetFrameTime", KZUSB_NOT_SUPPORTED, 1), 0);
    // Starts at a value that is not the injected one, so the final check proves that the call
    // returned the injected result.
    int result = -1;
    std::thread caller([&] { result = KZ_SetFrameTime(3, 40); });
    ASSERT_EQ(KZSim_WaitForCalls("KZ_SetFrameTime", 3, 1, kHandshakeMs), 0);
    KZSim_ReleaseHeldCalls();
    caller.join();
    EXPECT_EQ(result, KZUSB_NOT_SUPPORTED);
}

TEST_F(HeldCallTest, ResetReleasesHeldCallsAndForgetsUnusedHolds) {
    plug_open(3, small_camera(8));
    ASSERT_EQ(KZSim_HoldCalls(3, "KZ_SetBlackOffset", 2), 0);
    std::thread caller([] { KZ_SetBlackOffset(3, 1); });
    ASSERT_EQ(KZSim_WaitForCalls("KZ_SetBlackOffset", 3, 1, kHandshakeMs), 0);
    // Stands in for the release: the join below returns only if the reset lets the held thread go.
    KZSim_ResetBus();
    caller.join();
    plug_open(3, small_camera(8));
    EXPECT_EQ(KZ_SetBlackOffset(3, 2), 0) << "the second hold is gone";
}

TEST_F(HeldCallTest, BadHoldsAreRefused) {
    EXPECT_EQ(KZSim_HoldCalls(3, "KZ_NoSuchCall", 1), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_HoldCalls(3, nullptr, 1), KZUSB_FAILURE);
    // Index 16 is out of range, and a count of 0 is refused instead of being taken as no hold.
    EXPECT_EQ(KZSim_HoldCalls(16, "KZ_SetBlackOffset", 1), KZUSB_FAILURE);
    EXPECT_EQ(KZSim_HoldCalls(3, "KZ_SetBlackOffset", 0), KZUSB_FAILURE);
}

}  // namespace
