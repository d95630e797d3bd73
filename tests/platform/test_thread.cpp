// Worker threads: suspended start, cooperative pause, stop and join.
#include "kzplatform_sync.h"
#include "kzplatform_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

constexpr DWORD kDeadlineMs = 10000;

// Runs a std::function as a worker procedure; the function's result is the
// exit code.
struct Work {
    std::function<DWORD()> body;
    static DWORD run(void* param) { return static_cast<Work*>(param)->body(); }
};

HANDLE start(Work& work, DWORD flags = 0) { return CreateThread(nullptr, 0, &Work::run, &work, flags, nullptr); }

DWORD join_and_close(HANDLE thread) {
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_TRUE(CloseHandle(thread));
    return code;
}

TEST(Thread, CreatedSuspendedRunsOnlyAfterResume) {
    std::atomic<bool> ran{false};
    Work work{[&] {
        ran = true;
        return DWORD{42};
    }};
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &Work::run, &work, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    ASSERT_EQ(WaitForThreadSuspended(thread, kDeadlineMs), WAIT_OBJECT_0) << "parks before its procedure";
    EXPECT_FALSE(ran);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(join_and_close(thread), 42u);
    EXPECT_TRUE(ran);
}

TEST(Thread, SuspendCountsNest) {
    Work work{[] { return DWORD{7}; }};
    HANDLE thread = start(work, CREATE_SUSPENDED);
    EXPECT_EQ(SuspendThread(thread), 1u);
    EXPECT_EQ(ResumeThread(thread), 2u);
    EXPECT_EQ(WaitForThreadSuspended(thread, kDeadlineMs), WAIT_OBJECT_0) << "one resume short";
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(join_and_close(thread), 7u);
}

TEST(Thread, BadHandlesAndEndedThreadsAreRefused) {
    CEvent event;
    EXPECT_EQ(SuspendThread(nullptr), static_cast<DWORD>(-1));
    EXPECT_EQ(ResumeThread(event), static_cast<DWORD>(-1));
    EXPECT_EQ(WaitForThreadSuspended(nullptr, 0), WAIT_FAILED);
    EXPECT_FALSE(SetThreadPriority(nullptr, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetThreadPriority(event), THREAD_PRIORITY_ERROR_RETURN);
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(nullptr, &code));
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);

    Work work{[] { return DWORD{0}; }};
    HANDLE thread = start(work);
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(SuspendThread(thread), static_cast<DWORD>(-1));
    EXPECT_EQ(ResumeThread(thread), static_cast<DWORD>(-1));
    EXPECT_EQ(WaitForThreadSuspended(thread, 0), WAIT_OBJECT_0) << "an ended thread touches nothing";
    EXPECT_TRUE(CloseHandle(thread));
}

// The worker wakes from its park some time after the resume; until then it is
// still marked parked, yet it is about to run and must not be reported so.
TEST(Thread, AResumedThreadIsNoLongerReportedParked) {
    std::atomic<int> stop{0};
    Work work{[&] {
        while (stop.load() != 1) {
            KZ_ThreadSafePoint();
        }
        return DWORD{0};
    }};
    HANDLE thread = start(work);
    // Failures end the loop, so that the worker is always stopped and joined.
    int failedRound = -1;
    for (int round = 0; round < 200 && failedRound < 0; ++round) {
        SuspendThread(thread);
        const DWORD parked = WaitForThreadSuspended(thread, kDeadlineMs);
        ResumeThread(thread);
        if (parked != WAIT_OBJECT_0 || WaitForThreadSuspended(thread, 0) != WAIT_FAILED) {
            failedRound = round;
        }
    }
    stop = 1;
    join_and_close(thread);
    EXPECT_EQ(failedRound, -1) << "still reported parked after its resume";
}

TEST(Thread, PriorityIsBestEffort) {
    CEvent release;
    Work work{[&] { return release.Wait(INFINITE); }};
    HANDLE thread = start(work, CREATE_SUSPENDED);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL)) << "a refusal of the host is ignored";
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_ABOVE_NORMAL);
    EXPECT_FALSE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST + 1));
    ResumeThread(thread);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_NORMAL));
    release.SetEvent();
    EXPECT_EQ(join_and_close(thread), WAIT_OBJECT_0);
}

