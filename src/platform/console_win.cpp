// The standard streams on Windows. A console takes UTF-16 characters, so any
// name shows as it is; bytes written to it would be read in the console's
// OEM code page. A file or a pipe takes the same characters as UTF-8, the
// encoding of path text.

#include "platform/console_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/codepage.h"
#include "platform/os/win_calls.h"

namespace trelmox::platform {
namespace {

os::Handle HandleOf(StandardStream stream) {
  return FromHandle(
      GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
}

bool IsConsole(os::Handle handle) {
  DWORD mode = 0;
  if (GetConsoleMode(AsHandle(handle), &mode)) return true;
  // A console opened for writing alone (CON as a destination) may not be
  // asked its mode; it takes an empty write of characters, which no file,
  // pipe or other device does.
  if (GetFileType(AsHandle(handle)) != FILE_TYPE_CHAR) return false;
  DWORD written = 0;
  return WriteConsoleW(AsHandle(handle), L"", 0, &written, nullptr) != 0;
}

bool WriteCharacters(os::Handle console, WideStringView text, Failure* failure) {
  // A console takes a limited amount at once: the text goes in pieces.
  constexpr std::size_t kPiece = 8 * 1024;
  while (!text.empty()) {
    const auto size = static_cast<DWORD>(std::min(text.size(), kPiece));
    DWORD written = 0;
    if (!WriteConsoleW(AsHandle(console), text.data(), size, &written, nullptr) ||
        written == 0) {
      return FailAs({static_cast<long>(GetLastError())}, failure);
    }
    text.remove_prefix(written);
  }
  return true;
}

bool WriteBytes(StandardStream stream, std::string_view bytes, Failure* failure) {
  std::FILE* const file = stream == StandardStream::kOutput ? stdout : stderr;
  SetLastError(ERROR_SUCCESS);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fflush(file) == 0 && written) return true;
  return FailAs(StreamFailure(static_cast<long>(GetLastError())), failure);
}

// The characters of `text`, line by line. The tool's words are path text
// throughout: a value quoted from a file was made UTF-8 when the message was
// built, whatever code page the file is in, and every byte of no character
// was escaped. A line that is not path text all the same shows as "?".
WideString Characters(std::string_view text) {
  WideString characters;
  WideString line;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    if (!PathToWide(text.substr(0, end), &line)) {
      line.assign(end, L'?');
      if (text[end - 1] == '\n') line.back() = L'\n';
    }
    characters += line;
    text.remove_prefix(end);
  }
  return characters;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// An export's text shown on a console: its encoding is told by the mark
// before the first line.
class ConsoleSink final : public ByteSink {
 public:
  explicit ConsoleSink(File file) : file_(std::move(file)) {}
  bool Write(const void* data, std::size_t size, Failure* failure) override {
    pending_.append(static_cast<const char*>(data), size);
    const std::size_t lineEnd = pending_.rfind('\n');
    return lineEnd == std::string::npos || Show(lineEnd + 1, failure);
  }
  bool Close(Failure* failure) override {
    const bool shown = Show(pending_.size(), failure);
    Failure closing;
    const bool closed = file_.Close(&closing);
    return shown && (closed || FailAs(closing, failure));
  }

 private:
  bool Show(std::size_t count, Failure* failure) {
    std::string_view text(pending_.data(), count);
    if (!decided_) {
      decided_ = true;
      utf8_ = text.starts_with(kUtf8Mark);
      if (utf8_) text.remove_prefix(kUtf8Mark.size());
    }
    WideString characters;
    if (!(utf8_ ? Utf8ToWide(text, &characters) : AnsiToWide(text, &characters))) {
      AnsiToWide(text, &characters);
    }
    pending_.erase(0, count);
    return characters.empty() ||
           ConsoleSystemCalls().writeCharacters(file_.handle(), characters, failure);
  }

  File file_;
  std::string pending_;
  bool decided_ = false;
  bool utf8_ = false;
};

}  // namespace

ConsoleCalls& ConsoleSystemCalls() {
  static ConsoleCalls calls = {IsConsole, WriteCharacters, WriteBytes};
  return calls;
}

bool WriteToStandardStream(StandardStream stream, std::string_view text, Failure* failure) {
  const ConsoleCalls& calls = ConsoleSystemCalls();
  const WideString characters = Characters(text);
  const os::Handle handle = HandleOf(stream);
  if (calls.isConsole(handle)) return calls.writeCharacters(handle, characters, failure);
  std::string utf8;
  WideToPath(characters, &utf8);
  return calls.writeBytes(stream, utf8, failure);
}

// Each write of standard output goes to the system unbuffered and says its
// own failure; closing the handle reports nothing a write did not.
bool CloseStandardOutput(Failure*) { return true; }

bool ConsoleSinkFor(File* file, std::unique_ptr<ByteSink>* sink) {
  if (!file->IsOpen() || !ConsoleSystemCalls().isConsole(file->handle())) return false;
  *sink = std::make_unique<ConsoleSink>(std::move(*file));
  return true;
}

}  // namespace trelmox::platform
