// TAsaSQL: opening, walking and closing cursors, executing statements, and
// positioned change, insert and delete with the automatic commit.
#include <algorithm>
#include <cstring>
#include <memory>

#include "AsaSQL.h"
#include "AsaSession.h"
#include "Format.h"
#include "OrvMessages.h"
#include "StringLists.h"

namespace {

// Used as the prefix of every generated cursor name and as the module name passed to declare, open
// and execute.
char ModuleName[] = "OrvaneDB";

// InternalOpen keeps trying further cursor names for as long as the open ends with this code.
constexpr int CursorNameInUse = -172;
// The code that FetchArray returns when a fetch finds no row; it sets Bof and Eof.
constexpr int NoRow = 100;

// The release must match how the descriptor was allocated: Modify and Explain pass false for
// alloc_sqlda, and Append passes true for alloc_sqlda_noind. Errors are swallowed because the
// deleter runs in a destructor, also during unwinding, where an escaping exception would terminate
// the program.
struct TSqldaRelease {
  bool noind = false;
  void operator()(SQLDA* da) const {
    try {
      if (noind)
        ASA_CALL(free_sqlda_noind, da);
      else
        ASA_CALL(free_sqlda, da);
    } catch (...) {
    }
  }
};
using TSqldaPtr = std::unique_ptr<SQLDA, TSqldaRelease>;

// Hands a descriptor that binding left behind to the statement member that
// owns it, also when binding raises, so that unpreparing frees it.
struct TKeepDescriptor {
  // The local that the binding call writes its new descriptor into; it stays null if binding never
  // allocates one.
  void*& descriptor;
  // The statement member that receives the descriptor at scope exit.
  SQLDA*& owner;
  // Runs on a normal return and on an exception alike, after the return expression of the
  // enclosing function has been evaluated.
  ~TKeepDescriptor() { owner = static_cast<SQLDA*>(descriptor); }
};

// Memo and blob columns are the long values that are sent through named variables and read through
// blob streams instead of the fixed row slot.
bool IsBlob(const TOrvaneFieldDesc& field) { return field.FieldType == ntMemo || field.FieldType == ntBlob; }

}  // namespace

// Raises instead of returning, so the navigation and change methods can call it first and go on
// without checking a result.
void TAsaSQL::RequireOpened() {
  if (!Opened) RaiseLastError<EAsaException>(LoadResString(ORVANE_ERR_CURS_NOT_OPENED), 0);
}

// The open check runs first, so a closed cursor reports "not opened" even when it is also
// read-only.
void TAsaSQL::RequireWritable() {
  RequireOpened();
  if (ReadOnly) RaiseLastError<EAsaException>(LoadResString(ORVANE_ERR_CURS_READ_ONLY), 0);
}

// Commits only when the session is in AutoCommit mode and no explicit transaction is running; each
// statement and positioned change in this file calls it only after CheckResult succeeded.
void TAsaSQL::AutoCommitRule() {
  TAsaSession& session = AsaSession();
  if (session.AutoCommit() && !session.InTransaction) session.Commit();
}

// Clears only the rows a fetch can fill, min(FetchCount, FetchBufferRows) rows of RecordSize bytes
// each; for example, RecordSize 120, FetchCount 1 and FetchBufferRows 50 clear 120 bytes.
void TAsaSQL::ZeroFetchBuffer() {
  if (FetchBuffer != nullptr)
    std::memset(FetchBuffer, 0,
                static_cast<size_t>(RecordSize) * static_cast<size_t>(std::min(FetchCount, FetchBufferRows)));
}