// While the worker is parked the pauser owns the worker's data: a plain
// counter written by both sides is race-free only if the park really holds.
TEST(Thread, PauseParksAtASafePointAndHandsOverTheData) {
    std::atomic<int> stop{0};
    long items = 0;  // the worker's, or the pauser's while the worker is parked
    Work work{[&] {
        while (stop.load() != 1) {
            ++items;
            KZ_ThreadSafePoint();
        }
        return DWORD{0};
    }};
    HANDLE thread = start(work);
    for (int round = 0; round < 200; ++round) {
        EXPECT_EQ(SuspendThread(thread), 0u);
        ASSERT_EQ(WaitForThreadSuspended(thread, kDeadlineMs), WAIT_OBJECT_0);
        EXPECT_GE(items, round == 0 ? 0 : -1);
        items = -1;
        EXPECT_EQ(ResumeThread(thread), 1u);
    }
    stop = 1;
    join_and_close(thread);
}

TEST(Thread, NeverParksInsideALock) {
    CCriticalSection cs;
    CEvent locked;
    CEvent go;
    std::atomic<int> stop{0};
    Work work{[&] {
        cs.Lock();
        locked.SetEvent();
        KZ_ThreadSafePoint();
        go.Wait(INFINITE);  // a wait inside the lock is no safe point either
        cs.Unlock();
        while (stop.load() != 1) {
            KZ_ThreadSafePoint();
        }
        return DWORD{0};
    }};
    HANDLE thread = start(work);
    ASSERT_EQ(locked.Wait(kDeadlineMs), WAIT_OBJECT_0);
    ASSERT_TRUE(KZ_WaitForWaiters(go, 1, kDeadlineMs));
    SuspendThread(thread);
    EXPECT_EQ(WaitForThreadSuspended(thread, 0), WAIT_TIMEOUT) << "held the lock, so it must not park";
    go.SetEvent();
    ASSERT_EQ(WaitForThreadSuspended(thread, kDeadlineMs), WAIT_OBJECT_0);
    cs.Lock();  // parked outside the lock
    cs.Unlock();
    stop = 1;
    ResumeThread(thread);
    join_and_close(thread);
}

TEST(Thread, PauseOfAThreadBlockedInAWait) {
    CEvent event;
    Work work{[&] { return event.Wait(INFINITE); }};
    HANDLE thread = start(work);
    ASSERT_TRUE(KZ_WaitForWaiters(event, 1, kDeadlineMs));

    SuspendThread(thread);
    ASSERT_EQ(WaitForThreadSuspended(thread, kDeadlineMs), WAIT_OBJECT_0) << "parks from inside the wait";
    EXPECT_FALSE(KZ_WaitForWaiters(event, 1, 0)) << "a parked thread is not waiting";
    event.PulseEvent();  // nobody waits: forgotten
    ResumeThread(thread);
    ASSERT_TRUE(KZ_WaitForWaiters(event, 1, kDeadlineMs)) << "waits again after the missed pulse";

    SuspendThread(thread);
    ASSERT_EQ(WaitForThreadSuspended(thread, kDeadlineMs), WAIT_OBJECT_0);
    event.SetEvent();  // stays set while the thread is parked
    ResumeThread(thread);
    EXPECT_EQ(join_and_close(thread), WAIT_OBJECT_0);
}

TEST(Thread, PauseOfAThreadInAMultipleWaitAndInSleep) {
    CEvent a;
    CEvent b;
    Work waiting{[&] {
        HANDLE handles[2] = {a, b};
        return WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    }};
    HANDLE thread = start(waiting);
    ASSERT_TRUE(KZ_WaitForWaiters(b, 1, kDeadlineMs));
    SuspendThread(thread);
    ASSERT_EQ(WaitForThreadSuspended(thread, kDeadlineMs), WAIT_OBJECT_0);
    b.SetEvent();
    ResumeThread(thread);
    EXPECT_EQ(join_and_close(thread), WAIT_OBJECT_0 + 1);

    std::atomic<int> stop{0};
    Work sleeping{[&] {
        while (stop.load() != 1) {
            Sleep(1);
        }
        return DWORD{0};
    }};
    thread = start(sleeping);
    SuspendThread(thread);
    ASSERT_EQ(WaitForThreadSuspended(thread, kDeadlineMs), WAIT_OBJECT_0);
    stop = 1;
    ResumeThread(thread);
    join_and_close(thread);
}

