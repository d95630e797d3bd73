// Test helper: one blocking call run on a thread of its own against the simulated bus.
#pragma once

#include "usblink_sim.h"

#include <functional>
#include <thread>

namespace kztest {

// Runs `call` on its own thread; join() gives its result. Should a test fail
// while the call still blocks in the transport, the destructor releases
// everything on the bus before it joins, so a failing test never hangs.
class Background {
public:
    explicit Background(std::function<int()> call) : m_thread([this, call] { m_result = call(); }) {}
    ~Background() {
        if (m_thread.joinable()) {
            KZSim_ResetBus();
            m_thread.join();
        }
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    int join() {
        m_thread.join();
        return m_result;
    }

private:
    int m_result = -1;
    std::thread m_thread;
};

}  // namespace kztest