// Makes the block row at BufferRow the current record and takes the same bytes as the unedited
// copy. When BufferRowCount is 0, every field is flagged null, so an empty cursor shows an
// all-null row rather than the bytes of a previous row.
void TAsaSQL::InternalLoadRow() {
  if (RecordBuffer == nullptr) return;
  // With FetchBufferRows 0 the upper bound is max(-1, 0) = 0, so the clamp range stays valid and
  // row 0 is used.
  const int row = std::clamp(BufferRow, 0, std::max(FetchBufferRows - 1, 0));
  std::memcpy(RecordBuffer, FetchBuffer + static_cast<size_t>(row) * RecordSize, static_cast<size_t>(RecordSize));
  std::memcpy(OldRecordBuffer, RecordBuffer, static_cast<size_t>(RecordSize));
  // The five row buffers exist together and the descriptor covers every row
  // of the block, so the null bytes are written without the frame's checks.
  const SQLVAR* entries = orv_sqlvar(ResultSqlda, row * FieldCount);
  // The descriptor holds FieldCount entries per block row, so row r starts at entry r*FieldCount;
  // for example, with 4 fields, row 2 starts at entry 8.
  for (int i = 0; i < FieldCount; ++i) {
    const int16_t* ind = entries[i].sqlind;
    // An indicator of -1 marks a null value; a missing indicator counts as not null.
    NullIndicators[i] = (BufferRowCount == 0 || (ind != nullptr && *ind == -1)) ? 1 : 0;
  }
  std::memcpy(OldNullIndicators, NullIndicators, static_cast<size_t>(FieldCount));
  // Stream contents belong to the previous row, so they are dropped and long values are read again
  // for the new row.
  BlobManager->ClearBlobs();
}

// Fetches up to rows rows into ResultSqlda, starting from the position that kind and offset give.
// It returns the error code so callers can compare it with NoRow. The buffer is zeroed first, so
// block rows the fetch does not fill read as zeros.
int TAsaSQL::FetchArray(unsigned kind, int32_t offset, int rows) {
  TAsaSession& session = AsaSession();
  ZeroFetchBuffer();
  // The descriptor covers FetchBufferRows rows; never ask for more.
  rows = std::clamp(rows, 1, std::max(FetchBufferRows, 1));
  // The lower bound of the clamp means a request of 0 rows becomes 1, and 80 rows against a 50-row
  // block become 50.
  ASA_DBPP(dbpp_fetch_array, &session.SQLCA, CursorName, kind, offset, ResultSqlda, nullptr,
           static_cast<unsigned>(FetchOptions), static_cast<unsigned>(rows));
  CheckResult();
  return GetLastErrorCode();
}

// Frees the previous open-bind descriptor before binding again and clears the member, so the
// member never keeps the freed pointer. The keep guard then stores whatever descriptor the new
// binding produced.
bool TAsaSQL::InternalBindOpenVariables(TStrings* list) {
  SQLDA* da = OpenBindSqlda;
  ASA_CALL(free_sqlda, da);
  OpenBindSqlda = nullptr;
  void* descriptor = nullptr;
  TKeepDescriptor keep{descriptor, OpenBindSqlda};
  // The base class binding runs only when this binding succeeded.
  bool ok = InternalBindVariables(&OpenStmtNum, OpenVariables, descriptor, list);
  return ok && TOrvaneSQL::InternalBindOpenVariables(list);
}

