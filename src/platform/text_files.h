#pragma once
// Text streams opened on files: the ways a conversion reads or writes its
// text side. Each gives the stream, or false with `*failure` when the
// file cannot be opened.

#include <memory>
#include <optional>
#include <string>

#include "platform/failure.h"
#include "platform/os/files.h"
#include "platform/stream/text_stream.h"

namespace trelmox::platform {

// Reads `path` (shared with other readers, never with a writer);
// `*identity` (unless null) is the file's when it is a regular file
// (File::identity).
bool OpenTextReader(const std::string& path, std::unique_ptr<TextReader>* reader,
                    std::optional<os::FileIdentity>* identity, Failure* failure);

// Reads standard input, as the shell opened it; `*identity` as above.
bool OpenTextOnStandardInput(std::unique_ptr<TextReader>* reader,
                             std::optional<os::FileIdentity>* identity, Failure* failure);

// Writes a new content for the regular (or not yet existing) file `path`
// through the replace protocol (replace_file.h), never in place of the file
// `source` names: Close puts it in place whole.
bool OpenTextReplacing(const std::string& path, const std::optional<os::FileIdentity>& source,
                       std::unique_ptr<TextWriter>* writer, Failure* failure);

// Writes `path` in place: created or emptied and held exclusively, as
// File::OpenForWriting, which refuses the file `source` names; for devices,
// pipes and FIFOs.
bool OpenTextInPlace(const std::string& path, const std::optional<os::FileIdentity>& source,
                     std::unique_ptr<TextWriter>* writer, Failure* failure);

// Writes through standard output, as the shell opened it (appending after
// ">>").
bool OpenTextOnStandardOutput(std::unique_ptr<TextWriter>* writer, Failure* failure);

}  // namespace trelmox::platform
