// orvisql with a person at a terminal: the prompt and line editor, paging of
// long results, and Ctrl-C cancelling a running statement.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "OrvisqlFixture.h"

namespace {

using orvtest::OrvisqlFixture;
using orvtest::TTerminalRun;

constexpr int Rows = 24;
constexpr int Columns = 100;

class OrvisqlTerminal : public OrvisqlFixture {
protected:
  // The program on a terminal of Rows lines, with a home of its own (the
  // history file goes there) and a terminal type every line editor knows.
  TTerminalRun Start() {
    return TTerminalRun({orvtest::OrvisqlPath, "--database", Database}, Rows, Columns,
                        {"HOME=" + Dir.string(), "TERM=dumb"});
  }
};

TEST_F(OrvisqlTerminal, PagesALongResultAndStopsOnQ) {
  orvtest::TRunResult made = Sql(
      "create table t(id int primary key, name varchar(20));\n"
      "insert into t select n, 'row ' || n from (with recursive c(n) as "
      "(select 1 union all select n + 1 from c where n < 100) select n from c);\n");
  ASSERT_EQ(made.Status, 0) << made.Err;

  TTerminalRun run = Start();
  std::string got = run.WaitFor("orvisql> ");
  ASSERT_NE(got, "") << run.Seen();
  EXPECT_NE(got.find("connected to test as DBA"), std::string::npos) << got;

  // The computed column leaves the server no estimate of the row count, so
  // the row numbers after a stopped listing rest on the moves alone.
  run.Send("\\writable on\r");
  ASSERT_NE(run.WaitFor("orvisql> "), "") << run.Seen();
  run.Send("select id, name, id * 10 as x from t;\r");
  // A page holds the header, the rows and the prompt below them.
  got = run.WaitFor("-- more --");
  ASSERT_NE(got, "") << run.Seen();
  EXPECT_NE(got.find("\r\nid | name   | x\r\n"), std::string::npos) << got;
  EXPECT_NE(got.find("\r\n21 | row 21 | 210\r\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("\r\n22 | "), std::string::npos) << got;

  run.Send(" ");
  got = run.WaitFor("-- more --");
  ASSERT_NE(got, "") << run.Seen();
  EXPECT_NE(got.find("id | name   | x\r\n"), std::string::npos) << "each page has its header: " << got;
  EXPECT_NE(got.find("\r\n22 | row 22 | 220\r\n"), std::string::npos) << got;
  EXPECT_NE(got.find("\r\n42 | row 42 | 420\r\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("\r\n43 | "), std::string::npos) << got;

  run.Send("q");
  got = run.WaitFor("orvisql> ");
  ASSERT_NE(got, "") << run.Seen();
  EXPECT_NE(got.find("(42 rows shown; \\next shows more)"), std::string::npos) << got;

  // The cursor stays on the last row shown, and the commands on it go on
  // past the rows read so far.
  run.Send("\\next 2\r");
  got = run.WaitFor("orvisql> ");
  EXPECT_NE(got.find("\r\n43 | 43 | row 43 | 430\r\n44 | 44 | row 44 | 440\r\n"), std::string::npos) << got;
  run.Send("\\goto 90\r");
  got = run.WaitFor("orvisql> ");
  EXPECT_NE(got.find("\r\n90 | 90 | row 90 | 900\r\n"), std::string::npos) << got;
  run.Send("\\update name ninety\r");
  got = run.WaitFor("orvisql> ");
  EXPECT_NE(got.find("\r\n90 | 90 | ninety | 900\r\nrow 90 changed\r\n"), std::string::npos) << got;
  run.Send("\\last\r");
  got = run.WaitFor("orvisql> ");
  EXPECT_NE(got.find("\r\n100 | 100 | row 100 | 1000\r\n"), std::string::npos) << got;
  run.Send("\\prior\r");
  got = run.WaitFor("orvisql> ");
  EXPECT_NE(got.find("\r\n99 | 99 | row 99 | 990\r\n"), std::string::npos) << got;

  run.Send("\\quit\r");
  EXPECT_EQ(run.Wait(), 0) << run.Seen();
  // The line editor keeps its history across runs.
  EXPECT_NE(orvtest::ReadFile(Dir / ".orvisql_history").find("writable"), std::string::npos);
  EXPECT_EQ(Sql("select name from t where id = 90;\n").Out, "name\n------\nninety\n(1 row)\n");
}

TEST_F(OrvisqlTerminal, CtrlCCancelsTheRunningStatementAndTheProgramGoesOn) {
  TTerminalRun run = Start();
  ASSERT_NE(run.WaitFor("orvisql> "), "") << run.Seen();

  // At the prompt, Ctrl-C drops the unfinished statement along with the
  // line it came in.
  run.Send("select\r");
  ASSERT_NE(run.WaitFor("...> "), "") << run.Seen();
  run.Send("\x03");
  run.Send("7 as seven;\r");
  std::string got = run.WaitFor("orvisql> ");
  ASSERT_NE(got, "") << run.Seen();
  EXPECT_EQ(got.find("seven\r\n"), std::string::npos) << got;

  // The quick statement before it shows when the long one starts. A press
  // that comes between the two is not for the long one, so the key is
  // pressed again when no cancel shows.
  run.Send("select 'started' as s; with recursive c(n) as (select 1 union all select n + 1 from c "
           "where n < 100000000000) select count(*) from c;\r");
  ASSERT_NE(run.WaitFor("(1 row)"), "") << run.Seen();
  got.clear();
  for (int attempt = 0; attempt < 5 && got.empty(); ++attempt) {
    run.Send("\x03");
    got = run.WaitFor("error: ", std::chrono::seconds(60));
  }
  ASSERT_NE(got, "") << run.Seen();
  got = run.WaitFor("orvisql> ");
  ASSERT_NE(got, "") << run.Seen();
  EXPECT_NE(got.find("interrupted"), std::string::npos) << got;

  run.Send("select 6 * 7 as answer;\r");
  got = run.WaitFor("(1 row)");
  ASSERT_NE(got, "") << run.Seen();
  EXPECT_NE(got.find("42"), std::string::npos) << got;

  run.Send("\\quit\r");
  EXPECT_EQ(run.Wait(), 0) << run.Seen();
}

}  // namespace
