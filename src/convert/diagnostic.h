#pragma once
// What a conversion tells its user on standard error, one line each,
// "trelmox: <path>: <reason>": the notes, in the order they were made (what
// an import did with lines it did not take as written), then at most one
// failure. A failed conversion says why (but for an export whose reader
// closed its pipe); a successful one speaks only to note.

#include <string>
#include <string_view>
#include <vector>

#include "text/shown_text.h"

namespace trelmox {

class Diagnostic {
 public:
  // Records why the conversion failed or what it warns of; false, for the
  // caller to return. The first report stands: the first cause of a failure
  // is the one the user can act on, and what fails after it only follows
  // from it.
  bool Report(std::string_view path, std::string_view reason) {
    if (!reported_) {
      path_ = path;
      reason_ = reason;
      reported_ = true;
    }
    return false;
  }

  // Adds a note, said before the failure or warning whatever their order.
  void Note(std::string_view path, std::string_view reason) {
    notes_.push_back(LineOf(path, reason));
  }

  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }

  // The failure or warning: "trelmox: <path>: <reason>\n", or nothing when
  // nothing was reported.
  std::string Line() const { return reported_ ? LineOf(path_, reason_) : std::string(); }

  // Every line: the notes, then Line().
  std::string Lines() const {
    std::string lines;
    for (const std::string& note : notes_) lines += note;
    return lines + Line();
  }

 private:
  // The path is shown as every input is (cut short, control characters
  // escaped), so the message stays one short line whatever it is; the reason
  // quotes input only in that form already.
  static std::string LineOf(std::string_view path, std::string_view reason) {
    return "trelmox: " + ShownText(path, kShownPathLength) + ": " + std::string(reason) + "\n";
  }

  std::vector<std::string> notes_;
  std::string path_;
  std::string reason_;
  bool reported_ = false;
};

}  // namespace trelmox
