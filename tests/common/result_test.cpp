/*
 * Checks that a Result holds either a value or the message given to fail, and that a default
 * Result<void> counts as ok.
 */
#include "common/result.hpp"

#include <gtest/gtest.h>

TEST(Result, CarriesValueOrMessage) {
    zt::Result<int> good = 42;
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 42);
    zt::Result<int> bad = zt::fail("Could not open that file: No such file or directory");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Could not open that file: No such file or directory");
    zt::Result<void> done;
    EXPECT_TRUE(done.ok());
}
