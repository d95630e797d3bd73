// Tests of the active-manager pointer: set, unset, get, and its use from
// several threads at once.
#include "kzhandles.h"

#include "kzmanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(ActiveManager, IsNullUntilSetAndAfterUnset) {
    EXPECT_EQ(ORV_GetActiveObjectManager(), nullptr) << "at load";
    CORVBinFileManager first(nullptr);
    CORVBinFileManager second(nullptr);

    ORV_SetActiveObjectManager(&first);
    EXPECT_EQ(ORV_GetActiveObjectManager(), &first);
    ORV_SetActiveObjectManager(&second);
    EXPECT_EQ(ORV_GetActiveObjectManager(), &second) << "the last one set";
    ORV_UnsetActiveObjectManager();
    EXPECT_EQ(ORV_GetActiveObjectManager(), nullptr);
    ORV_UnsetActiveObjectManager();
    EXPECT_EQ(ORV_GetActiveObjectManager(), nullptr) << "unset twice";

    ORV_SetActiveObjectManager(&first);
    ORV_SetActiveObjectManager(nullptr);
    EXPECT_EQ(ORV_GetActiveObjectManager(), nullptr) << "setting null unsets";
}

// Writers and readers on several threads: every read sees one of the values
// written, never a torn or stale-beyond-reason pointer (the race detector
// checks the lock itself).
TEST(ActiveManager, ReadsAndWritesFromSeveralThreads) {
    CORVBinFileManager first(nullptr);
    CORVBinFileManager second(nullptr);
    constexpr int kRounds = 20000;
    std::atomic<bool> go{false};
    std::atomic<int> strangeReads{0};

    auto writer = [&](CORVObjectManager* mine) {
        while (!go.load()) {}
        for (int i = 0; i < kRounds; ++i) {
            if (i % 3 == 2) {
                ORV_UnsetActiveObjectManager();
            } else {
                ORV_SetActiveObjectManager(mine);
            }
        }
    };
    auto reader = [&] {
        while (!go.load()) {}
        for (int i = 0; i < kRounds; ++i) {
            CORVObjectManager* seen = ORV_GetActiveObjectManager();
            if (seen != nullptr && seen != &first && seen != &second) {
                ++strangeReads;
            }
        }
    };
    std::thread threads[] = {std::thread(writer, &first), std::thread(writer, &second), std::thread(reader),
                             std::thread(reader)};
    go = true;
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(strangeReads.load(), 0);
    ORV_SetActiveObjectManager(&second);
    EXPECT_EQ(ORV_GetActiveObjectManager(), &second);
    ORV_UnsetActiveObjectManager();
}

}  // namespace
