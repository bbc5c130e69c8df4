#pragma once
// Watches operator new while in scope: the largest single request and the
// highest total of live bytes it reached. The test executable replaces the
// global operator new and delete to see them.

#include <cstddef>

namespace trelmox::testing {

class AllocationWatch {
 public:
  AllocationWatch();
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  // The largest single allocation since the watch began.
  std::size_t largest() const;
  // The most bytes allocated through operator new and not yet freed, at any
  // moment since the watch began, counted from the live bytes at its start.
  std::size_t peak() const;
};

}  // namespace trelmox::testing
