// Events, waits and critical sections, with real threads.
#include "kzplatform_sync.h"
#include "kzplatform_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Generous: a hand-shake that has not happened by then never will.
constexpr DWORD kDeadlineMs = 10000;

// A thread that waits once on the given handles and keeps the result.
class WaitingThread {
public:
    // The handles are captured by value because the thread goes on using them after the
    // constructor's argument is gone. The handles themselves are not owned: their events must
    // outlive the wait. Call join before destruction, since destroying a std::thread that is still
    // joinable ends the program.
    explicit WaitingThread(std::vector<HANDLE> handles, DWORD timeout = INFINITE)
        : m_thread([this, handles, timeout] {
              m_result = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
          }) {}
    DWORD join() {
        m_thread.join();
        // Reading the result needs no lock, because the join orders it after the thread's write.
        return m_result;
    }

private:
    // Must stay declared before m_thread. Members are initialised in declaration order, so the
    // other way round the running thread could store its result and have it overwritten by
    // WAIT_FAILED.
    DWORD m_result = WAIT_FAILED;
    std::thread m_thread;
};

TEST(Event, SetStaysSignalledUntilOneWaitConsumesIt) {
    CEvent event;
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT) << "not signalled at construction";
    event.SetEvent();
    // An event is a flag and not a counter, so this second set changes nothing.
    event.SetEvent();
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT) << "two sets are consumed by one wait";
    event.SetEvent();
    event.ResetEvent();
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
}

TEST(Event, InitiallySignalledAndManualReset) {
    // The first argument is the initial state and the second selects manual reset. This event
    // resets itself, so the first Lock consumes the signal and the second finds nothing.
    CEvent signalled(TRUE);
    EXPECT_TRUE(signalled.Lock(0));
    EXPECT_FALSE(signalled.Lock(0));

    CEvent manual(FALSE, TRUE);
    manual.SetEvent();
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0) << "manual reset stays set";
    manual.ResetEvent();
    EXPECT_EQ(manual.Wait(0), WAIT_TIMEOUT);
}

TEST(Event, PulseWithoutWaiterIsForgotten) {
    CEvent event;
    EXPECT_TRUE(event.PulseEvent());
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
}

TEST(Event, PulseReleasesOneWaiterInOrderAndLeavesTheEventReset) {
    CEvent event;
    WaitingThread first({event});
    // The second thread starts only once the first is known to wait. Without this step the order
    // of the two waiters, which the test relies on, would be up to the scheduler.
    ASSERT_TRUE(KZ_WaitForWaiters(event, 1, kDeadlineMs));
    WaitingThread second({event});
    ASSERT_TRUE(KZ_WaitForWaiters(event, 2, kDeadlineMs));

    event.PulseEvent();
    EXPECT_EQ(first.join(), WAIT_OBJECT_0) << "the earlier waiter goes first";
    // A zero time-out asks about the present state only. The first waiter has been joined, so the
    // one still counted is the second.
    EXPECT_TRUE(KZ_WaitForWaiters(event, 1, 0)) << "the second still waits";
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT) << "the pulse is not remembered";

    event.SetEvent();
    EXPECT_EQ(second.join(), WAIT_OBJECT_0);
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT) << "a set that released a waiter is consumed";
}

TEST(Event, ManualResetPulseReleasesEveryWaiter) {
    CEvent event(FALSE, TRUE);
    WaitingThread a({event});
    WaitingThread b({event});
    // Both threads must be waiting before the pulse, since a pulse leaves nothing behind for a
    // late one, and its join would then never return.
    ASSERT_TRUE(KZ_WaitForWaiters(event, 2, kDeadlineMs));
    event.PulseEvent();
    EXPECT_EQ(a.join(), WAIT_OBJECT_0);
    EXPECT_EQ(b.join(), WAIT_OBJECT_0);
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
}

TEST(Event, WaitWithTimeOutGivesUp) {
    CEvent event;
    EXPECT_EQ(event.Wait(1), WAIT_TIMEOUT);
    WaitingThread waiter({event}, 1);
    EXPECT_EQ(waiter.join(), WAIT_TIMEOUT);
    // The wait that gave up has to take itself off the event's list; a leftover entry could
    // swallow a later set.
    EXPECT_FALSE(KZ_WaitForWaiters(event, 1, 0)) << "a timed-out wait leaves the list";
}

