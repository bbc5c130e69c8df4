// What the store's caller gets for a failure of the file layer.

#include "playlist/store_results.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace trelmox {
namespace {

using platform::Failure;
using platform::Refusal;

// Every refusal reaches the caller as a code of its own, never the catch-all
// kRefused nor a system number, with or without the system's nearest number
// beside it, and that code reads back in the refusal's words. The numbers
// are pinned: other programs may hold them.
TEST(StoreResults, EveryRefusalKeepsItsCodeAndReadsInItsWords) {
  const struct {
    Refusal refusal;
    std::uint32_t code;
  } kCodes[] = {
      {Refusal::kInUse, 0xA07E0001u},
      {Refusal::kNotRegularFile, 0xA07E0002u},
      {Refusal::kFolder, 0xA07E0003u},
      {Refusal::kNoSystemName, 0xA07E0004u},
      {Refusal::kDanglingLink, 0xA07E0005u},
      {Refusal::kReadOnly, 0xA07E0006u},
      {Refusal::kSameAsSource, 0xA07E0007u},
      {Refusal::kNotOpen, 0xA07E0008u},
      {Refusal::kClosed, 0xA07E0009u},
      {Refusal::kNotBeingReplaced, 0xA07E000Au},
      {Refusal::kTooManyNewFiles, 0xA07E000Bu},
      {Refusal::kNoFreeTemporaryName, 0xA07E000Cu},
      {Refusal::kCannotBeWritten, 0xA07E000Du},
  };
  // With the codes all different, a row for each refusal.
  ASSERT_EQ(std::size(kCodes), static_cast<std::size_t>(platform::kLastRefusal));
  for (const auto& [refusal, expected] : kCodes) {
    SCOPED_TRACE(static_cast<int>(refusal));
    const HRESULT code = store_result::FromFailure(Failure{0, refusal});
    EXPECT_EQ(static_cast<std::uint32_t>(code), expected);
    EXPECT_EQ(store_result::FromFailure(Failure{13, refusal}), code);
    long system = 0;
    EXPECT_FALSE(store_result::SystemCode(code, &system));
    ASSERT_NE(platform::RefusalWords(refusal), nullptr);
    EXPECT_STREQ(store_result::Words(code), platform::RefusalWords(refusal));
  }
}

// Codes of ours that no refusal has read as nothing: the retired 0x0E, and
// numbers past the refusals' that would name one if cut to a byte.
TEST(StoreResults, CodesOfNoRefusalHaveNoWords) {
  const std::uint16_t kNumbers[] = {0x00, 0x0E, 0x101, 0x103, 0xFF0D};
  for (const std::uint16_t number : kNumbers) {
    EXPECT_EQ(store_result::Words(store_result::Own(number)), nullptr) << number;
  }
  EXPECT_EQ(platform::RefusalWords(Refusal::kNone), nullptr);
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
    EXPECT_EQ(store_result::FromFailure(Failure{held}),
              store_result::FromRefusal(Refusal::kInUse)) << held;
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
