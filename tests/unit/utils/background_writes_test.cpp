#include "core/utils/background_writes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvela {
namespace {

// The caller goes on while the writes run, in order, on another thread; a write that throws
// does not stop the ones after it; wait() returns when all are done.
TEST(BackgroundWrites, RunBesideTheCallerInOrderUntilWaitedFor) {
    BackgroundWrites writes;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::vector<int> order;  // touched by the writes only until wait() returns
    std::thread::id writer;
    writes.add([&, opened] {
        opened.wait();  // holds the writes until the caller has gone on
        writer = std::this_thread::get_id();
        order.push_back(1);
    });
    writes.add([] { throw std::runtime_error("disk full"); });
    writes.add([&] { order.push_back(3); });
    gate.set_value();  // reached only because add() did not wait for the first write
    writes.wait();
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    EXPECT_NE(writer, std::this_thread::get_id());
    writes.wait();  // nothing left: returns at once
}

TEST(BackgroundWrites, AreFinishedWhenTheyGo) {
    bool written = false;
    {
        BackgroundWrites writes;
        writes.add([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            written = true;
        });
    }
    EXPECT_TRUE(written);
}

}  // namespace
}  // namespace orvela
