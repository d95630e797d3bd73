// The hand-over steps every writer and reader uses, between real writer and reader threads.
#include "kzdualbuffer.h"

#include "dual_buffer_handover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kDeadlineMs = 10000;
constexpr int kWidth = 16;
constexpr int kHeight = 16;
constexpr int kFrameBytes = kWidth * kHeight * 2;
constexpr int kWords = kFrameBytes / 4;

void fill(BYTE* frame, std::uint32_t value) {
    for (int i = 0; i < kWords; ++i) {
        std::memcpy(frame + 4 * i, &value, 4);
    }
}

std::uint32_t word_at(const BYTE* frame, int i) {
    std::uint32_t v;
    std::memcpy(&v, frame + 4 * i, 4);
    return v;
}

enum class Writer { Exchange, Copy };

// A reader that no stop ever interrupts, and one whose stop stands.
bool never_stopped() { return false; }
bool stopped() { return true; }

// The regular fetch of a reader that is never stopped: the frame it takes.
const BYTE* fetch_regular(CVFEDualBuffer& db) {
    BYTE* frame = nullptr;
    EXPECT_TRUE(kz::handover::fetch_regular(db, never_stopped, frame));
    return frame;
}

// The streaming reader's fetch: the frame, or null when the wait brought none.
const BYTE* fetch_after_wait(CVFEDualBuffer& db, bool (*stopRequested)() = never_stopped) {
    BYTE* frame = nullptr;
    return kz::handover::fetch_after_wait(db, stopRequested, frame) ? frame : nullptr;
}

// One writer thread's side: its own two snap buffers, as the capture job
// keeps them, filled with a value per frame and handed over.
class WriterSide {
public:
    WriterSide(CVFEDualBuffer& db, Writer kind)
        : m_db(db), m_kind(kind), m_block(2 * kFrameBytes), m_snap{m_block.data(), m_block.data() + kFrameBytes} {}

    void hand_over(std::uint32_t value) {
        BYTE*& snap = m_snap[m_next];
        fill(snap, value);
        if (m_kind == Writer::Exchange) {
            kz::handover::exchange_into_back_buffer(m_db, snap);
        } else {
            kz::handover::copy_into_back_buffer(m_db, snap, kFrameBytes, [](int) {});
        }
        m_next ^= 1;
    }

private:
    CVFEDualBuffer& m_db;
    Writer m_kind;
    std::vector<BYTE> m_block;  // outlives every exchange made with it
    BYTE* m_snap[2];
    int m_next = 0;
};

class HandOver : public testing::TestWithParam<Writer> {
protected:
    HandOver() { m_db.setup(kWidth, kHeight, 16); }
    CVFEDualBuffer m_db;
};

TEST_P(HandOver, TwoHandOversBeforeOneFetchGiveTheNewerFrame) {
    WriterSide writer(m_db, GetParam());
    std::thread([&] {
        writer.hand_over(1);
        writer.hand_over(2);
    }).join();
    const BYTE* frame = nullptr;
    std::thread([&] { frame = fetch_regular(m_db); }).join();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(word_at(frame, 0), 2u);
    EXPECT_EQ(word_at(frame, kWords - 1), 2u);
    EXPECT_FALSE(m_db.m_bRefresh);
    EXPECT_EQ(m_db.m_nIndex, 1);
}

TEST_P(HandOver, AHandOverNobodyWaitsForLeavesTheFlagAndTheEventSet) {
    WriterSide writer(m_db, GetParam());
    std::thread([&] { writer.hand_over(7); }).join();
    EXPECT_TRUE(m_db.m_bRefresh);
    EXPECT_EQ(m_db.m_NewFrameEvent.Wait(0), WAIT_OBJECT_0) << "a set stays until a wait takes it";
    // The regular fetch sees the flag and does not wait at all.
    const BYTE* frame = nullptr;
    std::thread([&] { frame = fetch_regular(m_db); }).join();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(word_at(frame, 0), 7u);
}

TEST_P(HandOver, AWaitingReaderIsReleasedByTheHandOver) {
    WriterSide writer(m_db, GetParam());
    const BYTE* frame = nullptr;
    std::thread reader([&] { frame = fetch_regular(m_db); });
    ASSERT_TRUE(KZ_WaitForWaiters(m_db.m_NewFrameEvent, 1, kDeadlineMs));
    std::thread([&] { writer.hand_over(3); }).join();
    reader.join();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(word_at(frame, 0), 3u);
}

// A reader that found no frame flagged and only then waits (the always
// waiting fetch, or the regular one between its look at the flag and its
// wait) is woken by a hand-over that came in between: no frame is missed.
TEST_P(HandOver, AReaderThatWaitsAfterTheHandOverStillGetsTheFrame) {
    WriterSide writer(m_db, GetParam());
    std::thread([&] { writer.hand_over(4); }).join();
    const BYTE* frame = nullptr;
    std::thread reader([&] { frame = fetch_after_wait(m_db); });
    reader.join();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(word_at(frame, 0), 4u);
}

INSTANTIATE_TEST_SUITE_P(Writers, HandOver, testing::Values(Writer::Exchange, Writer::Copy),
                         [](const testing::TestParamInfo<Writer>& row) {
                             return row.param == Writer::Exchange ? "Exchange" : "Copy";
                         });

