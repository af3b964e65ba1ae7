// orvisql's parts on their own: how input lines become statements and
// commands, and how values and tables are laid out as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CellText.h"
#include "TerminalText.h"
#include "Usage.h"
#include "StatementReader.h"
#include "TablePrinter.h"

namespace {

using orvisql::TInputItem;
using orvisql::TStatementReader;

// TItem mirrors TInputItem with a defaulted ==, so EXPECT_EQ can compare whole lists. The
// operator<< below prints a failing item as, for example, "statement@1 [select 1]".
struct TItem {
  bool Command;
  std::string Text;
  int Line;
  bool operator==(const TItem&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TItem& item) {
  return os << (item.Command ? "command" : "statement") << "@" << item.Line << " [" << item.Text << "]";
}

// S and C build the expected statement and command items; the line is the input line where the
// item begins.
TItem S(const std::string& text, int line) { return {false, text, line}; }
TItem C(const std::string& text, int line) { return {true, text, line}; }

std::vector<TItem> Read(const std::vector<std::string>& lines) {
  TStatementReader reader;
  std::vector<TItem> items;
  auto take = [&](const std::vector<TInputItem>& got) {
    for (const TInputItem& i : got) items.push_back({i.Kind == TInputItem::Command, i.Text, i.Line});
  };
  for (const std::string& line : lines) take(reader.AddLine(line));
  take(reader.Finish());
  return items;
}

TEST(OrvisqlStatementReader, SplitsLinesIntoStatementsAndCommands) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<TItem> items;
  };
  // Comments are dropped but leave blanks behind, as in "select 1  \nas a". A ';' ends a statement
  // only outside quotes, comments and begin...end bodies, and "go" on a line by itself sends the
  // collected text whole. A trailing carriage return is removed from each line.
  const Case cases[] = {
      {"one per line", {"select 1;", "select 2;"}, {S("select 1", 1), S("select 2", 2)}},
      {"split at each ';' of a closing line", {"select 1; select 2;"}, {S("select 1", 1), S("select 2", 1)}},
      {"over lines", {"select", "  1 as a;"}, {S("select\n  1 as a", 1)}},
      {"';' inside a line does not close", {"select 1; select", "2;"}, {S("select 1", 1), S("select\n2", 1)}},
      {"';' in quotes at a line end", {"select 'a;", "b;';"}, {S("select 'a;\nb;'", 1)}},
      {"doubled quote", {"select 'it''s;';"}, {S("select 'it''s;'", 1)}},
      {"quoted name", {"select 1 as \"x;", "y\";"}, {S("select 1 as \"x;\ny\"", 1)}},
      {"comment after the ';'", {"select 1; -- done"}, {S("select 1", 1)}},
      {"';' in a line comment", {"select 1 -- not yet;", "as a;"}, {S("select 1  \nas a", 1)}},
      {"';' in a block comment", {"select /* a;", "b; */ 2;"}, {S("select   2", 1)}},
      {"go sends the text whole", {"begin a; b; end", "GO"}, {S("begin a; b; end", 1)}},
      {"go with blanks", {"select 1", "  go  "}, {S("select 1", 1)}},
      {"go alone sends nothing", {"go"}, {}},
      {"go in quotes is text", {"select '", "go", "';"}, {S("select '\ngo\n'", 1)}},
      {"a word starting with go is text", {"select 1", "goto;"}, {S("select 1\ngoto", 1)}},
      {"a command inside a statement", {"select", "\\next 2", "1;"}, {C("\\next 2", 2), S("select\n1", 1)}},
      {"a backslash in quotes is no command", {"select '", "\\x';"}, {S("select '\n\\x'", 1)}},
      {"a backslash in a block comment is no command", {"/*", "\\x */ select 1;"}, {S("select 1", 1)}},
      {"a command trimmed", {"  \\help  "}, {C("\\help", 1)}},
      {"the rest at the end of the input", {"select 1"}, {S("select 1", 1)}},
      {"comments only send nothing", {"-- nothing;", "/* x */;"}, {}},
      {"empty statements", {"select 1;;", ";"}, {S("select 1", 1)}},
      {"blank lines before", {"", "  ", "select 1;"}, {S("select 1", 3)}},
      {"CRLF line ends", {"select 1;\r", "select\r", "go\r"}, {S("select 1", 1), S("select", 2)}},
      {"';' at line ends inside a trigger body",
       {"create trigger t after insert on a begin", "  insert into b values(1);", "  delete from c;", "end;"},
       {S("create trigger t after insert on a begin\n  insert into b values(1);\n  delete from c;\nend", 1)}},
      {"case ... end closes no block of its own",
       {"select case when 1 then 'a;' end as x,", "  case 2 when 2 then 3 end;", "select 4;"},
       {S("select case when 1 then 'a;' end as x,\n  case 2 when 2 then 3 end", 1), S("select 4", 3)}},
      {"begin as the first word starts a transaction", {"begin;", "BEGIN transaction;"},
       {S("begin", 1), S("BEGIN transaction", 2)}},
      {"words holding begin or end are names", {"select 1 as beginning, 2 as ended;"},
       {S("select 1 as beginning, 2 as ended", 1)}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE puts the case's description into any failure message from the comparison.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.lines), c.items);
  }
}

// An open quote holds the text back, so AddLine returns nothing and Pending is true. Discard drops
// that text, so the next line is read from a clean start.
TEST(OrvisqlStatementReader, DiscardForgetsAnUnfinishedQuote) {
  TStatementReader reader;
  EXPECT_FALSE(reader.Pending());
  EXPECT_TRUE(reader.AddLine("select 'open").empty());
  EXPECT_TRUE(reader.Pending());
  reader.Discard();
  EXPECT_FALSE(reader.Pending());
  std::vector<TInputItem> items = reader.AddLine("select 2;");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Text, "select 2");
  EXPECT_FALSE(reader.Pending());
}

