#include "core/cancellation.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace kestrova;
using namespace std::chrono_literals;

TEST(CancellationToken, WaitEndsWhenAnotherThreadCancels)
{
    CancellationToken token;
    EXPECT_FALSE(token.cancelled());
    EXPECT_FALSE(isCancelled(&token));
    EXPECT_FALSE(isCancelled(nullptr));
    // Not cancelled: the wait runs its whole length.
    EXPECT_FALSE(token.waitFor(20ms));

    std::thread canceller([&token] {
        std::this_thread::sleep_for(50ms);
        token.cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(token.waitFor(std::chrono::minutes(10)));
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(1));
    EXPECT_TRUE(token.cancelled());

    // Once cancelled, it stays so, and later waits end at once.
    token.cancel();
    EXPECT_TRUE(token.waitFor(std::chrono::minutes(10)));
}