TEST(WaitForMultipleObjects, ReturnsTheIndexOfTheSignalledEvent) {
    HANDLE events[3] = {CreateEvent(nullptr, FALSE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr),
                        CreateEvent(nullptr, FALSE, FALSE, nullptr)};
    SetEvent(events[2]);
    // The result encodes the index: WAIT_OBJECT_0 + 2 stands for events[2]. That wait also resets
    // the event, so the next part starts with all three unset.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);

    SetEvent(events[1]);
    SetEvent(events[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1) << "lowest index first";
    EXPECT_EQ(WaitForSingleObject(events[2], 0), WAIT_OBJECT_0) << "only the winner is consumed";
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);

    // Releases a blocked waiter through each index in turn, by a pulse for index 1 and by a set
    // for 0 and 2. A set that releases a waiter is consumed, so no event carries a signal into the
    // next round or into the timed wait after the loop.
    for (DWORD k = 0; k < 3; ++k) {
        WaitingThread waiter({events[0], events[1], events[2]});
        // Needed above all for the pulse, which would be forgotten if the thread were not waiting
        // yet. Seeing the waiter on events[k] is enough, as that is the event signalled next.
        ASSERT_TRUE(KZ_WaitForWaiters(events[k], 1, kDeadlineMs));
        k == 1 ? PulseEvent(events[k]) : SetEvent(events[k]);
        EXPECT_EQ(waiter.join(), WAIT_OBJECT_0 + k);
        // The thread was queued on all three events but released by one; it must be gone from the
        // other two as well.
        for (HANDLE e : events) {
            EXPECT_FALSE(KZ_WaitForWaiters(e, 1, 0)) << "a released waiter leaves every list";
        }
    }
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 1), WAIT_TIMEOUT);
    for (HANDLE e : events) {
        EXPECT_TRUE(CloseHandle(e));
    }
}

TEST(WaitForMultipleObjects, RefusesBadArguments) {
    CEvent event;
    HANDLE good[1] = {event};
    HANDLE withNull[2] = {event, nullptr};
    int notAHandle = 0;
    // The valid event in front does not save the call: one bad entry anywhere in the array refuses
    // the whole wait.
    HANDLE withStray[2] = {event, &notAHandle};
    EXPECT_EQ(WaitForMultipleObjects(0, good, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);
    // The array holds a single handle, so the call must be refused on its count alone, before the
    // entries are read.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, good, FALSE, 0), WAIT_FAILED);
    // Waiting for all handles is refused as a mode, even with one valid handle.
    EXPECT_EQ(WaitForMultipleObjects(1, good, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, withNull, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(2, withStray, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_FALSE(PulseEvent(&notAHandle));
    EXPECT_FALSE(ResetEvent(nullptr));
}

TEST(CloseHandle, FreesCreatedEventsOnly) {
    CEvent member;
    EXPECT_FALSE(CloseHandle(member)) << "a CEvent owns its handle";
    EXPECT_FALSE(CloseHandle(nullptr));
    // Created as manual reset and already set, so the wait below succeeds at once without a
    // SetEvent.
    HANDLE created = CreateEvent(nullptr, TRUE, TRUE, "ignored");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(WaitForSingleObject(created, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(created));
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    CCriticalSection cs;
    cs.Lock();
    cs.Lock();
    // Two locks and one unlock leave the section held once, which is what keeps the other thread
    // out below.
    cs.Unlock();
    std::atomic<bool> entered{false};
    CEvent tried;
    std::thread other([&] {
        // Signals before trying the lock, because afterwards it would block and the main thread
        // would wait in vain. The main thread may therefore look before the lock is even tried;
        // entered is false in both cases while the section is held.
        tried.SetEvent();
        CScopedLock lock(cs);
        entered = true;
    });
    ASSERT_EQ(tried.Wait(kDeadlineMs), WAIT_OBJECT_0);
    EXPECT_FALSE(entered) << "still held once";
    cs.Unlock();
    // The join waits until the other thread has got the section, so the final check cannot come
    // too early.
    other.join();
    EXPECT_TRUE(entered);
}

TEST(CriticalSection, GuardsSharedData) {
    CCriticalSection cs;
    long total = 0;  // guarded by cs
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CScopedLock lock(cs);
                // A plain increment of a plain long: without the lock, updates from the four
                // threads could overwrite each other and the total could fall short of 4 * 20000 =
                // 80000.
                ++total;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(total, 80000);
}

// Each set releases exactly one of several competing waiters: none is lost
// (the producer would stall) and none counted twice (the total would grow).
TEST(Event, EachSetReleasesExactlyOneOfSeveralWaiters) {
    constexpr int kSets = 5000;
    CEvent event;
    CEvent ack;
    // Manual reset, so that a single set at the end stops all three waiters. An event that resets
    // itself would release one and leave the others blocked in their joins.
    CEvent done(FALSE, TRUE);
    std::atomic<int> consumed{0};
    std::vector<std::thread> waiters;
    for (int t = 0; t < 3; ++t) {
        waiters.emplace_back([&] {
            HANDLE handles[2] = {event, done};
            // Index 0 is event and keeps the loop going; done yields WAIT_OBJECT_0 + 1 and ends
            // it.
            while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
                consumed.fetch_add(1);
                ack.SetEvent();
            }
        });
    }
    for (int i = 0; i < kSets; ++i) {
        event.SetEvent();
        // Each set is acknowledged before the next one. Two sets in a row could merge into one
        // signal, and the count would then fall short without any fault in the event.
        ASSERT_EQ(ack.Wait(kDeadlineMs), WAIT_OBJECT_0) << "set " << i << " was lost";
    }
    done.SetEvent();
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(consumed.load(), kSets);
}

}  // namespace