// With a limit of 40, a text of 40 characters is shown whole, while 41 characters are cut to 40
// followed by "...". Tabs, line ends and other control bytes are shown as escapes.
TEST(OrvisqlCellText, ShowsTextAndBytes) {
  using orvisql::DisplayBytes;
  using orvisql::DisplayText;
  const std::string forty(40, 'x');
  const struct {
    std::string in, out;
  } texts[] = {
      {"plain", "plain"},
      {forty, forty},
      {forty + "y", forty + "..."},
      {"a\tb\nc\r", "a\\tb\\nc\\r"},
      {"\x01\x7f", "\\x01\\x7f"},
      {"caf\xe9", "caf\xc3\xa9"},         // Latin letters as UTF-8
      {"\x80 \x85", "\xe2\x82\xac \xe2\x80\xa6"},  // the code page's own 0x80..0x9F
      {"\x81", "\\x81"},                  // a hole in the code page
  };
  for (const auto& t : texts) EXPECT_EQ(DisplayText(t.in, 40), t.out) << t.in;
  // A cut counts characters, not bytes, of the text shown.
  EXPECT_EQ(DisplayText(std::string(45, '\xe9'), 3), "\xc3\xa9\xc3\xa9\xc3\xa9...");
  // DisplayWidth counts characters rather than bytes: this 9-byte UTF-8 text is 6 characters wide.
  EXPECT_EQ(orvisql::DisplayWidth("caf\xc3\xa9 \xe2\x82\xac"), 6u);

  // Bytes are shown as "0x" and two hex digits each. Past the limit of 16 bytes, only the first 16
  // are shown, followed by "..." and the total, here 17.
  EXPECT_EQ(DisplayBytes("", 16), "0x");
  EXPECT_EQ(DisplayBytes(std::string("\x00\xff\x10", 3), 16), "0x00ff10");
  EXPECT_EQ(DisplayBytes(std::string(17, '\xab'), 16), "0xabababababababababababababababab... (17 bytes)");
}

// InputText turns terminal UTF-8 into the code page. Bytes that do not form valid UTF-8 pass
// through unchanged, while valid characters that the code page lacks raise EUsage.
TEST(OrvisqlTerminalText, InputTextInTheCodePage) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain ascii", "plain ascii"},
      {"caf\xc3\xa9", "caf\xe9"},                   // two-byte UTF-8
      {"\xe2\x82\xac \xe2\x80\x94 \xc5\xb8", "\x80 \x97 \x9f"},  // the code page's 0x80..0x9F
      {"caf\xe9", "caf\xe9"},                        // no UTF-8: taken as it is
      {"\xc3", "\xc3"},                              // a sequence cut short
      {"\xc0\xaf \xed\xa0\x80", "\xc0\xaf \xed\xa0\x80"},  // overlong form, surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(orvisql::InputText(c.in), c.out) << c.in;
  // Each of these is valid UTF-8 for a character outside the code page, so each must raise rather
  // than pass through.
  for (const char* outside : {"\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\xc2\x81"}) {
    try {
      orvisql::InputText(std::string("a") + outside);
      ADD_FAILURE() << "no error for " << outside;
    } catch (const orvisql::EUsage& e) {
      EXPECT_NE(std::string(e.what()).find("has no place in the database's code page"), std::string::npos);
    }
  }
}

TEST(OrvisqlTablePrinter, AlignsByCharactersAndWidensLaterParts) {
  // The second column is flagged, and its values are right-aligned. Widths count characters, so
  // the four-character first value fits a column of 4 and gives a rule of 5 and 4 dashes.
  orvisql::TTablePrinter table({{"name", false}, {"n", true}});
  table.AddRow({"caf\xc3\xa9", "1"});
  table.AddRow({"ab", "100"});
  EXPECT_EQ(table.Take(true),
            "name | n\n"
            "-----+----\n"
            "caf\xc3\xa9 |   1\n"
            "ab   | 100\n");
  EXPECT_EQ(table.PendingRows(), 0u);
  // Take(false) leaves out the header and rule. A wider value widens the first column from then on
  // (to 11 here), while the second keeps its width of 3.
  table.AddRow({"longer name", "7"});
  EXPECT_EQ(table.Take(false), "longer name |   7\n");
}

}  // namespace