// The way a live task stops a paused worker: stop request, resume, release
// what it blocks on, join without a time-out.
TEST(Thread, StopWhilePaused) {
    std::atomic<int> stop{0};
    CEvent wake;
    Work work{[&] {
        while (stop.load() != 1) {
            wake.Wait(INFINITE);
            KZ_ThreadSafePoint();
        }
        return DWORD{3};
    }};
    HANDLE thread = start(work, CREATE_SUSPENDED);
    ResumeThread(thread);
    ASSERT_TRUE(KZ_WaitForWaiters(wake, 1, kDeadlineMs));
    SuspendThread(thread);
    ASSERT_EQ(WaitForThreadSuspended(thread, kDeadlineMs), WAIT_OBJECT_0);

    stop = 1;
    ResumeThread(thread);
    wake.SetEvent();
    EXPECT_EQ(join_and_close(thread), 3u);
}

TEST(Thread, HandleClosedBeforeTheThreadEnds) {
    CEvent go;
    CEvent ended;
    Work work{[&] {
        go.Wait(INFINITE);
        ended.SetEvent();
        return DWORD{0};
    }};
    HANDLE thread = start(work);
    EXPECT_TRUE(CloseHandle(thread));
    go.SetEvent();
    EXPECT_EQ(ended.Wait(kDeadlineMs), WAIT_OBJECT_0);
}

TEST(Thread, JoinThroughAMultipleWait) {
    CEvent never;
    Work work{[] { return DWORD{5}; }};
    HANDLE thread = start(work);
    HANDLE handles[2] = {never, thread};
    EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
    EXPECT_EQ(join_and_close(thread), 5u);
}

// A pause that races the release of a waiting worker: whichever comes first,
// every set is consumed exactly once (a lost one stalls the ack, a doubled
// one shows in the count) and the worker always parks.
TEST(Thread, PauseRacingASetNeitherLosesNorDoublesIt) {
    constexpr int kRounds = 2000;
    CEvent event;
    CEvent ack;
    std::atomic<int> stop{0};
    std::atomic<int> consumed{0};
    Work work{[&] {
        while (stop.load() != 1) {
            if (event.Wait(INFINITE) == WAIT_OBJECT_0 && stop.load() != 1) {
                consumed.fetch_add(1);
                ack.SetEvent();
            }
        }
        return DWORD{0};
    }};
    HANDLE thread = start(work);
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            event.SetEvent();
            SuspendThread(thread);
        } else {
            SuspendThread(thread);
            event.SetEvent();
        }
        ASSERT_EQ(WaitForThreadSuspended(thread, kDeadlineMs), WAIT_OBJECT_0) << "round " << round;
        ResumeThread(thread);
        ASSERT_EQ(ack.Wait(kDeadlineMs), WAIT_OBJECT_0) << "the set of round " << round << " was lost";
    }
    stop = 1;
    event.SetEvent();
    join_and_close(thread);
    EXPECT_EQ(consumed.load(), kRounds);
}

// Sets racing the end of short timed waits: a set is either taken by a wait
// that reports it or stays for the next one, never swallowed by a time-out.
TEST(Thread, TimedWaitsNeverSwallowASet) {
    constexpr int kRounds = 2000;
    CEvent a;
    CEvent b;
    CEvent ack;
    std::atomic<int> stop{0};
    std::atomic<int> taken[2] = {0, 0};
    Work work{[&] {
        HANDLE handles[2] = {a, b};
        for (DWORD timeout = 0; stop.load() != 1; timeout ^= 1) {
            const DWORD r = WaitForMultipleObjects(2, handles, FALSE, timeout);
            if (r == WAIT_OBJECT_0 || r == WAIT_OBJECT_0 + 1) {
                taken[r - WAIT_OBJECT_0].fetch_add(1);
                ack.SetEvent();
            } else if (r != WAIT_TIMEOUT) {
                return DWORD{1};
            }
        }
        return DWORD{0};
    }};
    HANDLE thread = start(work);
    for (int round = 0; round < kRounds; ++round) {
        (round % 3 == 0 ? b : a).SetEvent();
        ASSERT_EQ(ack.Wait(kDeadlineMs), WAIT_OBJECT_0) << "the set of round " << round << " was lost";
    }
    stop = 1;
    EXPECT_EQ(join_and_close(thread), 0u);
    EXPECT_EQ(taken[1].load(), (kRounds + 2) / 3);
    EXPECT_EQ(taken[0].load() + taken[1].load(), kRounds);
}

}  // namespace
