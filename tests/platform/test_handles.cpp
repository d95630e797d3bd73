// Handle checks: every call refuses what is no open handle of its kind, and reads nothing through it.
#include "kzplatform_sync.h"
#include "kzplatform_thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

DWORD return_seven(void* /*param*/) { return 7; }

using NamedHandles = std::vector<std::pair<const char*, HANDLE>>;

// One open handle of each kind, and the things that are none: null, a one-byte
// object (smaller than any handle's header, so a check that read through it
// would overrun under AddressSanitizer), and an event and a thread that have
// been closed (a check that read through them would read freed memory).
// Nothing that allocates a handle runs after the closes, so no new handle can
// take a closed one's address.
class HandleChecks : public testing::Test {
protected:
    void SetUp() override {
        m_thread = CreateThread(nullptr, 0, &return_seven, nullptr, CREATE_SUSPENDED, nullptr);
        ASSERT_NE(m_thread, nullptr);
        m_createdEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        ASSERT_NE(m_createdEvent, nullptr);

        m_closedEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        ASSERT_TRUE(CloseHandle(m_closedEvent));
        m_closedThread = CreateThread(nullptr, 0, &return_seven, nullptr, 0, nullptr);
        ASSERT_EQ(WaitForSingleObject(m_closedThread, INFINITE), WAIT_OBJECT_0);
        ASSERT_TRUE(CloseHandle(m_closedThread));
    }

    void TearDown() override {
        ResumeThread(m_thread);
        EXPECT_EQ(WaitForSingleObject(m_thread, INFINITE), WAIT_OBJECT_0);
        EXPECT_TRUE(CloseHandle(m_thread));
        EXPECT_TRUE(CloseHandle(m_createdEvent));
    }

    NamedHandles no_handles() const {
        return {{"null", nullptr},
                {"stray", m_stray.get()},
                {"closed event", m_closedEvent},
                {"closed thread", m_closedThread}};
    }
    NamedHandles no_events() const {
        NamedHandles h = no_handles();
        h.emplace_back("thread", m_thread);
        return h;
    }
    NamedHandles no_threads() const {
        NamedHandles h = no_handles();
        h.emplace_back("event", m_event.m_hObject);
        h.emplace_back("created event", m_createdEvent);
        return h;
    }

    CEvent m_event;
    HANDLE m_createdEvent = nullptr;
    HANDLE m_thread = nullptr;
    HANDLE m_closedEvent = nullptr;
    HANDLE m_closedThread = nullptr;
    std::unique_ptr<char> m_stray = std::make_unique<char>('\0');
};

TEST_F(HandleChecks, EventCallsRefuseWhatIsNoOpenEvent) {
    for (const auto& [name, h] : no_events()) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SetEvent(h));
        EXPECT_FALSE(PulseEvent(h));
        EXPECT_FALSE(ResetEvent(h));
    }
    EXPECT_EQ(WaitForSingleObject(m_thread, 0), WAIT_TIMEOUT) << "the thread did not end";
    EXPECT_TRUE(SetEvent(m_createdEvent));
    EXPECT_EQ(WaitForSingleObject(m_createdEvent, 0), WAIT_OBJECT_0);
}

TEST_F(HandleChecks, ThreadCallsRefuseWhatIsNoOpenThread) {
    for (const auto& [name, h] : no_threads()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SuspendThread(h), static_cast<DWORD>(-1));
        EXPECT_EQ(ResumeThread(h), static_cast<DWORD>(-1));
        EXPECT_EQ(WaitForThreadSuspended(h, 0), WAIT_FAILED);
        EXPECT_FALSE(SetThreadPriority(h, THREAD_PRIORITY_NORMAL));
        EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_ERROR_RETURN);
        DWORD code = 0;
        EXPECT_FALSE(GetExitCodeThread(h, &code));
    }
    EXPECT_EQ(SuspendThread(m_thread), 1u) << "created suspended";
    EXPECT_EQ(ResumeThread(m_thread), 2u);
}

TEST_F(HandleChecks, WaitsAndClosesRefuseWhatIsNoOpenHandle) {
    for (const auto& [name, h] : no_handles()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
        HANDLE pair[2] = {m_createdEvent, h};
        EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_FAILED);
        EXPECT_FALSE(KZ_WaitForWaiters(h, 0, 0));
        EXPECT_FALSE(CloseHandle(h)) << "closing twice, or closing what is no handle";
    }
    EXPECT_TRUE(KZ_WaitForWaiters(m_thread, 0, 0));
}

}  // namespace
