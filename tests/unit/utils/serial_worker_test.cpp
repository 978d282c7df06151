#include "core/utils/serial_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvela {
namespace {

TEST(SerialWorker, RunsTasksInOrderOnItsOwnThread) {
    SerialWorker worker;
    std::vector<int> order;  // touched only by the worker until wait() returns
    std::thread::id runner;
    for (int i = 0; i < 200; ++i) {
        worker.submit([&order, &runner, i] {
            runner = std::this_thread::get_id();
            order.push_back(i);
        });
    }
    worker.wait();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_NE(runner, std::this_thread::get_id());
    worker.wait();  // nothing queued: returns at once
}

// A worker that starts each task at once runs a lone task with nobody waiting for it (the
// window's password saves are single tasks that nothing may wait for).
TEST(SerialWorker, AWakeBatchOfOneRunsALoneTaskWithoutAWait) {
    SerialWorker worker(1);
    std::promise<std::thread::id> ran;
    std::future<std::thread::id> runner = ran.get_future();
    worker.submit([&ran] { ran.set_value(std::this_thread::get_id()); });
    ASSERT_EQ(runner.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_NE(runner.get(), std::this_thread::get_id());
}

TEST(SerialWorker, AFailureSkipsTheTasksAfterItAndIsRethrownOnce) {
    SerialWorker worker;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<int> ran;
    // The first task holds the worker until everything is queued, so the failing task is
    // certainly followed by queued ones.
    worker.submit([&ran, released] {
        released.wait();
        ran.push_back(1);
    });
    worker.submit([] { throw std::runtime_error("page 2 failed"); });
    worker.submit([&ran] { ran.push_back(3); });
    release.set_value();
    try {
        worker.wait();
        FAIL() << "the failure was not rethrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "page 2 failed");
    }
    EXPECT_EQ(ran, std::vector<int>{1});

    // Rethrown once: the worker serves new tasks afterwards.
    worker.submit([&ran] { ran.push_back(4); });
    worker.wait();
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
}

TEST(SerialWorker, WaitingForRoomKeepsOnlyAFewTasksInFlight) {
    SerialWorker worker;
    std::atomic<int> finished = 0;
    int most_in_flight = 0;
    for (int submitted = 0; submitted < 60; ++submitted) {
        worker.wait_for_room(3);
        // Queued and running tasks are fewer than 3 now; the finished count only grows.
        most_in_flight = std::max(most_in_flight, submitted - finished.load());
        worker.submit([&finished] {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++finished;
        });
    }
    worker.wait();
    EXPECT_EQ(finished.load(), 60);
    EXPECT_LT(most_in_flight, 3);
}

// The backlog counts the running task with the queued ones, and nothing once all have run.
TEST(SerialWorker, BacklogCountsRunningAndQueuedTasks) {
    SerialWorker worker(1);
    EXPECT_EQ(worker.backlog(), 0u);
    std::promise<void> started;
    std::promise<void> release;
    worker.submit([&started, released = release.get_future().share()] {
        started.set_value();
        released.wait();
    });
    started.get_future().wait();
    EXPECT_EQ(worker.backlog(), 1u);
    for (int i = 0; i < 3; ++i)
        worker.submit([] {});
    EXPECT_EQ(worker.backlog(), 4u);
    release.set_value();
    worker.wait();
    EXPECT_EQ(worker.backlog(), 0u);
}

TEST(SerialWorker, StopsWithTasksStillQueuedAfterTheRunningOneEnds) {
    std::atomic<int> ran = 0;
    std::atomic<bool> first_finished = false;
    std::promise<void> started;
    std::promise<void> release;
    const auto queued_token = std::make_shared<int>(0);
    std::thread releaser;
    {
        SerialWorker worker;
        worker.submit([&, released = release.get_future().share()] {
            started.set_value();
            released.wait();
            first_finished = true;
            ++ran;
        });
        for (int i = 0; i < 100; ++i)
            worker.submit([&ran, queued_token] { ++ran; });
        started.get_future().wait();
        // Released a little later, so the destructor below is most likely entered while the
        // first task still runs; it must wait for that task either way.
        releaser = std::thread([&release] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release.set_value();
        });
    }
    EXPECT_TRUE(first_finished.load());  // the destructor waited for the running task
    releaser.join();
    // The tasks it dropped are freed with it; none is left holding what it captured.
    EXPECT_EQ(queued_token.use_count(), 1);
    EXPECT_GE(ran.load(), 1);
}

}  // namespace
}  // namespace orvela
