#include "text/read_csv_rows.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "text/csv_reader.h"
#include "text/line_diagnosis.h"
#include "text/line_reader.h"
#include "text/shown_text.h"

namespace trelmox {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Skips a UTF-8 byte-order mark at the very start; the bytes of a start that
// proves to be no mark stay, the first line's.
bool SkipByteOrderMark(platform::TextReader& in) {
  if (!in.Fill(kUtf8Mark.size()).starts_with(kUtf8Mark)) return false;
  in.Skip(kUtf8Mark.size());
  return true;
}

bool AllWordsKnown(const RowRemarks& remarks) {
  return std::all_of(remarks.unknownWords.begin(), remarks.unknownWords.end(),
                     [](const std::string& word) { return word.empty(); });
}

class RowLoop {
 public:
  RowLoop(platform::TextReader& in, const RowVisitor& visit, RowsRead* read)
      : in_(in), visit_(visit), read_(read) {
    origin_.marked = SkipByteOrderMark(in_);
  }

  bool Run() {
    if (std::string why; StartsAsUtf16(in_, &why)) {
      Stop(why);
      return Finish();
    }
    if (!TakeFirstLines()) return false;
    while (read_->end == RowsEnd::kEndOfInput) {
      const LineRead line = Next();
      if (line.kind == LineKind::kEnd) break;
      if (!TakeLine(line)) return false;
    }
    return Finish();
  }

 private:
  // The next line; its number is origin_.line. After a byte 0x1A, the end.
  LineRead Next() {
    const LineRead line = ReadLineFrom(in_, &ends_);
    if (line.endMark && markLine_ == 0) markLine_ = origin_.line;
    return line;
  }

  // Skips blank lines and what other programs write before a header, and
  // takes the first line with content. False when the visitor refuses a row.
  bool TakeFirstLines() {
    for (;;) {
      const LineRead line = Next();
      if (line.kind == LineKind::kEnd) return true;
      std::string refusal;
      const bool skipped = line.IsBlank() || (line.kind == LineKind::kLine &&
                                              IsBeforeHeader(line.text, &refusal));
      if (!refusal.empty()) {
        Stop(refusal);
        return true;
      }
      if (!skipped) return TakeFirst(line);
      ++origin_.line;
    }
  }

  // The first line: our header, the first row, a line that stops the
  // reading, or another program's header.
  bool TakeFirst(const LineRead& line) {
    content_ = true;
    if (line.kind == LineKind::kTooLong) {
      Stop(WhyNoRow(line, why_));
      return true;
    }
    if (IsOurHeader(line.text)) {
      ++origin_.line;
      return true;
    }
    const bool parsed = ParseCsvText(line.text, &row_, &why_, &remarks_);
    if (parsed && AllWordsKnown(remarks_)) return TakeJoinedRows();
    if (std::string refusal; FirstLineStops(line.text, parsed ? nullptr : &why_, &refusal)) {
      Stop(refusal);
    } else {
      header_.Count(origin_.line, [&] {
        return " was taken as a header and skipped: " + QuotedText(line.raw, kShownNameLength);
      });
      ++origin_.line;
    }
    return true;
  }

  // A line after the first: skipped when blank, taken when a row, and
  // otherwise the stop. False when the visitor refuses a row.
  bool TakeLine(const LineRead& line) {
    if (line.IsBlank()) {
      ++origin_.line;
      return true;
    }
    if (line.kind == LineKind::kLine && ParseCsvText(line.text, &row_, &why_, &remarks_)) {
      return TakeJoinedRows();
    }
    Stop(WhyNoRow(line, why_));
    return true;
  }

  // Takes the row just parsed, then each piece joined to it by a lone CR
  // after its speed, as the next line.
  bool TakeJoinedRows() {
    for (;;) {
      if (!Take()) return false;
      const std::string_view rest = remarks_.tail;
      if (rest.empty()) return true;
      if (!ParseCsvText(rest, &row_, &why_, &remarks_)) {
        Stop(WhyNoRow({LineKind::kLine, rest, rest, false}, why_));
        return true;
      }
    }
  }

  // Hands the row just parsed to the visitor, and counts the words it
  // passed over.
  bool Take() {
    if (!visit_(row_, origin_)) {
      read_->end = RowsEnd::kRefused;
      return false;
    }
    ++read_->rows;
    for (std::size_t column = 0; column < words_.size(); ++column) {
      const std::string& word = remarks_.unknownWords[column];
      if (!word.empty()) words_[column].Count(origin_.line, [&] { return ": " + word; });
    }
    ++origin_.line;
    return true;
  }

  void Stop(const std::string& why) { StopAt(origin_.line, why); }

  void StopAt(std::size_t line, const std::string& why) {
    read_->end = RowsEnd::kStopped;
    read_->stop = OnLine(line, ": " + why);
  }

  bool Finish() {
    if (read_->end == RowsEnd::kEndOfInput && markLine_ != 0 && !NothingFollowsEndMark(in_) &&
        !in_.Failed()) {
      StopAt(markLine_, "a byte 0x1A ends the text there, and lines with content follow it");
    }
    if (in_.Failed()) {
      read_->end = RowsEnd::kReadError;
      return false;
    }
    if (read_->end == RowsEnd::kEndOfInput && !content_) read_->end = RowsEnd::kEmpty;
    if (read_->rows == 0 && read_->end == RowsEnd::kEndOfInput && header_.count > 0) {
      read_->end = RowsEnd::kNoEntry;
      read_->stop = header_.Said();
      header_.count = 0;
    }
    InsertInLineOrder(&read_->notes, std::move(header_));
    for (LineNote& words : words_) InsertInLineOrder(&read_->notes, std::move(words));
    return true;
  }

  platform::TextReader& in_;
  const RowVisitor& visit_;
  RowsRead* read_;
  LineEnds ends_ = LineEnds::kUndecided;
  RowOrigin origin_{1, false};
  bool content_ = false;    // a line with content was met
  std::size_t markLine_ = 0;  // the line a byte 0x1A ended the input in; 0 when none did
  CsvRow row_;
  RowRemarks remarks_;
  std::string why_;
  LineNote header_;                 // a first line taken as another program's header
  std::array<LineNote, 3> words_;   // words a column does not know: Size, Bounce, Style
};

}  // namespace

bool ReadCsvRows(platform::TextReader& in, const RowVisitor& visit, RowsRead* read) {
  *read = RowsRead{};
  RowLoop loop(in, visit, read);
  return loop.Run();
}

}  // namespace trelmox