TEST(HandOverStop, SettingTheEventReleasesAWaitingReader) {
    CVFEDualBuffer db;
    db.setup(kWidth, kHeight, 16);

    // The always-waiting fetch ends its pass without a frame.
    const BYTE* frame = db.m_pBlock;
    std::thread reader([&] { frame = fetch_after_wait(db); });
    ASSERT_TRUE(KZ_WaitForWaiters(db.m_NewFrameEvent, 1, kDeadlineMs));
    db.m_NewFrameEvent.SetEvent();
    reader.join();
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(db.m_nIndex, 0) << "no toggle without a frame";

    // A stopped streaming reader does not wait at all.
    EXPECT_EQ(fetch_after_wait(db, stopped), nullptr);
    EXPECT_EQ(db.m_nIndex, 0);
}

// A wake-up that brings no frame sends the regular fetch back to its wait;
// only the stop ends it, and never by toggling into the other buffer.
TEST(HandOverStop, TheRegularFetchWaitsAgainUntilTheStop) {
    CVFEDualBuffer db;
    db.setup(kWidth, kHeight, 16);
    std::mutex mutex;
    std::condition_variable asked;
    int stopTests = 0;  // how often the fetch found no frame
    bool stop = false;
    bool fetched = true;
    std::thread reader([&] {
        BYTE* frame = nullptr;
        fetched = kz::handover::fetch_regular(
            db,
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                ++stopTests;
                asked.notify_all();
                return stop;
            },
            frame);
    });
    ASSERT_TRUE(KZ_WaitForWaiters(db.m_NewFrameEvent, 1, kDeadlineMs));
    db.m_NewFrameEvent.SetEvent();
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(asked.wait_for(lock, std::chrono::milliseconds(kDeadlineMs), [&] { return stopTests == 2; }));
        stop = true;
    }
    ASSERT_TRUE(KZ_WaitForWaiters(db.m_NewFrameEvent, 1, kDeadlineMs)) << "back in its wait";
    db.m_NewFrameEvent.SetEvent();
    reader.join();
    EXPECT_FALSE(fetched);
    EXPECT_EQ(stopTests, 3);
    EXPECT_EQ(db.m_nIndex, 0) << "no toggle without a frame";
    EXPECT_FALSE(db.m_bRefresh);
}

// The raw-file camera's load: the next fetch lands on buffer 0 at once.
TEST(HandOverLoad, TheFetchAfterALoadTakesBufferZeroWithoutWaiting) {
    CVFEDualBuffer db;
    db.setup(kWidth, kHeight, 16);
    fill(db.m_pBuffer[0], 9);
    kz::handover::mark_loaded_into_first(db);
    EXPECT_EQ(db.m_nIndex, 1);
    EXPECT_TRUE(db.m_bRefresh);
    const BYTE* frame = fetch_regular(db);
    EXPECT_EQ(frame, db.m_pBuffer[0]);
    EXPECT_EQ(word_at(frame, kWords - 1), 9u);
    EXPECT_EQ(db.m_NewFrameEvent.Wait(0), WAIT_TIMEOUT) << "a load signals nothing";
}

// The exchange trades pointers: the writer gets the old back buffer and the
// reader the writer's buffer itself, with not a byte copied.
TEST(HandOverExchange, PointersTradePlaces) {
    CVFEDualBuffer db;
    db.setup(kWidth, kHeight, 16);
    std::vector<BYTE> own(kFrameBytes);
    BYTE* snap = own.data();
    BYTE* const oldBack = db.m_pBuffer[1];
    kz::handover::exchange_into_back_buffer(db, snap);
    EXPECT_EQ(snap, oldBack);
    EXPECT_EQ(db.m_pBuffer[1], own.data());
    EXPECT_EQ(fetch_regular(db), own.data());
}

// The copy writer reports the back buffer's index once the frame is in it
// and before the event is set, so a line printed there matches the buffer
// the frame went to.
TEST(HandOverCopy, TheCallbackNamesTheFilledBackBuffer) {
    CVFEDualBuffer db;
    db.setup(kWidth, kHeight, 16);
    std::vector<BYTE> frame(kFrameBytes, 0x5A);
    int back = -1;
    bool copied = false;
    bool signalled = true;
    kz::handover::copy_into_back_buffer(db, frame.data(), kFrameBytes, [&](int index) {
        back = index;
        copied = std::memcmp(db.m_pBuffer[index], frame.data(), kFrameBytes) == 0 && db.m_bRefresh;
        signalled = db.m_NewFrameEvent.Wait(0) == WAIT_OBJECT_0;
    });
    EXPECT_EQ(back, 1);
    EXPECT_TRUE(copied);
    EXPECT_FALSE(signalled);
    EXPECT_EQ(db.m_NewFrameEvent.Wait(0), WAIT_OBJECT_0);
}

// The writer fills every frame with one value, a higher one each time; the
// reader checks each fetched frame word by word while the writer keeps
// filling and handing over the other buffer. A torn frame shows two values,
// and a fetch that toggled back into an older buffer shows a value that is
// not above the last one.
TEST_P(HandOver, NoFrameIsEverTorn) {
    constexpr int kFetches = 3000;
    std::atomic<bool> done{false};
    std::thread writerThread([&] {
        WriterSide writer(m_db, GetParam());
        for (std::uint32_t value = 1; !done.load(); ++value) {
            writer.hand_over(value);
        }
    });
    int torn = 0;
    int older = 0;
    std::thread reader([&] {
        std::uint32_t last = 0;
        for (int n = 0; n < kFetches; ++n) {
            const BYTE* frame = fetch_regular(m_db);
            const std::uint32_t first = word_at(frame, 0);
            older += first <= last ? 1 : 0;
            last = first;
            for (int i = 1; i < kWords; ++i) {
                if (word_at(frame, i) != first) {
                    ++torn;
                    break;
                }
            }
        }
        done = true;
    });
    reader.join();
    writerThread.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(older, 0);
}

}  // namespace
