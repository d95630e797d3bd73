// Streaming into two buffers with their events, and the streamed 12-bit word layout.
#include "sim_fixture.h"

#include <thread>

namespace {

// The pipeline's 12-bit fetch as a plain loop: clamp each word to 12 bits,
// then rotate it left by 4 within those 12 bits.
void undo_stream_layout(BYTE* frame, int samples) {
    for (int i = 0; i < samples; ++i) {
        // Samples are stored low byte first. The rotation turns a streamed 0x1AB into 0xAB1;
        // values above 0xFFF become 0xFFF, which the rotation leaves as it is.
        int word = frame[2 * i] | (frame[2 * i + 1] << 8);
        word = std::min(word, 0xFFF);
        word = ((word << 4) & 0xFFF) | ((word >> 8) & 0xF);
        frame[2 * i] = static_cast<BYTE>(word & 0xFF);
        frame[2 * i + 1] = static_cast<BYTE>(word >> 8);
    }
}

// A stream on its own thread into one block holding both buffers (each the
// frame size rounded up to 512 bytes), with a sentinel after them; its events
// are the test's to wait on.
class Stream {
public:
    // Adding 511 before the division rounds the stride up: 17 x 16 pixels at two bytes are 544
    // bytes, 1055 / 512 gives 2, and the stride is 1024. The 64 bytes after the second buffer keep
    // the sentinel unless a frame overruns.
    Stream(int index, int width, int height, int depth)
        : m_stride((width * height * (depth == 8 ? 1 : 2) + 511) / 512 * 512),
          m_block(static_cast<std::size_t>(2 * m_stride + 64), kSentinel),
          m_thread([=, this] {
              m_result = KZ_SnapBulkLiveStart(index, width, height, depth, m_block.data(), 0, m_events[0], m_events[1],
                                              m_events[2]);
          }) {}
    // Covers a test that a failed ASSERT leaves early, with the stream still running. The bus
    // reset ends the stream so that the join can return; destroying a thread that is still
    // joinable would end the whole program.
    ~Stream() {
        if (m_thread.joinable()) {
            KZSim_ResetBus();
            m_thread.join();
        }
    }
    // Returns only once the stream has ended, so stop it first. m_result is written by the
    // stream's thread and may be read only after the join.
    int join() {
        m_thread.join();
        return m_result;
    }
    // Waits until frame buffer k is whole.
    bool frame_ready(int k) { return m_events[k].Wait(kHandshakeMs) == WAIT_OBJECT_0; }
    CEvent& event(int k) { return m_events[k]; }
    BYTE* at(std::size_t offset) { return m_block.data() + offset; }
    int stride() const { return m_stride; }