// Declares and opens the server cursor under a generated name, records the reported row count,
// chooses the block size and loads the first row through Next. AfterOpen fires only when all of
// these steps succeed.
bool TAsaSQL::InternalOpen(bool readOnly) {
  TAsaSession& session = AsaSession();
  // The options combine read-only or update with unidirectional or scrolling.
  CursorOptions = static_cast<uint16_t>((readOnly ? ESQL_CUR_READONLY : ESQL_CUR_UPDATE) +
                                        (UniDirectional() ? ESQL_CUR_UNIDIRECTIONAL : ESQL_CUR_SCROLL));
  FetchOptions = 0;
  if (BeforeOpen) BeforeOpen(this);
  // Names start from the statement number and count up while the name is taken; for example,
  // statement 3 tries ModuleName-3 and then ModuleName-4.
  int n = OpenStmtNum;
  do {
    std::snprintf(CursorName, sizeof CursorName, "%s-%d", ModuleName, n);
    ASA_DBPP(dbpp_declare, &session.SQLCA, CursorName, nullptr, ModuleName, &OpenStmtNum,
             static_cast<unsigned>(CursorOptions));
    ASA_DBPP(dbpp_open, &session.SQLCA, CursorName, nullptr, ModuleName, &OpenStmtNum, OpenBindSqlda,
             static_cast<short>(MaxFetchCount), static_cast<short>(0), static_cast<unsigned>(CursorOptions));
    // Runs without raising, so the loop condition can test for the name-in-use code instead of an
    // exception.
    Check(nullptr, 0, 0, false);
    ++n;
  } while (GetLastErrorCode() == CursorNameInUse);
  // The sign of the reported count is dropped; Next and Last adjust RecordCount as rows are
  // actually walked.
  RecordCount = std::abs(SQLCOUNT(session.SQLCA));
  if (!CheckResult()) return false;
  bool result;
  // An updatable cursor fetches one row at a time, so the server cursor stays on the row the
  // application sees, which is the row that positioned update and delete act on. A read-only
  // cursor with any memo or blob column also drops to one row per fetch.
  if (!DescribeAfterOpen) {
    FetchCount = FetchBufferRows;
    if (!readOnly) {
      FetchCount = 1;
    } else {
      for (int i = 0; i < FieldCount; ++i)
        if (IsBlob(Fields[i])) FetchCount = 1;
    }
    // Next fetches the first block; for an empty result it returns false, and the open reports
    // failure.
    result = TOrvaneSQL::InternalOpen(readOnly) && Next();
  } else {
    result = InternalDescribeOpen(readOnly) && TOrvaneSQL::InternalOpen(readOnly) && Next();
  }
  if (result && AfterOpen) AfterOpen(this);
  return result;
}

// The server cursor is closed only while it is open; the base close runs in either case.
void TAsaSQL::InternalClose() {
  if (Opened) ASA_DBPP(dbpp_close, Sqlca(), CursorName);
  TOrvaneSQL::InternalClose();
}

// Frees both exec descriptors and the blob variable names left from the last binding, then binds
// inputs and, only if that succeeded, outputs. Each keep guard stores its descriptor even when a
// binding raises.
bool TAsaSQL::InternalBindExecVariables(TStrings* list) {
  ASA_CALL(free_sqlda, ExecInSqlda);
  ASA_CALL(free_sqlda, ExecOutSqlda);
  ExecInSqlda = ExecOutSqlda = nullptr;
  FBlobNameTexts.clear();
  void* in = nullptr;
  void* out = nullptr;
  TKeepDescriptor keepIn{in, ExecInSqlda};
  TKeepDescriptor keepOut{out, ExecOutSqlda};
  bool ok = InternalBindVariables(&ExecStmtNum, ExecVariables, in, list);
  if (ok) ok = InternalBindOutVariables(&ExecStmtNum, ExecVariables, out, list);
  return ok && TOrvaneSQL::InternalBindExecVariables(list);
}

// Executes the prepared statement with both descriptors, records the row count, then drops the
// statement's variables. Dropping issues further library calls that overwrite the SQLCA, so the
// execute's sqlcode is put back afterwards. The commit happens only on success.
bool TAsaSQL::InternalExecute(TStrings* list) {
  TAsaSession& session = AsaSession();
  ASA_DBPP(dbpp_execute_into, &session.SQLCA, nullptr, ModuleName, &ExecStmtNum, ExecInSqlda, ExecOutSqlda);
  SetRowsProcessed(SQLCOUNT(session.SQLCA));
  bool ok = CheckResult();
  ::SQLCA kept = session.SQLCA;
  InternalDropVariables(list);
  session.SQLCA.sqlcode = kept.sqlcode;
  if (ok) AutoCommitRule();
  return ok;
}

// Loads the library first if needed. The statement goes as a copy, which gives the call a
// modifiable buffer and leaves the caller's string untouched. The automatic commit follows only a
// successful call.
bool TAsaSQL::ExecuteImmediate(const std::string& sql) {
  TAsaSession& session = AsaSession();
  session.InternalLibraryHandleNeeded();
  std::string text = sql;
  ASA_DBPP(dbpp_execute_imm, &session.SQLCA, text.data(), 2u);
  SetRowsProcessed(SQLCOUNT(session.SQLCA));
  bool ok = CheckResult();
  if (ok) AutoCommitRule();
  return ok;
}

