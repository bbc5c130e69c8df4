#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "text/csv_fields.h"

namespace trelmox {
namespace {

// A field as read, copied out of the line and the scratch string.
struct Read {
  std::string content;
  std::string after;
  bool quoted;
  FieldEnd end;

  bool operator==(const Read&) const = default;
};

void PrintTo(const Read& read, std::ostream* out) {
  *out << "{\"" << read.content << "\", \"" << read.after << "\", " << read.quoted << ", "
       << static_cast<int>(read.end) << "}";
}

std::vector<Read> ReadAll(std::string_view line, char separator) {
  CsvFieldReader fields(line, separator);
  std::string scratch;
  std::vector<Read> reads;
  while (fields.More()) {
    const CsvField field = fields.Next(scratch);
    reads.push_back({std::string(field.content), std::string(field.after), field.quoted, field.end});
  }
  return reads;
}

constexpr FieldEnd kSep = FieldEnd::kSeparator;
constexpr FieldEnd kLine = FieldEnd::kLine;
constexpr FieldEnd kOpen = FieldEnd::kNoClosingQuote;

// Where each field ends and what it holds: quotes only at a field's first
// byte make it quoted, pairs inside stand for one, the text after a closing
// quote is kept apart, and a quote never closed takes the rest of the line.
TEST(CsvFieldReader, FieldsAndQuoting) {
  const struct {
    std::string line;
    char separator;
    std::vector<Read> fields;
  } cases[] = {
      {"", ',', {{"", "", false, kLine}}},
      {"a,,b ,", ',', {{"a", "", false, kSep}, {"", "", false, kSep}, {"b ", "", false, kSep}, {"", "", false, kLine}}},
      {R"("a,b",c)", ',', {{"a,b", "", true, kSep}, {"c", "", false, kLine}}},
      {R"("say ""hi""","""",x)", ',', {{R"(say "hi")", "", true, kSep}, {R"(")", "", true, kSep}, {"x", "", false, kLine}}},
      {R"("",x)", ',', {{"", "", true, kSep}, {"x", "", false, kLine}}},
      {R"("a"b "c",d)", ',', {{"a", R"(b "c")", true, kSep}, {"d", "", false, kLine}}},
      {R"("a" )", ',', {{"a", " ", true, kLine}}},
      {R"( "a,b",c)", ',', {{R"( "a)", "", false, kSep}, {R"(b")", "", false, kSep}, {"c", "", false, kLine}}},
      {R"(12" vinyl,x)", ',', {{R"(12" vinyl)", "", false, kSep}, {"x", "", false, kLine}}},
      {R"(x,"a""b,c)", ',', {{"x", "", false, kSep}, {R"(a""b,c)", "", true, kOpen}}},
      {R"(")", ',', {{"", "", true, kOpen}}},
      {R"("x;y";z,w;)", ';', {{"x;y", "", true, kSep}, {"z,w", "", false, kSep}, {"", "", false, kLine}}},
      {"a\tb\t\"c\td\"", '\t', {{"a", "", false, kSep}, {"b", "", false, kSep}, {"c\td", "", true, kLine}}},
      // Past the sixteen bytes searched at a time, and a comma in the last of them.
      {std::string(40, 'n') + "," + std::string(15, 'm') + ",", ',',
       {{std::string(40, 'n'), "", false, kSep}, {std::string(15, 'm'), "", false, kSep}, {"", "", false, kLine}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAll(c.line, c.separator), c.fields) << c.line;
  }
}

TEST(CsvFieldReader, RestIsTheLineAfterTheFieldAndItsSeparator) {
  std::string scratch;
  CsvFieldReader fields(R"("7",a,"b")");
  EXPECT_EQ(fields.Next(scratch).content, "7");
  EXPECT_EQ(fields.Rest(), R"(a,"b")");
  fields.Next(scratch);
  EXPECT_EQ(fields.Next(scratch).content, "b");
  EXPECT_EQ(fields.Rest(), "");
  EXPECT_FALSE(fields.More());
}

}  // namespace
}  // namespace trelmox
