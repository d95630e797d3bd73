// A worker's calls into outside code count as parked, and it parks for real when they return.
#include "kzplatform_sync.h"
#include "kzplatform_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

constexpr DWORD kDeadlineMs = 10000;

// A worker that enters an outside call, blocks there on a gate the test opens
// (outside code that waits for another thread, not a platform wait), and then
// records that it went on.
class OutsideWorker {
public:
    explicit OutsideWorker(bool holdLock = false) : m_holdLock(holdLock) {
        m_thread = CreateThread(nullptr, 0, &OutsideWorker::run, this, 0, nullptr);
    }
    ~OutsideWorker() {
        Open();
        ResumeThread(m_thread);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }

    // Waits until the worker stands inside its outside call.
    bool wait_inside() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kDeadlineMs), [this] { return m_inside; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    HANDLE m_thread = nullptr;
    std::atomic<bool> m_wentOn{false};

private:
    static DWORD run(void* self) {
        auto& w = *static_cast<OutsideWorker*>(self);
        if (w.m_holdLock) w.m_lock.Lock();
        KZ_BeginOutsideCall();
        {
            std::unique_lock<std::mutex> lock(w.m_mutex);
            w.m_inside = true;
            w.m_changed.notify_all();
            w.m_changed.wait(lock, [&] { return w.m_open; });
        }
        KZ_EndOutsideCall();
        if (w.m_holdLock) w.m_lock.Unlock();
        w.m_wentOn = true;
        return 0;
    }

    bool m_holdLock;
    CCriticalSection m_lock;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_inside = false;
    bool m_open = false;
};

TEST(OutsideCall, APauseCountsAsTakenWhileTheWorkerIsOutside) {
    OutsideWorker worker;
    ASSERT_TRUE(worker.wait_inside());
    SuspendThread(worker.m_thread);
    EXPECT_EQ(WaitForThreadSuspended(worker.m_thread, kDeadlineMs), WAIT_OBJECT_0);
}

TEST(OutsideCall, TheWorkerGoesOnOnlyOnceResumed) {
    OutsideWorker worker;
    ASSERT_TRUE(worker.wait_inside());
    SuspendThread(worker.m_thread);
    ASSERT_EQ(WaitForThreadSuspended(worker.m_thread, kDeadlineMs), WAIT_OBJECT_0);
    worker.Open();
    // The call has returned; the worker parks in KZ_EndOutsideCall and stays
    // suspended (and counted so) until the resume.
    ASSERT_EQ(WaitForThreadSuspended(worker.m_thread, kDeadlineMs), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(worker.m_thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ResumeThread(worker.m_thread);
    EXPECT_EQ(WaitForSingleObject(worker.m_thread, kDeadlineMs), WAIT_OBJECT_0);
    EXPECT_TRUE(worker.m_wentOn);
}

TEST(OutsideCall, AResumeBeforeTheCallReturnsLetsTheWorkerGoOnAtOnce) {
    OutsideWorker worker;
    ASSERT_TRUE(worker.wait_inside());
    SuspendThread(worker.m_thread);
    ASSERT_EQ(WaitForThreadSuspended(worker.m_thread, kDeadlineMs), WAIT_OBJECT_0);
    ResumeThread(worker.m_thread);
    worker.Open();
    EXPECT_EQ(WaitForSingleObject(worker.m_thread, kDeadlineMs), WAIT_OBJECT_0);
    EXPECT_TRUE(worker.m_wentOn);
}

TEST(OutsideCall, AWorkerHoldingALockDoesNotCount) {
    OutsideWorker worker(true);
    ASSERT_TRUE(worker.wait_inside());
    SuspendThread(worker.m_thread);
    EXPECT_EQ(WaitForThreadSuspended(worker.m_thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(OutsideCall, DoesNothingOutsideAWorker) {
    KZ_BeginOutsideCall();
    KZ_EndOutsideCall();
}

}  // namespace