// Fetches a block starting at absolute row 1. On NoRow, both Bof and Eof are set and RecNo becomes
// -1; otherwise RecNo is 0.
bool TAsaSQL::First() {
  RequireOpened();
  int code = FetchArray(ESQL_FETCH_ABSOLUTE, 1, FetchCount);
  Bof = Eof = code == NoRow;
  BufferRowCount = Bof ? 0 : SQLCOUNT(AsaSession().SQLCA);
  BufferRow = 0;
  InternalLoadRow();
  bool result = BufferRowCount > 0;
  RecNo = result ? 0 : -1;
  return result;
}

// Fetches the single last row, at absolute position -1. RecNo comes from RecordCount, so it is
// only as exact as the count; an empty cursor leaves RecNo unchanged.
bool TAsaSQL::Last() {
  RequireOpened();
  int code = FetchArray(ESQL_FETCH_ABSOLUTE, -1, 1);
  Bof = Eof = code == NoRow;
  BufferRowCount = Eof ? 0 : SQLCOUNT(AsaSession().SQLCA);
  if (BufferRowCount > 0) BufferRow = BufferRowCount - 1;
  InternalLoadRow();
  bool result = BufferRowCount > 0;
  if (result) RecNo = RecordCount - 1;
  return result;
}

// Moves within the current block while it has rows left, and fetches the next block otherwise; for
// example, BufferRow 9 of a 10-row block fetches. Walking past the reported count grows
// RecordCount. At the end, a count of 50 with RecNo 29 shrinks to 30, and RecNo becomes 30, one
// past the last row.
bool TAsaSQL::Next() {
  RequireOpened();
  if (BufferRow < BufferRowCount - 1) {
    ++BufferRow;
  } else {
    int code = FetchArray(ESQL_FETCH_RELATIVE, 1, FetchCount);
    Eof = code == NoRow;
    BufferRowCount = Eof ? 0 : SQLCOUNT(AsaSession().SQLCA);
    if (BufferRowCount > 0) Bof = false;
    BufferRow = 0;
  }
  InternalLoadRow();
  bool result = BufferRowCount > 0;
  if (result) {
    ++RecNo;
    if (RecNo > RecordCount - 1) RecordCount = RecNo + 1;
  } else if (Eof) {
    if (RecordCount - 1 > RecNo) RecordCount = RecNo + 1;
    RecNo = RecordCount;
  }
  return result;
}

// Moves back within the block, or fetches the one row before it. An empty block still steps back
// one row, because the offset is at least -1. Finding a row clears Eof; finding none sets Bof and
// RecNo -1.
bool TAsaSQL::Prev() {
  RequireOpened();
  if (BufferRow > 0) {
    --BufferRow;
  } else {
    // The server cursor stands on the block's last row, so the row before
    // the block lies as many rows back as the block holds.
    int code = FetchArray(ESQL_FETCH_RELATIVE, -std::max(BufferRowCount, 1), 1);
    Bof = code == NoRow;
    BufferRowCount = Bof ? 0 : SQLCOUNT(AsaSession().SQLCA);
    if (BufferRowCount > 0) {
      Eof = false;
      BufferRow = BufferRowCount - 1;
    }
  }
  InternalLoadRow();
  bool result = BufferRowCount > 0;
  RecNo = result ? RecNo - 1 : -1;
  return result;
}

// Takes a zero-based row number and fetches one row at the one-based absolute position; for
// example, row 0 fetches position 1 and sets RecNo 0. Both -1 and any lower number fetch position
// 0.
bool TAsaSQL::Seek(int rowNumber) {
  RequireOpened();
  int n = rowNumber < -1 ? 0 : rowNumber + 1;
  int code = FetchArray(ESQL_FETCH_ABSOLUTE, n, 1);
  Bof = Eof = code == NoRow;
  BufferRowCount = (!Bof && !Eof) ? SQLCOUNT(AsaSession().SQLCA) : 0;
  if (BufferRowCount > 0) BufferRow = BufferRowCount - 1;
  InternalLoadRow();
  bool result = BufferRowCount > 0;
  if (result) RecNo = n - 1;
  return result;
}

