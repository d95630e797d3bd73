// An event sink that records every call, for tests of the SDK's notifications
// and messages; callers can block until a given number of messages has arrived.
#pragma once

#include "kzlivetask.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace kztest {

// Threading: any thread may call the sink; the accessors return copies taken
// under the lock.
class RecordingSink final : public CKZEvent {
public:
    struct Notify {
        int code;
        int param;
        void* value;
    };
    struct Message {
        int cameraId;  // -1 for OnMessage
        std::string text;
        int result;
    };

    void OnNotify(int code, int param, void* value) override {
        std::lock_guard lock(m_mutex);
        m_notifies.push_back({code, param, value});
    }
    void OnMessage(CString text, int result) override { add({-1, text.GetString(), result}); }
    void OnCameraMessage(int cameraId, CString text, int result) override { add({cameraId, text.GetString(), result}); }

    std::vector<Notify> notifies() const {
        std::lock_guard lock(m_mutex);
        return m_notifies;
    }
    // The texts of the messages so far, in order.
    std::vector<std::string> texts() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> texts;
        for (const Message& m : m_messages) texts.push_back(m.text);
        return texts;
    }
    std::vector<Message> messages() const {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    // Codes of the notifications so far, in order.
    std::vector<int> codes() const {
        std::lock_guard lock(m_mutex);
        std::vector<int> codes;
        for (const Notify& n : m_notifies) {
            codes.push_back(n.code);
        }
        return codes;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_notifies.clear();
        m_messages.clear();
    }

    // True once at least `count` messages of either kind have arrived; false
    // when the deadline passes first.
    bool wait_for_messages(std::size_t count, std::chrono::milliseconds deadline) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, deadline, [&] { return m_messages.size() >= count; });
    }

private:
    void add(Message m) {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(std::move(m));
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;         // guards m_notifies and m_messages
    std::condition_variable m_changed;  // a message arrived
    std::vector<Notify> m_notifies;
    std::vector<Message> m_messages;
};

}  // namespace kztest
