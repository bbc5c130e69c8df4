#pragma once
// The test's end of a FIFO that the tool reads or writes, served from the
// test's own thread after the tool has started. A thread that opens the FIFO
// before the tool starts makes the start a fork with that thread blocked in
// open (which an emulator may never finish), and waits forever on a tool that
// failed before it opened the FIFO; these calls give up at a deadline instead.

#include <chrono>
#include <string>
#include <vector>

namespace trelmox::testing {

// Everything written into the FIFO at `path` until its writer closed it;
// false when no writer came and went within `limit`.
bool ReadFifoToItsEnd(const std::string& path, std::chrono::seconds limit, std::string* bytes);

// Writes each of `bursts` into the FIFO at `path` once a reader has it open,
// `pause` between them, then closes it; false when no reader came within
// `limit` or the reader went away before taking every byte.
bool WriteFifoInBursts(const std::string& path, const std::vector<std::string>& bursts,
                       std::chrono::milliseconds pause, std::chrono::seconds limit);

}  // namespace trelmox::testing