// Sends a positioned update that carries only the dirty fields. The row pointer p must advance for
// every field, skipped ones included, which is why the step sits in the loop header, where
// continue still reaches it.
bool TAsaSQL::Modify() {
  RequireWritable();
  TAsaSession& session = AsaSession();
  TSqldaPtr d(ASA_CALL(alloc_sqlda, static_cast<unsigned>(FieldCount)), TSqldaRelease{false});
  // An allocation failure raises, so the descriptor is never used while null.
  if (!d) RaiseLastError<EAsaException>(Format(SOrvOutOfMemory, {int(sizeof(SQLDA))}), 0);
  // Marks every allocated entry as in use for the update call.
  d->sqld = d->sqln;
  TStringList names;
  bool anything = false;
  char* p = RecordBuffer;
  for (int i = 0; i < FieldCount; p += Fields[i].Size, ++i) {
    if (!IsFieldDirty(Variant(i))) continue;
    SQLVAR& entry = *orv_sqlvar(d.get(), i);
    const SQLVAR& column = *orv_sqlvar(ResultSqlda, i);
    // The column name is copied from the result descriptor, so the update names each column it
    // changes.
    std::memcpy(&entry.sqlname, &column.sqlname, sizeof entry.sqlname);
    if (IsFieldNull(Variant(i))) {
      if (entry.sqlind != nullptr) *entry.sqlind = -1;
    } else {
      if (entry.sqlind != nullptr) *entry.sqlind = 0;
      if (!IsBlob(Fields[i])) {
        entry.sqltype = column.sqltype;
        entry.sqllen = column.sqllen;
        // The entry points into RecordBuffer, so the buffer must stay unchanged until dbpp_update
        // has run.
        entry.sqldata = p;
      } else {
        TOrvaneBlobStream* blob = BlobManager->BlobByName(Fields[i].Name);
        // A long value goes as a named variable: the entry carries the variable name, and names
        // collects it so InternalDropVariables removes it after the update.
        if (InternalBlobToVariable(Fields[i].Name, blob->Memory, blob->DataSize)) {
          names.Add(Fields[i].Name);
          entry.sqltype = ESQL_VARIABLE;
          entry.sqldata = Fields[i].Name;
        } else {
          // The column keeps its value when its variable could not be made.
          entry.sqlname.length = 0;
        }
      }
    }
    anything = true;
  }
  // With no dirty field, no server call and no commit happen, and the call counts as a success.
  if (!anything) return true;
  ASA_DBPP(dbpp_update, &session.SQLCA, CursorName, d.get());
  // Dropping the variables overwrites the SQLCA, so the update's code is kept and restored before
  // CheckResult.
  int kept = session.SQLCA.sqlcode;
  InternalDropVariables(&names);
  session.SQLCA.sqlcode = kept;
  bool result = CheckResult();
  // After success the edited row and its null flags become the new unedited copy, and the streams
  // are released.
  if (result) {
    std::memcpy(OldRecordBuffer, RecordBuffer, static_cast<size_t>(RecordSize));
    std::memcpy(OldNullIndicators, NullIndicators, static_cast<size_t>(FieldCount));
    BlobManager->ClearBlobs();
    AutoCommitRule();
  }
  return result;
}

