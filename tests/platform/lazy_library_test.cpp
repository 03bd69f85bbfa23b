// A library opened at its first use: a function of it defined through the
// loader calls the library's own, and one whose library or name cannot be
// had returns its fallback and says why once, however often it is called.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/platform/linux/LazyLibrary.h"
#include "support/LogRecorder.h"

extern "C" {
// Declared as a library's header would declare them.
double lazy_test_cos(double x);
int lazy_test_absent(int x);
int lazy_test_unknown(int x);
}

namespace {

engine::platform::LazyLibrary g_math("libm.so.6");
engine::platform::LazyLibrary g_absent("libno-such-library-here.so.0");

}  // namespace

// Under names of their own, so that the test does not stand in for the
// real functions of the program it runs in.
double lazy_test_cos(double x) {
    static const auto address = reinterpret_cast<double (*)(double)>(g_math.symbol("cos"));
    return address != nullptr ? address(x) : -2.0;
}
ENGINE_LAZY_FUNCTION(g_absent, -1, int, lazy_test_absent, (int x), (x))
ENGINE_LAZY_FUNCTION(g_math, -1, int, lazy_test_unknown, (int x), (x))

namespace {

TEST(LazyLibrary, OpensAtTheFirstCallAndFallsBackWhenItCannot) {
    testing_support::LogRecorder log;
    EXPECT_FALSE(g_absent.isOpen());
    EXPECT_DOUBLE_EQ(lazy_test_cos(0.0), 1.0);
    EXPECT_TRUE(g_math.isOpen());

    // A library that is not there: the fallback, every time, said once.
    EXPECT_EQ(lazy_test_absent(3), -1);
    EXPECT_EQ(lazy_test_absent(4), -1);
    EXPECT_FALSE(g_absent.isOpen());
    EXPECT_EQ(log.count("libno-such-library-here.so.0 cannot be loaded ("), 1) << log.lines().size();
    EXPECT_TRUE(log.contains("): what needs it does nothing"));

    // A function the library lacks: the same.
    EXPECT_EQ(lazy_test_unknown(3), -1);
    EXPECT_EQ(lazy_test_unknown(4), -1);
    EXPECT_EQ(log.count("libm.so.6 has no lazy_test_unknown: what needs it does nothing"), 1);
}

}  // namespace
