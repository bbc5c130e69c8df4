#pragma once
// Text streams opened on files: the ways a conversion reads or writes its
// text side. Each gives the stream, or false with `*failure` when the
// file cannot be opened.

#include <memory>
#include <optional>
#include <string>

#include "platform/destination.h"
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

// Writes the text destination `path` as `destination`'s kind asks: through
// standard output when it is standard output's own file (appending after
// ">>"); in place when it keeps what is written, created or emptied and held
// exclusively as File::OpenForWriting; otherwise through the replace
// protocol (replace_file.h), which refuses a folder, and whose Close puts
// the text in place whole. Never the file `source` names.
bool OpenTextWriter(const std::string& path, const Destination& destination,
                    const std::optional<os::FileIdentity>& source,
                    std::unique_ptr<TextWriter>* writer, Failure* failure);

}  // namespace trelmox::platform
