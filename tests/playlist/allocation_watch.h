#pragma once
// Watches operator new while in scope: the largest single request and the
// highest total of live bytes it reached; or makes one allocation fail. The
// test executable replaces the global operator new and delete to see them.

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

// While in scope, counts the allocations through operator new and makes the
// `failing`-th of them (1 for the first, 0 for none) fail as when memory
// runs out: the throwing forms throw std::bad_alloc, the nothrow forms give
// null. Later ones succeed again.
class AllocationFailure {
 public:
  explicit AllocationFailure(std::size_t failing);
  ~AllocationFailure();
  AllocationFailure(const AllocationFailure&) = delete;
  AllocationFailure& operator=(const AllocationFailure&) = delete;

  // The allocations asked for since it began, the failed one included.
  std::size_t count() const;
};

}  // namespace trelmox::testing
