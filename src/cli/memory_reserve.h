#pragma once
// Room set aside for the moment memory runs out. The runtime throws
// std::bad_alloc in memory it sets aside at start; when the process starts
// with too little to set that aside, the throw itself finds no memory and
// the process aborts instead of failing. While a MemoryReserve lives, an
// allocation that fails gives the reserve back to the heap first and then
// throws std::bad_alloc, so that the throw, and the line that says so, find
// the room they need.

namespace trelmox {

class MemoryReserve {
 public:
  // Takes the room and makes failed allocations give it back; Taken() says
  // whether there was room to take.
  MemoryReserve();
  // Frees what is left of the room and gives failed allocations back to the
  // handler that was there before.
  ~MemoryReserve();
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;

  bool Taken() const { return taken_; }

 private:
  bool taken_ = false;
};

}  // namespace trelmox
