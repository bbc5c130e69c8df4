// The standard streams on Windows. A console takes UTF-16 characters, so any
// name shows as it is; bytes written to it would be read in the console's
// OEM code page. A file or a pipe takes UTF-8, the encoding of path text.

#include "platform/console_win.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/codepage.h"

namespace trelmox::platform {
namespace {

HANDLE HandleOf(StandardStream stream) {
  return GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(StandardStream stream) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

bool WriteCharacters(StandardStream stream, WideStringView text, Failure* failure) {
  const HANDLE console = HandleOf(stream);
  // A console takes a limited amount at once: the text goes in pieces.
  constexpr std::size_t kPiece = 8 * 1024;
  while (!text.empty()) {
    const auto size = static_cast<DWORD>(std::min(text.size(), kPiece));
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), size, &written, nullptr) || written == 0) {
      *failure = {static_cast<long>(GetLastError()), nullptr};
      return false;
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
  const DWORD error = GetLastError();
  *failure = {static_cast<long>(error), error == ERROR_SUCCESS ? "cannot be written" : nullptr};
  return false;
}

// The characters of `text`, line by line: path text as such, any other line
// (a name quoted from a file in the ANSI code page) in that code page.
WideString Characters(std::string_view text) {
  WideString characters;
  WideString line;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    if (!PathToWide(text.substr(0, end), &line) && !AnsiToWide(text.substr(0, end), &line)) {
      line.assign(end, L'?');
    }
    characters += line;
    text.remove_prefix(end);
  }
  return characters;
}

}  // namespace

ConsoleCalls& ConsoleSystemCalls() {
  static ConsoleCalls calls = {IsConsole, WriteCharacters, WriteBytes};
  return calls;
}

bool WriteToStandardStream(StandardStream stream, std::string_view text, Failure* failure) {
  const ConsoleCalls& calls = ConsoleSystemCalls();
  const WideString characters = Characters(text);
  if (calls.isConsole(stream)) return calls.writeCharacters(stream, characters, failure);
  std::string utf8;
  WideToPath(characters, &utf8);
  return calls.writeBytes(stream, utf8, failure);
}

}  // namespace trelmox::platform
