#pragma once
// What a conversion tells its user on standard error: at most one line,
// "trelmox: <path>: <reason>". A failed conversion always says why; a
// successful one speaks only to warn (an import that stopped before the end
// of its input).

#include <string>
#include <string_view>

#include "text/shown_text.h"

namespace trelmox {

class Diagnostic {
 public:
  // Records why the conversion failed or what it warns of. The first report
  // stands: the first cause of a failure is the one the user can act on, and
  // what fails after it only follows from it.
  void Report(std::string_view path, std::string_view reason) {
    if (!reported_) {
      path_ = path;
      reason_ = reason;
      reported_ = true;
    }
  }

  bool Reported() const { return reported_; }
  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }

  // "trelmox: <path>: <reason>\n", or nothing when nothing was reported.
  // The path is shown as every input is (cut short, control characters
  // escaped), so the message stays one short line whatever it is; the reason
  // quotes input only in that form already.
  std::string Line() const {
    if (!reported_) return {};
    return "trelmox: " + ShownText(path_, kShownPathLength) + ": " + reason_ + "\n";
  }

 private:
  std::string path_;
  std::string reason_;
  bool reported_ = false;
};

}  // namespace trelmox
