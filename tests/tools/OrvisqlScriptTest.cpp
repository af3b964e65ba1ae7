// orvisql on scripts from standard input or a file: result tables, row
// counts, error lines and exit statuses, the cursor commands, transactions,
// long values, backups, and the mistakes a user makes on the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OrvisqlFixture.h"

namespace {

using orvtest::OrvisqlFixture;
using orvtest::ReadFile;
using orvtest::TRunResult;
using orvtest::WriteFile;
namespace fs = std::filesystem;

// The lines of a text that hold a piece.
std::vector<std::string> LinesWith(const std::string& text, const std::string& piece) {
  // Walks the text one line at a time, cutting at each '\n', and keeps every line that contains
  // the piece. An empty piece matches every line, so LinesWith(text, "") just splits the text into
  // its lines.
  std::vector<std::string> lines;
  size_t start = 0;
  // The loop stops once start reaches the end of the text, so a final '\n' adds no empty line. For
  // example, "a\n\nb\n" with an empty piece gives "a", "", "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line with no '\n' after it still counts: it runs to the end of the text.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.find(piece) != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

using OrvisqlScript = OrvisqlFixture;

// create gives "0 rows processed" and each insert gives "1 row processed". The listing left-aligns
// text and right-aligns numbers, and prints SQL NULL as "(null)". Text is cut after 40 characters,
// and "..." is added to make 43. Binary data shows at most 16 bytes as hex, followed by "... (N
// bytes)". The update matches ids 1 and 2, which prints "2 rows processed". An empty result still
// prints its header and "(0 rows)".
TEST_F(OrvisqlScript, PrintsAlignedTablesAndRowCounts) {
  TRunResult r = Sql(
      "create table item(id int primary key, name varchar(80), data long binary, price double);\n"
      "insert into item values(1, 'short', null, 2.5);\n"
      "insert into item values(2, 'a name far longer than forty characters, cut here', x'00ff7f', null);\n"
      "insert into item values(10, null, x'000102030405060708090a0b0c0d0e0f1011', 100);\n"
      "select id, name, data, price from item order by id;\n"
      "update item set price = 0 where id < 10;\n"
      "select id from item where id > 99;\n");
  // With no failed statement the run exits 0 and writes nothing to standard error.
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out,
            "0 rows processed\n"
            "1 row processed\n"
            "1 row processed\n"
            "1 row processed\n"
            "id | name                                        | data                                             | price\n"
            "---+---------------------------------------------+--------------------------------------------------+-------\n"
            " 1 | short                                       | (null)                                           |    2.5\n"
            " 2 | a name far longer than forty characters,... | 0x00ff7f                                         | (null)\n"
            "10 | (null)                                      | 0x000102030405060708090a0b0c0d0e0f... (18 bytes) |    100\n"
            "(3 rows)\n"
            "2 rows processed\n"
            "id\n"
            "--\n"
            "(0 rows)\n");
}

// The insert builds the rows 1 to 1234 with a recursive query, so the expected list is fixed and
// in order.
TEST_F(OrvisqlScript, ListsALongResultWholeUnderOneHeader) {
  // Long results are printed in parts; no row may be lost or repeated where
  // one part ends and the next begins.
  TRunResult r = Sql("create table n(id int);\n"
                     "insert into n select v from (with recursive c(v) as "
                     "(select 1 union all select v + 1 from c where v < 1234) select v from c);\n"
                     "select id from n order by id;\n");
  ASSERT_EQ(r.Status, 0) << r.Err;
  // The two statements before the select print their counts ahead of the single header. The
  // header's dashes are compared exactly.
  const std::string head = "0 rows processed\n1234 rows processed\nid\n---\n";
  ASSERT_EQ(r.Out.substr(0, head.size()), head);
  // Everything after the header, split into lines: the 1234 value lines plus the closing count
  // line.
  std::vector<std::string> lines = LinesWith(r.Out.substr(head.size()), "");
  ASSERT_EQ(lines.size(), 1235u);
  // std::stoi skips leading spaces, so right-aligned values still parse. Each line must hold its
  // own 1-based position. A row lost or repeated where two parts meet would shift every later
  // value and fail here.
  for (int i = 0; i < 1234; ++i) ASSERT_EQ(std::stoi(lines[i]), i + 1) << "[" << lines[i] << "]";
  // Only one count line ends the listing, even though it was printed in parts.
  EXPECT_EQ(lines.back(), "(1234 rows)");
}

TEST_F(OrvisqlScript, StatementsEndAtSemicolonOrGo) {
  // ';' at a line end closes (and splits a line into its statements); ';'
  // elsewhere, in quotes or comments does not; "go" sends the text whole;
  // the end of the input sends what is left, also without a line end.
  TRunResult r = Sql(
      "select 'x;y' as a\n"
      "go\n"
      "select 1 as b; select 2 as c;\n"
      "select -- not the end;\n"
      "  3 as d; -- the end\n"
      "create table u(a int); create table l(a int);\n"
      "create trigger tr after insert on u for each row begin insert into l values(new.a); "
      "insert into l values(new.a * 10); end\n"
      "  GO\n"
      "insert into u values(4);\n"
      "select a from l order by a;\n"
      "select 5 as e");
  // No statement fails, so both the status and standard error stay clean.
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  // The quoted ';' keeps "x;y" as one value, and the ';' after "--" does not end "select ... 3 as
  // d". The trigger line ends in "end", not ';', so its inner ';'s do not split it; the indented,
  // upper-case GO sends it whole. That gives three "0 rows processed" (two tables and the
  // trigger). The insert fires the trigger, which writes 4 and 40. The final select has no ';' or
  // newline and still runs at the end of the input.
  EXPECT_EQ(r.Out,
            "a\n---\nx;y\n(1 row)\n"
            "b\n-\n1\n(1 row)\n"
            "c\n-\n2\n(1 row)\n"
            "d\n-\n3\n(1 row)\n"
            "0 rows processed\n"
            "0 rows processed\n"
            "0 rows processed\n"
            "1 row processed\n"
            "a\n--\n 4\n40\n(2 rows)\n"
            "e\n-\n5\n(1 row)\n");
}

TEST_F(OrvisqlScript, ErrorsGoToStandardErrorAndTheScriptGoesOn) {
  TRunResult r = Sql(
      "create table t(id int primary key);\n"
      "insert into t values(1);\n"
      "select nosuch from t;\n"
      "insert into t values(1);\n"
      "insert into t values(2);\n"
      "select count(*) as n from t;\n");
  // Any failed statement makes the exit status 1, even though the script ran to its end.
  EXPECT_EQ(r.Status, 1);
  // Only stderr lines containing "error" are counted, so any other diagnostic text does not change
  // the count.
  std::vector<std::string> errors = LinesWith(r.Err, "error");
  ASSERT_EQ(errors.size(), 2u) << r.Err;
  // rfind(prefix, 0) == 0 checks that the line starts with the prefix. Errors name the input line
  // of the failing statement.
  EXPECT_EQ(errors[0].rfind("line 3: error: ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("Column not found"), std::string::npos) << errors[0];
  // The server's error number appears in the line: -143 for the unknown column, and -193 below for
  // the duplicate key.
  EXPECT_NE(errors[0].find("-143"), std::string::npos) << errors[0];
  EXPECT_EQ(errors[1].rfind("line 4: error: ", 0), 0u) << errors[1];
  EXPECT_NE(errors[1].find("-193"), std::string::npos) << errors[1];
  EXPECT_EQ(r.Out.find("error"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("n\n-\n2\n(1 row)\n"), std::string::npos) << r.Out;
}

TEST_F(OrvisqlScript, BailStopsAtTheFirstError) {
  TRunResult r = Sql(
      "create table t(id int primary key);\n"
      "insert into t values(1);\n"
      "insert into t values(1);\n"
      "insert into t values(2);\n"
      "select nosuch from t;\n",
      {"--bail"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(LinesWith(r.Err, "error").size(), 1u) << r.Err;
  EXPECT_NE(r.Err.find("line 3: error: "), std::string::npos) << r.Err;
  // Output stops after the create and the first insert. The failed insert prints no count.
  EXPECT_EQ(r.Out, "0 rows processed\n1 row processed\n");

  TRunResult check = Sql("select id from t;\n");
  EXPECT_EQ(check.Out, "id\n--\n 1\n(1 row)\n") << check.Err;
}

TEST_F(OrvisqlScript, RunsAScriptFileNamedOnTheCommandLine) {
  // PathOf places the script inside the test's own folder.
  const std::string good = PathOf("good.sql");
  WriteFile(good, "create table t(a varchar(5));\ninsert into t values('one');\nselect a from t;\n");
  // The script path is the last argument, and standard input is empty.
  TRunResult r = orvtest::RunChecked({orvtest::OrvisqlPath, "--database", Database, good}, "");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "0 rows processed\n1 row processed\na\n---\none\n(1 row)\n");

  // Standard input is not read when a script is named; errors name the
  // file and its line.
  const std::string bad = PathOf("bad.sql");
  WriteFile(bad, "select a\n  from t;\nselect nosuch\n  from t;\nselect count(*) as n from t;\n");
  // "drop table t" is fed on standard input. The check at the end shows it was ignored, because
  // the table still holds its row.
  r = orvtest::RunChecked({orvtest::OrvisqlPath, "--database", Database, bad}, "drop table t;\n");
  EXPECT_EQ(r.Status, 1);
  // With a named script, the error prefix is "path:line:" instead of "line N:".
  EXPECT_NE(r.Err.find(bad + ":3: error: "), std::string::npos) << r.Err;
  EXPECT_NE(r.Out.find("n\n-\n1\n"), std::string::npos) << r.Out;
  // A fresh run still finds table t with its single row, so the piped drop never ran.
  EXPECT_EQ(Sql("select count(*) as n from t;\n").Out, "n\n-\n1\n(1 row)\n");
}

TEST_F(OrvisqlScript, TextDatesAndDecimalsReadAndShownAsTyped) {
  // The terminal's UTF-8 is stored in the database's code page and shown
  // back; dates and times are ISO both ways; decimals keep their scale.
  TRunResult r = Sql(
      "create table v(id int primary key, name varchar(8), born date, at timestamp, price decimal(10,2));\n"
      "insert into v values(1, 'Caf\xc3\xa9', '2019-03-14', '2024-01-08 09:12:00', 2.5);\n"
      "select name, hex(name) as h, born, at, price from v;\n"
      "\\writable on\n"
      "select id, name, born, price from v;\n"
      "\\update born 2020-02-29\n"
      "\\update name 'No\xc3\xabl \xe2\x82\xac'\n"
      "\\update name 'Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e'\n"
      "\\update name '\xe4\xb8\xad'\n"
      "insert into v values(2, '\xe4\xb8\xad', null, null, null);\n"
      "select hex(name) as h, born from v;\n");
  // The three refused lines (8, 9 and 10) make the status 1.
  EXPECT_EQ(r.Status, 1);
  // hex(name) shows four bytes for the four characters of 'Café'. The accented letter took two
  // bytes in the input but takes one in the database. The decimal 2.5 prints as 2.50 because the
  // column has scale 2.
  EXPECT_NE(r.Out.find("Caf\xc3\xa9 | 436166E9 | 2019-03-14 | 2024-01-08 09:12:00 |  2.50\n"), std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("1 |  1 | Caf\xc3\xa9 | 2020-02-29 |  2.50\nrow 1 changed\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("4E6FEB6C2080 | 2020-02-29\n(1 row)\n"), std::string::npos) << r.Out;
  std::vector<std::string> errors = LinesWith(r.Err, "error");
  ASSERT_EQ(errors.size(), 3u) << r.Err;
  // 'Crème brûlée' is 12 characters for a varchar(8). The limit counts characters, not the bytes
  // of the input.
  EXPECT_NE(errors[0].find("line 8: error: column name takes 8 characters, not 12"), std::string::npos)
      << errors[0];
  // The refused character is echoed along with its Unicode code point.
  EXPECT_NE(errors[1].find("line 9: error: the character \xe4\xb8\xad (U+4E2D) has no place"), std::string::npos)
      << errors[1];
  EXPECT_NE(errors[2].find("line 10: error: the character"), std::string::npos) << errors[2];
}

TEST_F(OrvisqlScript, EchoShowsEachStatementAndCommandAsPrompted) {
  // The first statement spans two lines and ends with a comment. --echo reprints each input line
  // before its output.
  TRunResult r = Sql("select 1 as a,\n  2 as b; -- both\n\\messages off\n", {"--echo"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  // The first line is echoed after "orvisql> ", and a continuation line after "   ...> ", which is
  // padded to the same width. The trailing "-- both" comment is not echoed. Backslash commands are
  // echoed like statements.
  EXPECT_EQ(r.Out,
            "orvisql> select 1 as a,\n"
            "   ...>   2 as b;\n"
            "a | b\n--+--\n1 | 2\n(1 row)\n"
            "orvisql> \\messages off\n"
            "server messages are not shown\n");
}

using OrvisqlCursor = OrvisqlFixture;

TEST_F(OrvisqlCursor, MovesOverTheOpenCursor) {
  // Trace of the moves: the listing leaves the cursor on 5, \prior goes to 4, \first to 1, \next 2
  // shows 2 and 3, \last goes to 5. \next then finds the end, \goto 2 goes to 2, and \goto 9 fails
  // and stays on 2. \next goes to 3, and \prior 5 shows 2 and 1, then reports the start.
  TRunResult r = Sql(
      "create table r(id int primary key, name varchar(10));\n"
      "insert into r select n, 'row ' || n from (with recursive c(n) as "
      "(select 1 union all select n + 1 from c where n < 5) select n from c);\n"
      "select id, name from r order by id;\n"
      "\\prior\n"      // the listing left the cursor on the last row
      "\\first\n"
      "\\next 2\n"
      "\\last\n"
      "\\next\n"
      "\\goto 2\n"
      "\\goto 9\n"     // the cursor stays on row 2
      "\\next\n"
      "\\prior 5\n"
      "\\explain\n");
  // Moving past either end, or to a missing row, prints a note and not an error, so the run still
  // exits 0.
  EXPECT_EQ(r.Status, 0) << r.Err;
  const std::string plan = "plan: ";
  size_t at = r.Out.find(plan);
  ASSERT_NE(at, std::string::npos) << r.Out;
  // Something beyond a line end must follow "plan: ", so an empty plan fails.
  EXPECT_GT(r.Out.size(), at + plan.size() + 1) << "an empty plan";
  // Everything before the plan is compared exactly, including each move's own header with the "#"
  // position column.
  EXPECT_EQ(r.Out.substr(0, at),
            "0 rows processed\n"
            "5 rows processed\n"
            "id | name\n---+------\n 1 | row 1\n 2 | row 2\n 3 | row 3\n 4 | row 4\n 5 | row 5\n(5 rows)\n"
            "# | id | name\n--+----+------\n4 |  4 | row 4\n"
            "# | id | name\n--+----+------\n1 |  1 | row 1\n"
            "# | id | name\n--+----+------\n2 |  2 | row 2\n3 |  3 | row 3\n"
            "# | id | name\n--+----+------\n5 |  5 | row 5\n"
            "(end of the result)\n"
            "# | id | name\n--+----+------\n2 |  2 | row 2\n"
            "(no row 9)\n"
            "# | id | name\n--+----+------\n3 |  3 | row 3\n"
            "# | id | name\n--+----+------\n2 |  2 | row 2\n1 |  1 | row 1\n(start of the result)\n");
}

TEST_F(OrvisqlCursor, ChangesAndDeletesTheCurrentRowOfAWritableCursor) {
  TRunResult r = Sql(
      "create table p(id int primary key, name varchar(20), qty int);\n"
      "insert into p values(1, 'one', 1);\n"
      "insert into p values(2, 'two', 2);\n"
      "insert into p values(3, 'three', 3);\n"
      "select id, name, qty from p order by id;\n"
      "\\update name 'refused'\n"
      "\\writable on\n"
      "select id, name, qty from p order by id;\n"
      "\\goto 2\n"
      "\\update name 'two and a half'\n"
      "\\update qty lots\n"
      "\\update qty null\n"
      "\\update id 1\n"
      "\\goto 3\n"
      "\\delete\n");
  // Three refused commands give status 1, while the others still take effect.
  EXPECT_EQ(r.Status, 1);
  std::vector<std::string> errors = LinesWith(r.Err, "error");
  ASSERT_EQ(errors.size(), 3u) << r.Err;
  EXPECT_NE(errors[0].find("line 6: error: the cursor is read-only"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("line 11: error: 'lots' is no value for column qty"), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("line 13: error: "), std::string::npos) << errors[2];
  // The key change fails with the same duplicate-key number, -193, as a plain insert.
  EXPECT_NE(errors[2].find("-193"), std::string::npos) << errors[2];
  // After an update the row is shown again with its new value and the "row N changed" line.
  EXPECT_NE(r.Out.find("2 |  2 | two and a half |   2\nrow 2 changed\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("2 |  2 | two and a half | (null)\nrow 2 changed\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("row 3 deleted\n"), std::string::npos) << r.Out;

  // Another connection sees the changes: they were committed, and the
  // refused key change left the row as it was.
  TRunResult check = Sql("select id, name, qty from p order by id;\n");
  // Row 3 is gone and row 2 carries both updates. Row 1 and id 2 are untouched by the refused key
  // change.
  EXPECT_EQ(check.Out,
            "id | name           | qty\n"
            "---+----------------+-------\n"
            " 1 | one            |      1\n"
            " 2 | two and a half | (null)\n"
            "(2 rows)\n")
      << check.Err;
}

TEST_F(OrvisqlCursor, CommitAndRollbackFollowAutocommit) {
  // With autocommit off, 1 is rolled back, 2 is committed and 3 is rolled back. With it on, 4 is
  // committed at once. Only 2 and 4 should last.
  TRunResult r = Sql(
      "create table x(a int);\n"
      "\\autocommit off\n"
      "insert into x values(1);\n"
      "\\rollback\n"
      "select count(*) as n from x;\n"
      "insert into x values(2);\n"
      "\\commit\n"
      "insert into x values(3);\n"
      "\\rollback\n"
      "\\autocommit on\n"
      "insert into x values(4);\n"
      "\\autocommit off\n"
      "insert into x values(5);\n");  // never committed: gone when the run ends
  // No statement fails, so the run exits 0.
  EXPECT_EQ(r.Status, 0) << r.Err;
  // The rollback right after inserting 1 leaves the count at 0.
  EXPECT_NE(r.Out.find("rolled back\nn\n-\n0\n(1 row)\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("committed\n"), std::string::npos) << r.Out;

  TRunResult check = Sql("select a from x order by a;\n");
  // A fresh run sees exactly the committed rows, 2 and 4.
  EXPECT_EQ(check.Out, "a\n-\n2\n4\n(2 rows)\n") << check.Err;
}

TEST_F(OrvisqlCursor, LongBinaryValueRoundTripsThroughFiles) {
  // 400 rounds of the byte values 0 to 255 give 102400 bytes, so the first 16 bytes shown are 00
  // to 0f.
  std::string bytes;
  for (int i = 0; i < 400; ++i)
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  WriteFile(PathOf("in.bin"), bytes);
  WriteFile(PathOf("small.bin"), "abc");

  // A bare value (7) and a column=value pair (id=8) both pick the row to fill. \first moves the
  // cursor to id 7 before \blobout writes its value. The \blobin for id 9 names no existing row.
  // Once row 8's value is set to NULL, its \blobout has nothing to write.
  TRunResult r = Sql(
      "create table b(id int primary key, data long binary);\n"
      "insert into b values(7, null);\n"
      "insert into b values(8, null);\n"
      "\\blobin b data 7 " + PathOf("in.bin") + "\n"
      "\\blobin b data id=8 " + PathOf("small.bin") + "\n"
      "select id, data from b order by id;\n"
      "\\first\n"
      "\\blobout data " + PathOf("out.bin") + "\n"
      "\\blobin b data 9 " + PathOf("small.bin") + "\n"
      "update b set data = null where id = 8;\n"
      "select data from b where id = 8;\n"
      "\\blobout data " + PathOf("null.bin") + "\n");
  // The two failed blob commands give status 1.
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Out.find("stored 102400 bytes"), std::string::npos) << r.Out;
  // The 3-byte value is short enough to be printed whole in hex, with no "... (N bytes)" suffix.
  EXPECT_NE(r.Out.find(" 7 | 0x000102030405060708090a0b0c0d0e0f... (102400 bytes)\n"
                       " 8 | 0x616263\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("wrote 102400 bytes"), std::string::npos) << r.Out;
  // A byte-for-byte compare: any lost, added or changed byte fails.
  EXPECT_TRUE(ReadFile(PathOf("out.bin")) == bytes) << "the file read back differs";

  std::vector<std::string> errors = LinesWith(r.Err, "error");
  ASSERT_EQ(errors.size(), 2u) << r.Err;
  EXPECT_NE(errors[0].find("no row of b has id = 9"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("is NULL"), std::string::npos) << errors[1];
  // A NULL value writes no file at all, not even an empty one.
  EXPECT_FALSE(fs::exists(PathOf("null.bin")));
}

TEST_F(OrvisqlCursor, BackupWritesACopyThatOpens) {
  // Only "copy" is created. "absent" is left missing on purpose.
  fs::create_directory(Dir / "copy");
  // There are three backups: into the new folder, into the folder that holds test.db itself, and
  // into a folder that does not exist.
  TRunResult r = Sql(
      "create table keep(a int);\n"
      "insert into keep values(1);\n"
      "insert into keep values(2);\n"
      "\\backup " + PathOf("copy") + "\n"
      "\\backup " + Dir.string() + "\n"
      "\\backup " + PathOf("absent") + "\n");
  // The two refused backups give status 1.
  EXPECT_EQ(r.Status, 1);
  std::vector<std::string> progress = LinesWith(r.Out, "test.db [");
  // Only the one backup that ran prints a progress line for test.db, and it reaches 100%.
  ASSERT_EQ(progress.size(), 1u) << r.Out;
  EXPECT_NE(progress[0].find("100%"), std::string::npos) << progress[0];
  // The summary names the target folder and the number of files written.
  EXPECT_NE(r.Out.find("backup written to " + PathOf("copy") + " (1 file)\n"), std::string::npos) << r.Out;
  std::vector<std::string> errors = LinesWith(r.Err, "error");
  ASSERT_EQ(errors.size(), 2u) << r.Err;
  EXPECT_NE(errors[0].find("holds the database itself"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("no such folder"), std::string::npos) << errors[1];

  // The copy keeps the database's file name inside the target folder.
  ASSERT_TRUE(fs::is_regular_file(Dir / "copy" / "test.db"));
  // SqlOn opens the copy as a database of its own, which shows that it opens and holds both rows.
  TRunResult copy = SqlOn(PathOf("copy/test.db"), "select a from keep order by a;\n");
  EXPECT_EQ(copy.Out, "a\n-\n1\n2\n(2 rows)\n") << copy.Err;
  TRunResult original = Sql("select count(*) as n from keep;\n");
  EXPECT_EQ(original.Out, "n\n-\n2\n(1 row)\n") << original.Err;
}

TEST_F(OrvisqlCursor, PingMessagesAndHelp) {
  // \ping is answered by the engine named "test". A plain message prints with "message:" and a
  // warning with "warning:". While messages are off, 'hidden' is dropped.
  TRunResult r = Sql(
      "\\ping\n"
      "message 'hello there' to client;\n"
      "message 'careful' type warning to client;\n"
      "\\messages off\n"
      "message 'hidden' to client;\n"
      "\\messages on\n"
      "message 'back' to client;\n"
      "\\help\n");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("engine test answers\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("message: hello there\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("warning: careful\n"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Out.find("hidden"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("message: back\n"), std::string::npos) << r.Out;
  // Each command must appear in the help on a line that starts with two spaces and a backslash.
  for (const char* command : {"next", "prior", "first", "last", "goto", "explain", "writable", "update", "delete",
                              "commit", "rollback", "autocommit", "blobout", "blobin", "backup", "ping",
                              "messages", "help", "quit"})
    EXPECT_NE(r.Out.find(std::string("\n  \\") + command), std::string::npos) << command;
}

using OrvisqlBadInput = OrvisqlFixture;

TEST_F(OrvisqlBadInput, RefusesRunsThatCannotGoOn) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;  // on standard error
    int status;
  };
  // Failures to open or connect exit with 1. Mistakes in the command line itself exit with 2.
  const Case cases[] = {
      {"missing database file", {"--database", PathOf("absent.db")}, "no database file", 1},
      {"wrong password", {"--database", Database, "--password", "wrong"}, "cannot connect: ", 1},
      {"wrong user", {"--database", Database, "--user", "nobody"}, "cannot connect: ", 1},
      {"malformed connection string", {"--database", Database, "-c", "uid"}, "cannot connect: ", 1},
      {"unknown option", {"--database", Database, "--frobnicate"}, "unknown option --frobnicate", 2},
      {"option without its value", {"--database"}, "option --database needs a value", 2},
      {"bad server type", {"--database", Database, "--server-type", "mainframe"}, "--server-type must be", 2},
      {"two scripts", {"--database", Database, "a.sql", "b.sql"}, "only one script", 2},
      {"missing script file", {"--database", Database, PathOf("absent.sql")}, "cannot read the script", 2},
  };
  // Each case pipes a valid statement on standard input. Empty standard output shows that nothing
  // ran.
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the case name to any failure inside this iteration of the loop.
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv{orvtest::OrvisqlPath};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    TRunResult r = orvtest::RunChecked(argv, "select 1 as one;\n");
    EXPECT_EQ(r.Status, c.status) << r.Err;
    // Every refusal begins with the program's name.
    EXPECT_NE(r.Err.find("orvisql: " + c.message), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
  }
  // The driver's reasons reach the user.
  EXPECT_NE(Sql("", {"--password", "wrong"}).Err.find("Invalid user ID or password"), std::string::npos);
  EXPECT_NE(Sql("", {"-c", "uid"}).Err.find("Parse error in connection parameters"), std::string::npos);
}

TEST_F(OrvisqlBadInput, CommandMistakesAreReportedAndTheRunGoesOn) {
  // Each of the eight command lines is wrong in its own way. The final select shows that none of
  // them stops the run.
  TRunResult r = Sql(
      "\\next\n"
      "\\bogus\n"
      "\\goto\n"
      "\\next two\n"
      "\\writable maybe\n"
      "\\update name 'unclosed\n"
      "\\blobin t c 1 " + PathOf("absent.bin") + "\n"
      "\\backup\n"
      "select 1 as still_here;\n");
  // The failed commands give status 1, and only the final select writes to standard output.
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Out, "still_here\n----------\n         1\n(1 row)\n");
  const char* expected[] = {
      "line 1: error: no open cursor",
      "line 2: error: unknown command \\bogus",
      "line 3: error: usage: \\goto N",
      "line 4: error: \\next needs a whole number of at least 1, not 'two'",
      "line 5: error: \\writable takes on or off, not 'maybe'",
      "line 6: error: missing closing '",
      "line 7: error: no such file: ",
      "line 8: error: usage: \\backup DIR",
  };
  std::vector<std::string> errors = LinesWith(r.Err, "error");
  // std::size(expected) is 8, one error per bad line, in input order.
  ASSERT_EQ(errors.size(), std::size(expected)) << r.Err;
  for (size_t i = 0; i < errors.size(); ++i)
    EXPECT_EQ(errors[i].rfind(expected[i], 0), 0u) << errors[i];
}

// The folders demo/out and demo/backup must exist before the tour runs.
TEST_F(OrvisqlFixture, TheSampleDatabaseAndItsTourRunCleanly) {
  // What ./run demo does, in the test's folder: the schema and data, the
  // pictures stored by the example program, then the tour with --bail.
  const std::string sales = std::string(ORV_SOURCE_DIR) + "/examples/sales/";
  const std::string db = PathOf("demo/sales.db");
  fs::create_directories(Dir / "demo" / "out");
  fs::create_directories(Dir / "demo" / "backup");
  // orvinit creates an empty database at the path it is given, and every later step needs it.
  ASSERT_EQ(orvtest::RunChecked({orvtest::OrvinitPath, db}, "").Status, 0);
  // The schema script runs with --bail, so a single failure stops it and gives a nonzero status.
  TRunResult schema = SqlOn(db, "", {"--bail", sales + "schema.sql"});
  ASSERT_EQ(schema.Status, 0) << schema.Err;
  // The example program is given the database and the library folder. It must report the 4
  // pictures it stored.
  TRunResult pictures = orvtest::RunChecked(
      {std::string(ORV_BINARY_DIR) + "/bin/product_pictures", db, std::string(ORV_BINARY_DIR) + "/lib"}, "");
  ASSERT_EQ(pictures.Status, 0) << pictures.Err;
  EXPECT_NE(pictures.Out.find("stored 4 pictures"), std::string::npos) << pictures.Out;

  // The tour names its files from the top folder of a checkout.
  const std::string run = "cd '" + Dir.string() + "' && exec '" + orvtest::OrvisqlPath +
                          "' --database demo/sales.db --echo --bail '" + sales + "tour.sql'";
  TRunResult tour = orvtest::RunChecked({"/bin/sh", "-c", run}, "");
  ASSERT_EQ(tour.Status, 0) << tour.Err << tour.Out;
  // Each fragment comes from a different part of the tour: a listing, a cursor update, a rollback,
  // blob output and input, a backup's progress, and the closing server message.
  for (const char* seen : {"(12 rows)", "row 3 changed", "rolled back", " 3 | Fountain pen | 27.50\n",
                           "wrote 6966 bytes of picture", "stored 6966 bytes", "100% (",
                           "message: Tour finished: 12 orders, 6 customers"})
    EXPECT_NE(tour.Out.find(seen), std::string::npos) << seen;
  const std::string bitmap = ReadFile(Dir / "demo" / "out" / "desk-lamp.bmp");
  EXPECT_EQ(bitmap.size(), 6966u);
  // "BM" is the signature at the start of a bitmap file. Together with the size, it checks that
  // the picture was written whole.
  EXPECT_EQ(bitmap.substr(0, 2), "BM");
  EXPECT_TRUE(fs::is_regular_file(Dir / "demo" / "backup" / "sales.db"));
}

}  // namespace