    static constexpr BYTE kSentinel = 0xEE;

private:
    CEvent m_events[3];
    int m_stride;
    std::vector<BYTE> m_block;
    int m_result = -1;
    // Must stay the last member: members are built in order of declaration, and the thread uses
    // the ones above as soon as it starts.
    std::thread m_thread;
};

class StreamingTest : public SimBusTest {
protected:
    void SetUp() override {
        SimBusTest::SetUp();
        tagKZSimCamera camera = small_camera(8, 32, 24, true);
        // Noise, hot and dead pixels make the comparisons with KZSim_RenderFrame stricter, since
        // both must produce the same disturbances for the same frame number.
        camera.noise = 2;
        camera.hotPixels = 2;
        camera.deadPixels = 2;
        plug_open(2, camera);
    }
    // Without this wait a test could advance frames before the stream's thread has made its call.
    // It looks for one logged call, so a test that runs several streams must clear the log between
    // them, or an old entry would end the wait at once.
    static void await_stream() { ASSERT_EQ(KZSim_WaitForCalls("KZ_SnapBulkLiveStart", 2, 1, kHandshakeMs), 0); }
};

TEST_F(StreamingTest, FramesAlternateBetweenTheTwoBuffers) {
    // 10 x 10 bytes round up to one 512-byte buffer.
    Stream stream(2, 10, 10, 8);
    ASSERT_EQ(stream.stride(), 512);
    await_stream();
    std::vector<BYTE> expected(100);
    for (unsigned n = 0; n < 4; ++n) {
        const int k = static_cast<int>(n % 2);
        ASSERT_EQ(KZSim_AdvanceFrames(2, 1), 0);
        ASSERT_TRUE(stream.frame_ready(k)) << "frame " << n;
        // Waiting on an event also resets it, so the other event, consumed in the pass before,
        // must be quiet again.
        EXPECT_EQ(stream.event(k ^ 1).Wait(0), WAIT_TIMEOUT) << "one event per frame";
        ASSERT_EQ(KZSim_RenderFrame(2, 10, 10, 8, 0, n, expected.data()), 0);
        EXPECT_EQ(std::memcmp(stream.at(static_cast<std::size_t>(k) * 512), expected.data(), 100), 0) << n;
        EXPECT_EQ(KZSim_ReadFrameCounter(stream.at(static_cast<std::size_t>(k) * 512), 8, 0), n);
        if (n == 0) {
            EXPECT_EQ(*stream.at(512), Stream::kSentinel) << "buffer 1 untouched by frame 0";
        }
    }
    EXPECT_EQ(*stream.at(100), Stream::kSentinel) << "nothing written between the frames";
    EXPECT_EQ(*stream.at(1024), Stream::kSentinel) << "nothing written after buffer 1";
    EXPECT_EQ(KZ_SnapBulkLiveStop(2), 0);
    EXPECT_EQ(stream.join(), KZUSB_SUCCESS);
    EXPECT_EQ(stream.event(2).Wait(0), WAIT_OBJECT_0) << "the end of the stream";
    const tagKZSimCall call = last_call("KZ_SnapBulkLiveStart");
    EXPECT_EQ(call.result, KZUSB_SUCCESS);
    // For a stream the log's bytes field counts frames, here the four advanced above.
    EXPECT_EQ(call.bytes, 4) << "frames delivered";
    ASSERT_EQ(call.argCount, 4);
    EXPECT_EQ(call.args[0], 10);
    EXPECT_EQ(call.args[1], 10);
    EXPECT_EQ(call.args[2], 8);
}

TEST_F(StreamingTest, SecondBufferStartsAtTheFrameSizeRoundedUpTo512) {
    // 16 x 16 at two bytes fills 512 exactly and gets no padding, 17 x 16 spills over into a
    // second 512, and a single byte still takes a whole 512.
    struct Case {
        int width, height, depth, stride;
    } cases[] = {{16, 16, 12, 512}, {32, 16, 12, 1024}, {17, 16, 12, 1024}, {1, 1, 8, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stride);
        Stream stream(2, c.width, c.height, c.depth);
        ASSERT_EQ(stream.stride(), c.stride);
        await_stream();
        ASSERT_EQ(KZSim_AdvanceFrames(2, 2), 0);
        ASSERT_TRUE(stream.frame_ready(0));
        ASSERT_TRUE(stream.frame_ready(1));
        const int bytes = c.width * c.height * (c.depth == 8 ? 1 : 2);
        // The frame number is read back only from frames of four samples or more. For the 1 x 1
        // case a changed byte has to do.
        if (c.width * c.height >= 4) {
            EXPECT_EQ(KZSim_ReadFrameCounter(stream.at(static_cast<std::size_t>(c.stride)), c.depth, 1),
                      device_state(2).frameCounter - 1);
        } else {
            EXPECT_NE(*stream.at(static_cast<std::size_t>(c.stride)), Stream::kSentinel);
        }
        EXPECT_EQ(*stream.at(static_cast<std::size_t>(c.stride + bytes)), Stream::kSentinel);
        // With no padding this offset is already the start of buffer 1.
        if (bytes < c.stride) {
            EXPECT_EQ(*stream.at(static_cast<std::size_t>(bytes)), Stream::kSentinel);
        }
        KZ_SnapBulkLiveStop(2);
        EXPECT_EQ(stream.join(), 0);
        KZSim_ClearCallLog();
    }
}

TEST_F(StreamingTest, TwelveBitFramesSurviveThePipelinesFetchExactly) {
    Stream stream(2, 32, 24, 12);
    await_stream();
    ASSERT_EQ(KZSim_AdvanceFrames(2, 1), 0);
    ASSERT_TRUE(stream.frame_ready(0));
    std::vector<BYTE> plain(32 * 24 * 2);
    ASSERT_EQ(KZSim_RenderFrame(2, 32, 24, 12, 0, 0, plain.data()), 0);
    std::vector<BYTE> streamed(stream.at(0), stream.at(plain.size()));
    EXPECT_NE(streamed, plain) << "the stream carries the rearranged words";
    EXPECT_EQ(KZSim_ReadFrameCounter(streamed.data(), 12, 1), 0u);
    undo_stream_layout(streamed.data(), 32 * 24);
    for (std::size_t i = 0; i < plain.size(); i += 2) {
        ASSERT_EQ(streamed[i] | (streamed[i + 1] << 8), plain[i] | (plain[i + 1] << 8)) << "sample " << i / 2;
    }
    KZ_SnapBulkLiveStop(2);
    EXPECT_EQ(stream.join(), 0);
}

TEST_F(StreamingTest, EightBitAndMinusTwelveStreamPlainSamples) {
    // Depth -12 takes two bytes per sample like 12, but without the rotation, so the bytes match
    // the rendered frame directly.
    for (int depth : {8, -12}) {
        SCOPED_TRACE(depth);
        const int bytes = 32 * 24 * (depth == 8 ? 1 : 2);
        Stream stream(2, 32, 24, depth);
        await_stream();
        ASSERT_EQ(KZSim_AdvanceFrames(2, 1), 0);
        ASSERT_TRUE(stream.frame_ready(0));
        std::vector<BYTE> plain(static_cast<std::size_t>(bytes));
        ASSERT_EQ(KZSim_RenderFrame(2, 32, 24, depth, 0, device_state(2).frameCounter - 1, plain.data()), 0);
        EXPECT_EQ(std::memcmp(stream.at(0), plain.data(), plain.size()), 0);
        KZ_SnapBulkLiveStop(2);
        EXPECT_EQ(stream.join(), 0);
        KZSim_ClearCallLog();
    }
}

TEST_F(StreamingTest, StreamAndSnapsShareTheFrameNumbers) {
    ASSERT_EQ(KZSim_AdvanceFrames(2, 1), 0);
    BYTE frame[32 * 24];
    int received = 0;
    ASSERT_EQ(KZ_SnapBulkImage(2, 32, 24, 8, frame, &received), 0);
    Stream stream(2, 32, 24, 8);
    await_stream();
    ASSERT_EQ(KZSim_AdvanceFrames(2, 1), 0);
    ASSERT_TRUE(stream.frame_ready(0));
    // The snap used up number 0, so the stream goes on with 1.
    EXPECT_EQ(KZSim_ReadFrameCounter(stream.at(0), 8, 0), 1u);
    KZ_SnapBulkLiveStop(2);
    EXPECT_EQ(stream.join(), 0);
}

TEST_F(StreamingTest, StreamArgumentsAreChecked) {
    CEvent e0, e1;
    // Two 512-byte buffers, enough for 8 x 8 frames. The calls run on the test's own thread, which
    // works only because each is refused or answered by the injection; a stream that started would
    // block here.
    BYTE block[1024];
    EXPECT_EQ(KZ_SnapBulkLiveStart(2, 8, 8, 8, nullptr, 0, e0, e1, nullptr), KZUSB_FAILURE);
    EXPECT_EQ(KZ_SnapBulkLiveStart(2, 8, 8, 8, block, 0, nullptr, e1, nullptr), KZUSB_FAILURE);
    EXPECT_EQ(KZ_SnapBulkLiveStart(2, 8, 8, 8, block, 0, e0, nullptr, nullptr), KZUSB_FAILURE);
    EXPECT_EQ(KZ_SnapBulkLiveStart(2, 0, 8, 8, block, 0, e0, e1, nullptr), KZUSB_FAILURE);
    ASSERT_EQ(KZSim_InjectResult(2, "KZ_SnapBulkLiveStart", KZUSB_TIME_OUT, 1), 0);
    EXPECT_EQ(KZ_SnapBulkLiveStart(2, 8, 8, 8, block, 0, e0, e1, nullptr), KZUSB_TIME_OUT) << "injected: no stream";
    EXPECT_EQ(device_state(2).streaming, 0);
}

}  // namespace
