// The hand-over protocol between a real writer thread and a real reader thread.
#include "kzdualbuffer.h"

#include "sync_handover.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using kztest::FetchAfterWait;
using kztest::FetchRegular;
using kztest::HandOverByCopy;
using kztest::HandOverByExchange;

constexpr DWORD kDeadlineMs = 10000;
constexpr int kWidth = 16;
constexpr int kHeight = 16;
constexpr int kFrameBytes = kWidth * kHeight * 2;
constexpr int kWords = kFrameBytes / 4;

void Fill(BYTE* frame, std::uint32_t value) {
    for (int i = 0; i < kWords; ++i) {
        std::memcpy(frame + 4 * i, &value, 4);
    }
}

std::uint32_t WordAt(const BYTE* frame, int i) {
    std::uint32_t v;
    std::memcpy(&v, frame + 4 * i, 4);
    return v;
}

enum class Writer { Exchange, Copy };

// One writer thread's side: its own two snap buffers, as the capture job
// keeps them, filled with a value per frame and handed over.
class WriterSide {
public:
    WriterSide(CVFEDualBuffer& db, Writer kind)
        : m_db(db), m_kind(kind), m_block(2 * kFrameBytes), m_snap{m_block.data(), m_block.data() + kFrameBytes} {}

    void HandOver(std::uint32_t value) {
        BYTE*& snap = m_snap[m_next];
        Fill(snap, value);
        if (m_kind == Writer::Exchange) {
            HandOverByExchange(m_db, snap);
        } else {
            HandOverByCopy(m_db, snap, kFrameBytes);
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
        writer.HandOver(1);
        writer.HandOver(2);
    }).join();
    const BYTE* frame = nullptr;
    std::thread([&] { frame = FetchRegular(m_db); }).join();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(WordAt(frame, 0), 2u);
    EXPECT_EQ(WordAt(frame, kWords - 1), 2u);
    EXPECT_FALSE(m_db.m_bRefresh);
    EXPECT_EQ(m_db.m_nIndex, 1);
}

TEST_P(HandOver, APulseNobodyWaitsForIsForgottenButTheFlagIsNot) {
    WriterSide writer(m_db, GetParam());
    std::thread([&] { writer.HandOver(7); }).join();
    EXPECT_TRUE(m_db.m_bRefresh);
    if (GetParam() == Writer::Exchange) {
        EXPECT_EQ(m_db.m_NewFrameEvent.Wait(0), WAIT_TIMEOUT) << "the pulse found no reader";
    } else {
        EXPECT_EQ(m_db.m_NewFrameEvent.Wait(0), WAIT_OBJECT_0) << "a set stays until a wait takes it";
    }
    // The regular fetch sees the flag and does not wait at all.
    const BYTE* frame = nullptr;
    std::thread([&] { frame = FetchRegular(m_db); }).join();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(WordAt(frame, 0), 7u);
}

TEST_P(HandOver, AWaitingReaderIsReleasedByTheHandOver) {
    WriterSide writer(m_db, GetParam());
    const BYTE* frame = nullptr;
    std::thread reader([&] { frame = FetchRegular(m_db); });
    ASSERT_TRUE(KZ_WaitForWaiters(m_db.m_NewFrameEvent, 1, kDeadlineMs));
    std::thread([&] { writer.HandOver(3); }).join();
    reader.join();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(WordAt(frame, 0), 3u);
}

TEST_P(HandOver, TheAlwaysWaitingFetchMissesAPulseButNotASet) {
    WriterSide writer(m_db, GetParam());
    std::thread([&] { writer.HandOver(4); }).join();
    const BYTE* frame = nullptr;
    std::thread reader([&] { frame = FetchAfterWait(m_db); });
    if (GetParam() == Writer::Exchange) {
        // Its pulse was gone before the reader waited: the frame waits in the
        // buffer until the next hand-over releases the reader.
        ASSERT_TRUE(KZ_WaitForWaiters(m_db.m_NewFrameEvent, 1, kDeadlineMs));
        std::thread([&] { writer.HandOver(5); }).join();
    }
    reader.join();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(WordAt(frame, 0), GetParam() == Writer::Exchange ? 5u : 4u);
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
    std::thread reader([&] { frame = FetchAfterWait(db); });
    ASSERT_TRUE(KZ_WaitForWaiters(db.m_NewFrameEvent, 1, kDeadlineMs));
    db.m_NewFrameEvent.SetEvent();
    reader.join();
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(db.m_nIndex, 0) << "no toggle without a frame";

    // The regular fetch toggles all the same and works once more on the
    // other buffer.
    std::thread regular([&] { frame = FetchRegular(db); });
    ASSERT_TRUE(KZ_WaitForWaiters(db.m_NewFrameEvent, 1, kDeadlineMs));
    db.m_NewFrameEvent.SetEvent();
    regular.join();
    EXPECT_EQ(db.m_nIndex, 1);
    EXPECT_EQ(frame, db.m_pBuffer[1]);
    EXPECT_EQ(db.m_NewFrameEvent.Wait(0), WAIT_TIMEOUT) << "the release was consumed";
}

// The writer fills every frame with one value, a higher one each time; the
// reader checks each fetched frame word by word while the writer keeps
// filling and handing over the other buffer. A torn frame shows two values.
// (Frames need not come in order: a regular fetch woken by a signal whose
// frame it already took through the flag toggles to the other buffer and
// shows its older, whole frame once more.)
TEST_P(HandOver, NoFrameIsEverTorn) {
    constexpr int kFetches = 3000;
    std::atomic<bool> done{false};
    std::thread writerThread([&] {
        WriterSide writer(m_db, GetParam());
        for (std::uint32_t value = 1; !done.load(); ++value) {
            writer.HandOver(value);
        }
    });
    int torn = 0;
    std::thread reader([&] {
        for (int n = 0; n < kFetches; ++n) {
            const BYTE* frame = FetchRegular(m_db);
            const std::uint32_t first = WordAt(frame, 0);
            for (int i = 1; i < kWords; ++i) {
                if (WordAt(frame, i) != first) {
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
}

}  // namespace
