// The exact speed reader takes its fast path only when each double operation
// rounds once, which on i686 needs SSE2 arithmetic (the toolchain file's
// -msse2 -mfpmath=sse); x87 registers round twice.

#include <gtest/gtest.h>

#include <cfloat>

namespace {

static_assert(FLT_EVAL_METHOD == 0, "double operations must round once (SSE2 on i686)");

TEST(FloatArithmetic, DoubleOperationsRoundOnce) {
  // 1 + 2^-53 + 2^-64 lies just above the halfway point between 1 and the
  // next double, so it rounds up. Rounded first to x87's 64-bit significand
  // it lands exactly on the halfway point, which then rounds to even: to 1.
  volatile double one = 1.0;
  volatile double tail = 0x1.002p-53;  // 2^-53 + 2^-64
  const double sum = one + tail;
  EXPECT_EQ(sum, 1.0 + 0x1p-52);
}

}  // namespace
