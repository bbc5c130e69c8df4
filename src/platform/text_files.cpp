// Text streams on files and replacements, which are their byte sources and sinks.

#include "platform/text_files.h"

#include <utility>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/replace_file.h"

namespace trelmox::platform {
namespace {

// A reader on the open `file`; true.
bool ReadFrom(File file, std::unique_ptr<TextReader>* reader,
              std::optional<os::FileIdentity>* identity) {
  if (identity != nullptr) *identity = file.identity();
  *reader = std::make_unique<TextReader>(std::make_unique<File>(std::move(file)));
  return true;
}

// A writer on the open `file`; true. A console window is shown the text's
// characters; anything else takes its bytes.
bool WriteTo(File file, std::unique_ptr<TextWriter>* writer) {
  std::unique_ptr<ByteSink> sink;
  if (!ConsoleSinkFor(&file, &sink)) sink = std::make_unique<File>(std::move(file));
  *writer = std::make_unique<TextWriter>(std::move(sink));
  return true;
}

}  // namespace

bool OpenTextReader(const std::string& path, std::unique_ptr<TextReader>* reader,
                    std::optional<os::FileIdentity>* identity, Failure* failure) {
  File file;
  return File::OpenForReading(path, File::Accept::kAnyKind, &file, failure) &&
         ReadFrom(std::move(file), reader, identity);
}

bool OpenTextOnStandardInput(std::unique_ptr<TextReader>* reader,
                             std::optional<os::FileIdentity>* identity, Failure* failure) {
  File file;
  return File::OpenStandardInput(&file, failure) && ReadFrom(std::move(file), reader, identity);
}

bool OpenTextWriter(const std::string& path, const Destination& destination,
                    const std::optional<os::FileIdentity>& source,
                    std::unique_ptr<TextWriter>* writer, Failure* failure) {
  if (destination.isStandardOutput) {
    os::Handle handle = os::kNoHandle;
    return os::DuplicateStandard(os::Standard::kOutput, &handle, failure) &&
           WriteTo(File(handle), writer);
  }
  if (destination.KeepsWhatIsWritten()) {
    File file;
    return File::OpenForWriting(path, source, &file, failure) && WriteTo(std::move(file), writer);
  }
  auto replacement = std::make_unique<FileReplacement>();
  if (!replacement->Begin(path, source, failure)) return false;
  *writer = std::make_unique<TextWriter>(std::move(replacement));
  return true;
}

}  // namespace trelmox::platform
