#pragma once
// Text streams opened on files: the ways a conversion reads or writes its
// text side. Each gives the stream, or false with `*failure` when the
// file cannot be opened.

#include <memory>
#include <string>

#include "platform/failure.h"
#include "platform/stream/text_stream.h"

namespace trelmox::platform {

// Reads `path` (shared with other readers, never with a writer).
bool OpenTextReader(const std::string& path, std::unique_ptr<TextReader>* reader,
                    Failure* failure);

// Reads standard input, as the shell opened it.
bool OpenTextOnStandardInput(std::unique_ptr<TextReader>* reader, Failure* failure);

// Writes a new content for the regular (or not yet existing) file `path`
// through the replace protocol (replace_file.h): Close puts it in place
// whole; a writer destroyed unclosed, or whose writes failed, leaves the old
// file as it was.
bool OpenTextReplacing(const std::string& path, std::unique_ptr<TextWriter>* writer,
                       Failure* failure);

// Writes `path` in place: created or emptied and held exclusively, as
// File::OpenForWriting; for devices, pipes and FIFOs.
bool OpenTextInPlace(const std::string& path, std::unique_ptr<TextWriter>* writer,
                     Failure* failure);

// Writes through standard output, as the shell opened it (appending after
// ">>").
bool OpenTextOnStandardOutput(std::unique_ptr<TextWriter>* writer, Failure* failure);

}  // namespace trelmox::platform
