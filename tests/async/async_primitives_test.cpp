/*
 * Drives the coroutine lock, queue and latch, first on io_contexts that a test steps by hand and
 * then on pools of four threads. In the stepped tests poll() runs what is ready and returns, so a
 * check placed after it sees which coroutines are still suspended; run() is kept for when the rest
 * can finish. The coroutines record their progress in locals captured by reference, so those
 * locals must outlive the context's last run or the pool's join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <string>
#include <thread>
#include <vector>

#include "async/async_latch.hpp"
#include "async/async_queue.hpp"
#include "async/async_rw_lock.hpp"

namespace asio = boost::asio;
using namespace plugin::async;

namespace {

// Suspends the caller and queues its resumption on its own executor, so other ready coroutines get
// a turn while the caller still holds its guard.
asio::awaitable<void> yield() {
    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
}

// Completion handler for co_spawn: the pointer is null after a normal end. A thrown exception
// leaves through run() or poll() and fails the test; on a pool thread it ends the process.
auto rethrow = [](std::exception_ptr e) {
    if (e) std::rethrow_exception(e);
};

TEST(AsyncRwLock, ServesWritersInArrivalOrderAndExcludesThem) {
    asio::io_context io;
    AsyncRwLock lock;
    std::vector<int> order;
    int inside = 0;
    auto worker = [&](int id) -> asio::awaitable<void> {
        auto guard = co_await lock.lock();
        // Reads 0 before the increment; a second holder let in during the yields below would read
        // 1.
        EXPECT_EQ(inside++, 0);
        order.push_back(id);
        co_await yield();
        co_await yield();
        --inside;
    };
    // The id is a parameter, so it is copied into the coroutine's frame; the captures live in
    // `worker` itself, which therefore has to outlast run().
    for (int i = 0; i < 5; ++i) asio::co_spawn(io, worker(i), rethrow);
    io.run();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(AsyncRwLock, OutlivesTheIoContextsOfItsWaitersAndResumesEachOnItsOwn) {
    AsyncRwLock lock;
    AsyncLatch release;
    std::vector<std::string> events;
    auto brief = [&](std::string name) -> asio::awaitable<void> {
        auto guard = co_await lock.lock();
        events.push_back(name);
    };
    auto holding = [&](std::string name) -> asio::awaitable<void> {
        auto guard = co_await lock.lock();
        events.push_back(name);
        co_await release.wait();
    };
    {
        // This context is destroyed before the lock is used again, so the lock must not depend on
        // the executor of an earlier holder.
        asio::io_context first;
        asio::co_spawn(first, brief("first"), rethrow);
        first.run();
    }
    asio::io_context second;
    asio::io_context third;
    asio::co_spawn(second, holding("second"), rethrow);
    asio::co_spawn(third, brief("third"), rethrow);
    // Order matters: `second` takes the lock and parks on the latch, then `third` finds it held
    // and queues.
    second.poll();
    third.poll();
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second"}));
    release.open();
    second.restart();
    // Ends the holder, whose guard frees the lock on this context; "third" may only run once its
    // own context is polled.
    second.poll();
    EXPECT_EQ(events.size(), 2u)
        << "the next waiter resumes on its own context, not the releaser's";
    third.restart();
    third.run();
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(AsyncRwLock, ReadersShareAndAWaitingWriterBlocksLaterReaders) {
    asio::io_context io;
    AsyncRwLock lock;
    std::vector<std::string> events;
    int readers = 0;
    int max_readers = 0;
    auto reader = [&](std::string name) -> asio::awaitable<void> {
        auto guard = co_await lock.lock_shared();
        events.push_back(name);
        max_readers = std::max(max_readers, ++readers);
        co_await yield();
        co_await yield();
        --readers;
    };
    auto writer = [&](std::string name) -> asio::awaitable<void> {
        auto guard = co_await lock.lock();
        EXPECT_EQ(readers, 0);
        events.push_back(name);
        co_await yield();
    };
    // r1 and r2 share the lock. r3 arrives while they still read, but w1 is already waiting, so r3
    // queues behind it, and w2 behind r3. The peak is therefore 2 readers, not 3.
    asio::co_spawn(io, reader("r1"), rethrow);
    asio::co_spawn(io, reader("r2"), rethrow);
    asio::co_spawn(io, writer("w1"), rethrow);
    asio::co_spawn(io, reader("r3"), rethrow);
    asio::co_spawn(io, writer("w2"), rethrow);
    io.run();
    EXPECT_EQ(events, (std::vector<std::string>{"r1", "r2", "w1", "r3", "w2"}));
    EXPECT_EQ(max_readers, 2);
}

TEST(AsyncQueue, PopWaitsForPushAndKeepsOrder) {
    asio::io_context io;
    AsyncQueue<int> queue(io.get_executor());
    std::vector<int> got;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            while (auto v = co_await queue.pop()) got.push_back(*v);
        },
        rethrow);
    // run() would block here, since the consumer is suspended on an empty queue.
    io.poll();
    EXPECT_TRUE(got.empty());
    queue.push(1);
    queue.push(2);
    io.poll();
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
    queue.push(3);
    // Closing refuses new items but keeps queued ones: 3 is still delivered, 4 is not, and then
    // pop() comes back empty and ends the consumer's loop.
    queue.close();
    EXPECT_FALSE(queue.push(4));
    io.run();
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
}

TEST(AsyncLatch, ReleasesEveryWaiterOnceOpened) {
    asio::io_context io;
    AsyncLatch latch;
    int passed = 0;
    auto waiter = [&]() -> asio::awaitable<void> {
        co_await latch.wait();
        ++passed;
    };
    asio::co_spawn(io, waiter(), rethrow);
    asio::co_spawn(io, waiter(), rethrow);
    io.poll();
    EXPECT_EQ(passed, 0);
    latch.open();
    io.poll();
    EXPECT_EQ(passed, 2);
    asio::co_spawn(io, waiter(), rethrow);
    // Both waiters have finished, so the context ran out of work and stopped; without restart()
    // poll() would return without running the third.
    io.restart();
    io.poll();
    EXPECT_EQ(passed, 3);
}

// A wait with a deadline ends at whichever comes first: true when the latch opens (at once when
// it is open already), false when the deadline passes; one that gave up leaves nothing for the
// opening to wake.
TEST(AsyncLatch, AWaitWithADeadlineEndsAtTheOpeningOrAtTheDeadline) {
    using namespace std::chrono_literals;
    asio::io_context io;
    AsyncLatch latch;
    std::vector<bool> results;
    auto waiter = [&](std::chrono::steady_clock::duration patience) -> asio::awaitable<void> {
        results.push_back(co_await latch.wait_for(patience));
    };
    asio::co_spawn(io, waiter(1ms), rethrow);
    io.run();
    EXPECT_EQ(results, std::vector<bool>{false});

    asio::co_spawn(io, waiter(1h), rethrow);
    io.restart();
    io.poll();
    EXPECT_EQ(results.size(), 1u) << "gave up before the deadline";
    latch.open();
    io.restart();
    // Returns promptly only if the opening also ends the one-hour timer, as run() waits for
    // outstanding work.
    io.run();
    EXPECT_EQ(results, (std::vector<bool>{false, true}));

    // With no patience at all, an open latch still wins over the expired deadline.
    asio::co_spawn(io, waiter(0ms), rethrow);
    io.restart();
    io.poll();
    EXPECT_EQ(results, (std::vector<bool>{false, true, true}));
}

// The primitives under real threads: ThreadSanitizer runs these.
TEST(AsyncPrimitivesThreaded, LockExcludesAcrossThreads) {
    asio::thread_pool pool(4);
    AsyncRwLock mutex;  // taken exclusively only, as the host link and the shared tables do
    AsyncRwLock rw;
    long counter = 0;     // guarded by mutex
    long shared_sum = 0;  // written under rw exclusive, read under shared
    std::atomic<int> done{0};
    constexpr int tasks = 64;
    constexpr int rounds = 50;
    for (int t = 0; t < tasks; ++t) {
        asio::co_spawn(
            pool,
            [&, t]() -> asio::awaitable<void> {
                for (int i = 0; i < rounds; ++i) {
                    {
                        auto g = co_await mutex.lock();
                        // The yield between this read and the write below gives other tasks the
                        // chance to overwrite the count if exclusion failed. The task may resume
                        // on another pool thread while holding the guard.
                        long v = counter;
                        co_await yield();
                        counter = v + 1;
                    }
                    // Tasks 0, 4, 8 and so on write, 16 of the 64, which makes 16 * 50 = 800
                    // additions; the others read under the shared lock. The mutex guard is gone by
                    // now, so no task holds both locks.
                    if (t % 4 == 0) {
                        auto g = co_await rw.lock();
                        shared_sum += 1;
                    } else {
                        auto g = co_await rw.lock_shared();
                        EXPECT_GE(shared_sum, 0);
                    }
                }
                ++done;
            },
            rethrow);
    }
    // Waits for every task to end, after which the plain counters can be read without a lock.
    pool.join();
    EXPECT_EQ(done.load(), tasks);
    EXPECT_EQ(counter, tasks * rounds);
    EXPECT_EQ(shared_sum, (tasks / 4) * rounds);
}

TEST(AsyncPrimitivesThreaded, QueueDeliversEveryItemFromManyProducers) {
    asio::thread_pool pool(4);
    AsyncQueue<int> queue(pool.get_executor());
    AsyncLatch latch;
    constexpr int producers = 8;
    constexpr int per_producer = 500;
    // Neither total needs a lock: the single consumer alone changes them, and they are read after
    // the pool is joined.
    long sum = 0;
    int count = 0;
    asio::co_spawn(
        pool,
        [&]() -> asio::awaitable<void> {
            co_await latch.wait();
            while (auto v = co_await queue.pop()) {
                sum += *v;
                ++count;
            }
        },
        rethrow);
    latch.open();
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&] {
            for (int i = 1; i <= per_producer; ++i) queue.push(i);
        });
    }
    for (auto& t : threads) t.join();
    // Must follow the joins, or late pushes would be refused and the totals fall short. It must
    // also precede pool.join(), which would otherwise wait forever on the suspended consumer.
    queue.close();
    pool.join();
    EXPECT_EQ(count, producers * per_producer);
    // Each producer pushes 1 to 500, which adds up to 125250; eight of them give 1002000.
    EXPECT_EQ(sum, static_cast<long>(producers) * per_producer * (per_producer + 1) / 2);
}

}  // namespace
