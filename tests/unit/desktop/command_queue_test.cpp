#include "core/desktop/command_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace orvela::testing {
namespace {

using desktop::CommandQueue;
using desktop::TrayCommand;

TEST(CommandQueueTest, TakesEverythingInOrderAndThenNothing) {
    CommandQueue queue;
    EXPECT_TRUE(queue.take_all().empty());
    const std::vector<TrayCommand> put{TrayCommand::HideWindow, TrayCommand::ToggleAutoSync,
                                       TrayCommand::ShowWindow, TrayCommand::ToggleAutoSync,
                                       TrayCommand::Quit};
    for (TrayCommand command : put)
        queue.put(command);
    EXPECT_EQ(queue.take_all(), put);
    EXPECT_TRUE(queue.take_all().empty());
    queue.put(TrayCommand::ShowWindow);
    EXPECT_EQ(queue.take_all(), std::vector{TrayCommand::ShowWindow});
}

// Several producers put while the consumer keeps taking: nothing is lost or doubled, and each
// producer's items come out in the order it put them.
TEST(CommandQueueTest, ManyProducersOneConsumer) {
    constexpr int PRODUCERS = 4;
    constexpr int PER_PRODUCER = 20000;
    desktop::TakeAllQueue<std::pair<int, int>> queue;  // (producer, sequence number)
    std::atomic<int> finished{0};
    std::vector<std::jthread> producers;
    for (int p = 0; p < PRODUCERS; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < PER_PRODUCER; ++i)
                queue.put({p, i});
            ++finished;
        });
    }
    std::vector<int> next(PRODUCERS, 0);
    int taken = 0;
    // Bounded: once every producer has finished, one more take gets the rest.
    for (bool last = false; !last;) {
        last = finished.load() == PRODUCERS;
        const auto batch = queue.take_all();
        for (const auto& [producer, number] : batch) {
            ASSERT_EQ(number, next[producer]) << "producer " << producer;
            ++next[producer];
            ++taken;
        }
    }
    EXPECT_EQ(taken, PRODUCERS * PER_PRODUCER);
    EXPECT_EQ(next, std::vector<int>(PRODUCERS, PER_PRODUCER));
    EXPECT_TRUE(queue.take_all().empty());
}

}  // namespace
}  // namespace orvela::testing