// Inserts every field through the cursor. Types and lengths are copied for every non-long field,
// null or not, while data pointers are set only for non-null fields. Long values go as named
// variables that are dropped after the put.
bool TAsaSQL::Append() {
  RequireWritable();
  TAsaSession& session = AsaSession();
  TSqldaPtr d(ASA_CALL(alloc_sqlda_noind, static_cast<unsigned>(FieldCount)), TSqldaRelease{true});
  if (!d) RaiseLastError<EAsaException>(Format(SOrvOutOfMemory, {int(sizeof(SQLDA))}), 0);
  d->sqld = d->sqln;
  TStringList names;
  char* p = RecordBuffer;
  for (int i = 0; i < FieldCount; p += Fields[i].Size, ++i) {
    SQLVAR& entry = *orv_sqlvar(d.get(), i);
    const SQLVAR& column = *orv_sqlvar(ResultSqlda, i);
    std::memcpy(&entry.sqlname, &column.sqlname, sizeof entry.sqlname);
    if (!IsBlob(Fields[i])) {
      entry.sqltype = column.sqltype;
      entry.sqllen = column.sqllen;
    }
    if (IsFieldNull(Variant(i))) continue;
    if (!IsBlob(Fields[i])) {
      entry.sqldata = p;
    } else {
      TOrvaneBlobStream* blob = BlobManager->BlobByName(Fields[i].Name);
      if (InternalBlobToVariable(Fields[i].Name, blob->Memory, blob->DataSize)) {
        names.Add(Fields[i].Name);
        entry.sqltype = ESQL_VARIABLE;
        entry.sqldata = Fields[i].Name;
      }
    }
  }
  // The row the server writes back lands in the first row of the block.
  ZeroFetchBuffer();
  // Besides inserting, the put writes the stored row back into ResultSqlda, from which the insert
  // path below loads it.
  ASA_DBPP(dbpp_put_into, &session.SQLCA, CursorName, d.get(), ResultSqlda);
  int kept = session.SQLCA.sqlcode;
  InternalDropVariables(&names);
  if (kept >= 0) {
    // The inserted row becomes current even in a cursor that had no row,
    // and a failed insert keeps the row the application was editing.
    const int row = BufferRow;
    const int rows = BufferRowCount;
    BufferRow = 0;
    // BufferRowCount is forced to at least 1 so InternalLoadRow copies the row instead of flagging
    // all fields null; both counters are restored afterwards, so the next navigation step
    // continues from the previous block position.
    BufferRowCount = std::max(rows, 1);
    InternalLoadRow();
    BufferRow = row;
    BufferRowCount = rows;
  }
  session.SQLCA.sqlcode = kept;
  bool result = CheckResult();
  if (result) AutoCommitRule();
  return result;
}

// A positioned delete of the server cursor's current row. The buffers, RecNo and RecordCount stay
// as they were.
bool TAsaSQL::Delete() {
  RequireWritable();
  TAsaSession& session = AsaSession();
  ASA_DBPP(dbpp_delete, &session.SQLCA, CursorName, nullptr, nullptr);
  bool result = CheckResult();
  if (result) AutoCommitRule();
  return result;
}

// Asks the server for the plan of this cursor. The plan is cleared first, so a failure leaves it
// empty. The 301-byte buffer declared at 300 bytes keeps one zero byte spare, and strnlen stops
// within the buffer even if the text fills it.
void TAsaSQL::Explain(std::string& plan) {
  plan.clear();
  RequireOpened();
  TAsaSession& session = AsaSession();
  TSqldaPtr d(ASA_CALL(alloc_sqlda, 1u), TSqldaRelease{false});
  if (!d) RaiseLastError<EAsaException>(Format(SOrvOutOfMemory, {int(sizeof(SQLDA))}), 0);
  d->sqld = d->sqln;
  char buffer[301] = {};
  SQLVAR& entry = *orv_sqlvar(d.get(), 0);
  entry.sqltype = ESQL_STRING;
  entry.sqllen = 300;
  entry.sqldata = buffer;
  ASA_DBPP(dbpp_explain, &session.SQLCA, CursorName, 0u, d.get());
  if (CheckResult()) plan.assign(buffer, strnlen(buffer, sizeof buffer));
}

// Resumes the cursor and takes the new row count. It then resets the position to before the first
// row, describes the result again and loads the first row through Next, which turns RecNo -1 into
// 0.
bool TAsaSQL::Resume() {
  RequireOpened();
  TAsaSession& session = AsaSession();
  ASA_DBPP(dbpp_resume, &session.SQLCA, CursorName);
  RecordCount = std::abs(SQLCOUNT(session.SQLCA));
  if (!CheckResult()) return false;
  BufferRow = 0;
  BufferRowCount = 0;
  RecNo = -1;
  Bof = Eof = true;
  return InternalDescribeOpen(ReadOnly) && Next();
}
