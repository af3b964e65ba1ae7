// The work behind orvisql's statements and commands, on one session: a
// statement that returns rows opens the cursor the cursor commands then walk
// (scrollable, and writable when asked); other statements run on a statement
// of their own, so that the cursor stays open across them. Every failure is
// raised: the driver's errors as EOrvaneException, the user's mistakes as
// EUsage.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Usage.h"

class TAsaSession;
class TAsaSQL;

namespace orvisql {

class TPager;
class TInterruptWatcher;

class TShell {
public:
  TShell(TAsaSession& session, TPager& pager, TInterruptWatcher& watcher);
  ~TShell();
  TShell(const TShell&) = delete;
  TShell& operator=(const TShell&) = delete;

  void RunStatement(const std::string& text);
  void Print(const std::string& text);

  // Cursor commands; each shows the rows it reached, numbered from 1.
  void Next(int count);
  void Prior(int count);
  void First();
  void Last();
  void GoTo(int rowNumber);
  void Explain();
  // VALUE is a text when quoted; unquoted, the word null is NULL.
  void Update(const std::string& column, const std::string& value, bool quoted);
  void DeleteRow();
  void SetWritable(bool on);

  void Commit();
  void Rollback();
  void SetAutoCommit(bool on);

  void BlobOut(const std::string& column, const std::string& file);
  void BlobIn(const std::string& table, const std::string& column, const std::string& key,
              const std::string& file);
  void Backup(const std::string& folder);
  void Ping();
  void SetMessages(bool on);

private:
  TAsaSQL& Cursor();  // the open cursor, or EUsage
  void RequireRow(TAsaSQL& cursor);
  // count rows forward or back, shown as they are reached.
  void Walk(int count, bool forward);
  void ListQuery(bool hasRow);
  // Shows rows as a numbered table; the summary follows it.
  void ShowRows(const std::vector<std::vector<std::string>>& rows, const std::string& summary);
  std::vector<std::string> RowCells(TAsaSQL& sql, bool numbered);
  std::unique_ptr<TAsaSQL> NewStatement();
  void OnMessage(int type, const std::string& text);

  TAsaSession& FSession;
  TPager& FPager;
  TInterruptWatcher& FWatcher;
  std::unique_ptr<TAsaSQL> FCursor;  // the last query's cursor
  std::unique_ptr<TAsaSQL> FProbe;   // tells queries from other statements
  std::unique_ptr<TAsaSQL> FExec;    // other statements
  bool FWritable = false;
  bool FMessages = true;
  // Whether a move has found the end of the cursor's result. Until one has,
  // the driver's row count is the server's estimate, and so is the row
  // number it gives the last row.
  bool FEndSeen = false;
};

}  // namespace orvisql
