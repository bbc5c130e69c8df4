/*
 * Turns failures into the words the user reads and sorts them into kinds. Describe prefers a
 * refusal's words and falls back to the system's, and KindOf asks the system's layer only about
 * failures that are not refusals. The words sit in a table indexed by each refusal's value, which
 * is checked when compiling.
 */
#include "platform/failure.h"

#include <cstddef>
#include <iterator>

#include "platform/os/files.h"

namespace trelmox::platform {
namespace {

struct RefusalRow {
  Refusal refusal;
  const char* words;
};

// Row n holds refusal n, so that its words are found by its value.
constexpr RefusalRow kRefusalRows[] = {
    {Refusal::kNone, nullptr},
    {Refusal::kInUse, "is in use by another program"},
    {Refusal::kNotRegularFile, "is not a regular file"},
    {Refusal::kFolder, "is a folder"},
    {Refusal::kNoSystemName, "the name has no form the system can use"},
    {Refusal::kDanglingLink, "is a link that leads to no file"},
    {Refusal::kReadOnly, "is read-only"},
    {Refusal::kSameAsSource, "is the same file as the source"},
    {Refusal::kNotOpen, "is not open"},
    {Refusal::kClosed, "is closed"},
    {Refusal::kNotBeingReplaced, "is not being replaced"},
    {Refusal::kTooManyNewFiles, "has too many new files being written at once"},
    {Refusal::kNoFreeTemporaryName, "has no free temporary name beside it"},
    {Refusal::kCannotBeWritten, "cannot be written"},
};

// True only when every row n holds refusal n and the table ends exactly at kLastRefusal; a refusal
// added without its row, or out of order, fails the static_assert.
constexpr bool EachRowAtItsValue() {
  for (std::size_t value = 0; value < std::size(kRefusalRows); ++value) {
    if (static_cast<std::size_t>(kRefusalRows[value].refusal) != value) return false;
  }
  return std::size(kRefusalRows) == static_cast<std::size_t>(kLastRefusal) + 1;
}
static_assert(EachRowAtItsValue(), "one row for each refusal, in the order of their values");

}  // namespace

const char* RefusalWords(Refusal refusal) {
  const auto value = static_cast<std::size_t>(refusal);
  // A value past the table gives null, as kNone's row does, so Describe falls back to the system's
  // words.
  return value < std::size(kRefusalRows) ? kRefusalRows[value].words : nullptr;
}

FailureKind KindOf(const Failure& failure) {
  // A refusal is always kOther here, even when it carries a system code beside it.
  return failure.refusal == Refusal::kNone ? os::SystemKind(failure.code) : FailureKind::kOther;
}

std::string Describe(const Failure& failure) {
  // Only a real refusal has words, so kNone falls through to the system's words for `code`.
  if (const char* words = RefusalWords(failure.refusal)) return words;
  return os::SystemWords(failure.code);
}

}  // namespace trelmox::platform
