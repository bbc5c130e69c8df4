// What the store's caller gets for a failure of the file layer.

#include "playlist/store_results.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <vector>

namespace trelmox {
namespace {

using platform::Failure;
using platform::Refusal;

// Every refusal reaches the caller as a code of its own, never the catch-all
// kRefused nor a system number, and that code reads back in the refusal's
// words, with or without the system's nearest number beside it.
TEST(StoreResults, EveryRefusalHasACodeOfItsOwnThatReadsInItsWords) {
  std::set<HRESULT> seen;
  for (auto value = static_cast<unsigned>(Refusal::kInUse);
       value <= static_cast<unsigned>(platform::kLastRefusal); ++value) {
    const auto refusal = static_cast<Refusal>(value);
    SCOPED_TRACE(value);
    const HRESULT code = store_result::FromFailure(Failure{0, refusal});
    EXPECT_TRUE(FAILED(code));
    EXPECT_NE(code, store_result::kRefused);
    EXPECT_TRUE(seen.insert(code).second) << "two refusals share one code";
    long system = 0;
    EXPECT_FALSE(store_result::SystemCode(code, &system));
    ASSERT_NE(platform::RefusalWords(refusal), nullptr);
    ASSERT_NE(store_result::Words(code), nullptr);
    EXPECT_STREQ(store_result::Words(code), platform::RefusalWords(refusal));
    EXPECT_EQ(store_result::FromFailure(Failure{13, refusal}), code);
  }
}

// A system failure keeps its number, except the kinds the caller answers
// apart: a file held by another program and memory running out.
TEST(StoreResults, SystemFailuresKeepTheirNumberOrTheirKind) {
#ifdef _WIN32
  const long kMissing = 2;                    // ERROR_FILE_NOT_FOUND
  const std::vector<long> kHeld = {32, 33};     // ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION
  const std::vector<long> kNoMemory = {8, 14};  // ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY
#else
  // A lock of another process is refused as in use where it is met, never
  // left to its number.
  const long kMissing = ENOENT;
  const std::vector<long> kHeld;
  const std::vector<long> kNoMemory = {ENOMEM};
#endif
  long code = 0;
  ASSERT_TRUE(store_result::SystemCode(store_result::FromFailure(Failure{kMissing}), &code));
  EXPECT_EQ(code, kMissing);
  EXPECT_EQ(store_result::Words(store_result::FromFailure(Failure{kMissing})), nullptr);
  for (const long held : kHeld) {
    EXPECT_EQ(store_result::FromFailure(Failure{held}), store_result::kInUse) << held;
  }
  for (const long noMemory : kNoMemory) {
    EXPECT_EQ(store_result::FromFailure(Failure{noMemory}), E_OUTOFMEMORY) << noMemory;
  }
  // A failure that carries neither a refusal nor a number.
  EXPECT_EQ(store_result::FromFailure(Failure{}), store_result::kRefused);
  EXPECT_STREQ(store_result::Words(store_result::kRefused), "cannot be used");
}

}  // namespace
}  // namespace trelmox
