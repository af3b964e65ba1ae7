// TAsaSession: construction, published properties, the library binding
// (load, entry points, SQLCA initialisation and generation detection), Check,
// transactions, server options and the three property setters.
#include "AsaSession.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "AnsiStrings.h"
#include "ClassRegistry.h"
#include "CurrentDir.h"
#include "FileUtils.h"
#include "Format.h"
#include "LibrarySearch.h"
#include "OSError.h"
#include "OrvMessages.h"
#include "OrvRoutines.h"
#include "TypInfo.h"

ORV_IMPLEMENT_CLASS(TAsaSession)

namespace {

// Form files name the session by class, so the reader must know it.
const bool registered = [] {
  // Runs once during static initialisation, before any form file can be read.
  RegisterClass(TAsaSession::StaticClass());
  return true;
}();

// The session whose library load completed last, or null.
TAsaSession* LastLoadedSession = nullptr;

// Frees an SQLDA from alloc_sqlda on every path.
class TSqldaHolder {
public:
  // Raises when allocation fails, so Get and Var never see a null descriptor.
  TSqldaHolder(TAsaSession& session, unsigned count) : FSqlda(ASA_CALL(alloc_sqlda, count)) {
    if (FSqlda == nullptr)
      session.RaiseLastError<EAsaException>(Format(SOrvOutOfMemory, int(sizeof(SQLDA))), 0);
  }
  ~TSqldaHolder() {
    try {
      ASA_CALL(free_sqlda, FSqlda);
    } catch (...) {
    }
  }
  // Copying is disabled, so each descriptor is freed by exactly one holder.
  TSqldaHolder(const TSqldaHolder&) = delete;
  TSqldaHolder& operator=(const TSqldaHolder&) = delete;
  SQLDA* Get() const { return FSqlda; }
  SQLVAR& Var(int i) const { return *orv_sqlvar(FSqlda, i); }

private:
  SQLDA* FSqlda;
};

// The longest value an SQLVAR can describe: its length is 16-bit.
constexpr int MaxOptionValueLength = 32766;
// Format strings for the range checks in SetServerType and SetTransIsolation and the length check
// in SetOption.
constexpr const char* SAsaBadEnumValue = "Invalid value for %s: %d";
constexpr const char* SAsaOptionValueTooLong =
    "Value of option %s is too long: %d characters (at most %d)";

}  // namespace

TAsaSession::TAsaSession(TComponent* owner) : TOrvaneSession(owner) {
  FClientParams.clear();
  FServerParams = "start=dbeng6.exe";
  FServerType = stServer;
  FCommitOnDisconnect = true;
  FTransIsolation = atUnchanged;
  FWantRowCounts = false;
  FLibraryFile = "libdblib6.so";
}

TAsaSession::~TAsaSession() { BeforeDestruction(); }

// For CommitOnDisconnect, ServerType, TransIsolation and WantRowCounts, the declared default is
// the value the constructor sets.
void TAsaSession::Publish(TPropertyTable<TAsaSession>& props) {
  props.Add("AutoCommit", &TOrvaneSession::AutoCommit, &TOrvaneSession::SetAutoCommit).NoDefault();
  props.Add("ClientParams", &TAsaSession::ClientParams, &TAsaSession::SetClientParams);
  props.Add("CommitOnDisconnect", &TAsaSession::CommitOnDisconnect, &TAsaSession::SetCommitOnDisconnect)
      .Default(true);
  props.Add("Connected", &TOrvaneSession::Connected, &TOrvaneSession::SetConnected).NoDefault();
  props.Add("LibraryFile", &TOrvaneSession::LibraryFile, &TOrvaneSession::SetLibraryFile);
  props.Add("LibraryPath", &TOrvaneSession::LibraryPath, &TOrvaneSession::SetLibraryPath);
  props.Add("LoginDatabase", &TOrvaneSession::LoginDatabase, &TOrvaneSession::SetLoginDatabase);
  props.Add("LoginEngineName", &TAsaSession::LoginEngineName, &TAsaSession::SetLoginEngineName);
  props.Add("LoginPassword", &TOrvaneSession::LoginPassword, &TOrvaneSession::SetLoginPassword);
  props.Add("LoginUser", &TOrvaneSession::LoginUser, &TOrvaneSession::SetLoginUser);
  props.Add("OEMConvert", &TOrvaneSession::OEMConvert, &TOrvaneSession::SetOEMConvert).Default(false);
  props.Add("ServerParams", &TAsaSession::ServerParams, &TAsaSession::SetServerParams);
  props.Add("ServerType", &TAsaSession::ServerType, &TAsaSession::SetServerType).Default(stServer);
  props.Add("TransIsolation", &TAsaSession::TransIsolation, &TAsaSession::SetTransIsolation)
      .Default(atUnchanged);
  props.Add("WantExceptions", &TOrvaneSession::WantExceptions, &TOrvaneSession::SetWantExceptions)
      .Default(false);
  props.Add("WantRowCounts", &TAsaSession::WantRowCounts, &TAsaSession::SetWantRowCounts).Default(false);
  props.Event("AfterConnect", &TOrvaneSession::AfterConnect);
  props.Event("BeforeConnect", &TOrvaneSession::BeforeConnect);
  props.Event("AfterDisconnect", &TOrvaneSession::AfterDisconnect);
  props.Event("BeforeDisconnect", &TOrvaneSession::BeforeDisconnect);
  props.Event("OnBackup", &TAsaSession::OnBackup);
  props.Event("OnConnectionTerminated", &TOrvaneSession::OnConnectionTerminated);
  props.Event("OnError", &TOrvaneSession::OnError);
  props.Event("OnServerFinish", &TAsaSession::OnServerFinish);
  props.Event("OnServerMessage", &TAsaSession::OnServerMessage);
  props.Event("OnServerStart", &TAsaSession::OnServerStart);
  props.Event("OnServerWait", &TAsaSession::OnServerWait);
}

// The setters use this to skip server work while properties are being loaded from a stream.
bool TAsaSession::Reading() const { return ComponentState().Contains(csReading); }

// Library binding ------------------------------------------------------------

int TAsaSession::GetLibraryReferenceCount() { return LibraryReferenceCount; }

void TAsaSession::SetLibraryReferenceCount(int count) { LibraryReferenceCount = count; }

// When no LibraryPath is set, searches for each candidate name in turn and keeps the folder and
// name of the first hit. It then enters that folder, turns a relative folder into an absolute one
// and loads the library by its full name.
void TAsaSession::InternalLoadLibrary() {
  const std::vector<std::string> names = AsaLibraryFileNames(FLibraryFile);
  std::string path = Trim(FLibraryPath);
  std::string found;  // the name the search found, when it searched
  if (path.empty()) {
    for (const std::string& name : names) {
      std::string folder;
      if (FindLibrary(name, "", folder)) {
        path = folder;
        found = name;
        break;
      }
    }
  }
  if (!path.empty() && path.back() != PathDelim) path += PathDelim;

  TCurrentDirGuard currentDir;
  // Entering the folder also checks that it exists; failure raises with the folder and the
  // system's message.
  if (!path.empty() && !currentDir.Change(path))
    RaiseLastError<EAsaException>(
        ORVANE_ERR_LIB_PATH_NOT_FOUND.Load() + " (" + path + "," + LastOSErrorMessage() + ")", 0);
  // A folder given relative to the caller's current folder is named from the
  // folder just entered, so that the full names below still reach it.
  if (!path.empty() && path.front() != PathDelim) {
    std::string entered = GetCurrentDir();
    if (!entered.empty()) path = entered.back() == PathDelim ? entered : entered + PathDelim;
  }

  // The library is loaded from the folder it was found in by its full name:
  // here the current folder does not take part in the loader's own search,
  // and a same-named library beside the program must not win over it.
  HMODULE handle = 0;
  if (!found.empty()) {
    handle = LoadLibrary(path + found);
  } else {
    for (const std::string& name : names) {
      // An empty name stays empty: joined to the folder it would name the folder.
      bool bare = path.empty() || name.empty() || name.find('/') != std::string::npos;
      handle = LoadLibrary(bare ? name : path + name);
      if (handle != 0) break;
    }
  }
  // The handle is stored even when it is 0, before raising, so unloading sees no library.
  LibraryHandle = handle;
  if (handle == 0)
    RaiseLastError<EAsaException>(
        ORVANE_ERR_LIB_LOAD_FAILED.Load() + " (" + FLibraryFile + "," + LastOSErrorMessage() + ")", 0);
  // Holds the absolute folder ending in the delimiter, or an empty string when no folder was used.
  LibraryDirectory = path;
}

// The entry points are cleared before the library is freed, so none points into unmapped code.
void TAsaSession::InternalUnLoadLibrary() {
  if (LibraryHandle == 0) return;
  InternalUnloadLoadProcs();
  FreeLibrary(LibraryHandle);
  LibraryHandle = 0;
  LibraryDirectory.clear();
}

void TAsaSession::InternalLoadProcs() {
  void* const dummy = reinterpret_cast<void*>(&OrvDummyProc);
  for (int i = 0; i < aepCount; ++i) {
    // These three are probed before use, so their absence must stay visible.
    const bool optional =
        i == aep_db_string_ping_server || i == aep_db_version_check || i == aep_db_locate_servers;
    // Missing required entries get a dummy procedure; the three optional ones stay null, so
    // AsaEntryBound can report their absence.
    OrvInternalAssignProcAddress(EntryPointTable[i], GetProcAddress(LibraryHandle, AsaEntryPointNames[i]),
                                 optional ? nullptr : dummy);
  }
}

void TAsaSession::InternalUnloadLoadProcs() { std::fill(std::begin(EntryPointTable), std::end(EntryPointTable), nullptr); }

// On unload, unlinks this session and finalises its SQLCA. On load, initialises the SQLCA, links
// the session, points the program record at it, detects the library generation and stamps the
// SQLCA header.
void TAsaSession::SetLibraryLoaded(bool value) {
  TOrvaneSession::SetLibraryLoaded(value);
  if (!value) {
    UnlinkLoaded();
    ASA_CALL(db_fini, &SQLCA);
    return;
  }
  if (ASA_CALL(db_init, &SQLCA) == 0) RaiseLastError<EAsaException>(ORVANE_ERR_LIB_INIT_FAILED.Load(), 0);
  SqlcaPointer = &SQLCA;
  LinkLoaded();
  ProgramRecord.SqlcaPointerRef = &SqlcaPointer;

  // Generation 7 needs both a passing check for 7 and "dblib7" in the lower-cased file name; a
  // library named libdblib6.so that passes the check for 7 still falls through to the check for 6.
  LibNoVersionCheck = LibVersionOld = LibVersion6 = LibVersion7 = false;
  if (!AsaEntryBound(aep_db_version_check)) {
    LibNoVersionCheck = true;
  } else if (ASA_CALL(db_version_check, 7u) != 0 && LowerCase(FLibraryFile).find("dblib7") != std::string::npos) {
    LibVersion7 = true;
  } else if (ASA_CALL(db_version_check, 6u) != 0) {
    LibVersion6 = true;
  } else {
    LibVersionOld = true;
  }
  AsaSetProgramVersion(AsaGenerationNumber());

  // The identifier is cleared and then receives the five letters and their terminating zero.
  std::memset(SQLCA.sqlcaid, 0, sizeof SQLCA.sqlcaid);
  std::memcpy(SQLCA.sqlcaid, "SQLCA", 6);
  SQLCA.sqlcabc = sizeof(::SQLCA);
}

// Appends this session to a global doubly linked list whose tail is LastLoadedSession; the linked
// flag prevents a second insertion.
void TAsaSession::LinkLoaded() {
  if (FLoadedLinked) return;
  FLoadedPrevious = LastLoadedSession;
  FLoadedNext = nullptr;
  if (LastLoadedSession != nullptr) LastLoadedSession->FLoadedNext = this;
  LastLoadedSession = this;
  FLoadedLinked = true;
}

// Removes this session from the list. The tail moves back to its predecessor when this session was
// the tail.
void TAsaSession::UnlinkLoaded() {
  if (!FLoadedLinked) return;
  if (FLoadedPrevious != nullptr) FLoadedPrevious->FLoadedNext = FLoadedNext;
  if (FLoadedNext != nullptr) FLoadedNext->FLoadedPrevious = FLoadedPrevious;
  if (LastLoadedSession == this) LastLoadedSession = FLoadedPrevious;
  FLoadedPrevious = FLoadedNext = nullptr;
  FLoadedLinked = false;
  // The record must not keep pointing into a session that is going away.
  if (ProgramRecord.SqlcaPointerRef == &SqlcaPointer)
    ProgramRecord.SqlcaPointerRef = LastLoadedSession != nullptr ? &LastLoadedSession->SqlcaPointer : nullptr;
}

// Errors ---------------------------------------------------------------------

std::string TAsaSession::StateText() const {
  // The state field need not be zero-terminated, so strnlen bounds the copy to the field.
  return std::string(SQLCA.sqlstate, strnlen(SQLCA.sqlstate, sizeof SQLCA.sqlstate));
}

// Code 0 clears the error and returns true. A positive code records a warning and returns false
// without the event or a raise. A negative code records the error, fires OnError and raises only
// when raiseOnError is set. For the two codes tested below, a connected session is also
// disconnected.
bool TAsaSession::Check(void* /*context*/, int /*code*/, int /*extra*/, bool raiseOnError) {
  const int32_t code = SQLCA.sqlcode;
  LastErrorCode = code;
  LastError.clear();
  if (code == 0) return true;

  char buffer[512] = {};
  ASA_CALL(sqlerror_message, &SQLCA, buffer, int(sizeof buffer));
  // Forces a terminator even if the library filled the whole buffer.
  buffer[sizeof buffer - 1] = '\0';
  const std::string message = buffer;
  if (code > 0) {
    LastError = Format("Warning: %s (%s)", message, StateText());
    return false;
  }
  LastError = Format("Error %d: %s (%s)", code, message, StateText());
  LastErrorCode = code;
  if (OnError) OnError(this);
  if ((code == -101 || code == -308) && Connected()) {
    SetConnected(false);
    if (OnConnectionTerminated) OnConnectionTerminated(this);
    LastError = Format("Error %d: %s", code, message);
    // The error is recorded again because SetConnected(false) and the event run after it was first
    // set.
    LastErrorCode = code;
  }
  if (raiseOnError) RaiseLastError<EAsaException>(LastError, LastErrorCode);
  return false;
}

// Transactions and options ----------------------------------------------------

void TAsaSession::InternalCommit() {
  // Makes sure the library is loaded before the commit call; Check then reports the outcome
  // according to FWantExceptions.
  InternalLibraryHandleNeeded();
  ASA_DBPP(dbpp_commit, &SQLCA, 0u);
  Check(FWantExceptions);
}

void TAsaSession::InternalRollback() {
  InternalLibraryHandleNeeded();
  ASA_DBPP(dbpp_rollback, &SQLCA, 0u);
  Check(FWantExceptions);
}

// Reads an option as text of at most 30 characters into a 31-byte buffer. value is cleared first,
// so a failure leaves it empty.
bool TAsaSession::GetOption(const char* name, std::string& value) {
  value.clear();
  InternalLibraryHandleNeeded();
  std::string optionName = name != nullptr ? name : "";
  TSqldaHolder sqlda(*this, 1);
  char buffer[31] = {};
  sqlda.Get()->sqld = sqlda.Get()->sqln;
  SQLVAR& var = sqlda.Var(0);
  var.sqltype = ESQL_STRING;
  var.sqllen = 30;
  var.sqldata = buffer;
  ASA_DBPP(dbpp_getoption, &SQLCA, 0u, nullptr, optionName.data(), sqlda.Get());
  bool ok = Check(FWantExceptions);
  if (ok) value.assign(buffer, strnlen(buffer, sizeof buffer));
  return ok;
}

// A null name or value becomes empty. An overlong value raises before any allocation. sqllen
// counts the terminator, so "ON" is sent with length 3, and the cap of 32766 keeps the length
// within 16 bits.
bool TAsaSession::SetOption(const char* name, const char* value) {
  InternalLibraryHandleNeeded();
  std::string optionName = name != nullptr ? name : "";
  std::string text = value != nullptr ? value : "";
  if (text.size() > size_t(MaxOptionValueLength))
    RaiseLastError<EAsaException>(
        Format(SAsaOptionValueTooLong, optionName, int(text.size()), MaxOptionValueLength), 0);
  TSqldaHolder sqlda(*this, 1);
  sqlda.Get()->sqld = sqlda.Get()->sqln;
  SQLVAR& var = sqlda.Var(0);
  var.sqltype = ESQL_STRING;
  var.sqllen = static_cast<int16_t>(text.size() + 1);
  var.sqldata = text.data();
  ASA_DBPP(dbpp_setoption, &SQLCA, 1u, nullptr, optionName.data(), sqlda.Get());
  return Check(FWantExceptions);
}

// Setters ----------------------------------------------------------------------

void TAsaSession::SetServerType(TAsaServerType value) {
  // An out-of-range value raises. Changing the type disconnects the session, except while
  // properties are being loaded.
  if (value > stWorkgroup) RaiseLastError<EAsaException>(Format(SAsaBadEnumValue, "ServerType", int(value)), 0);
  if (!Reading() && value != FServerType) SetConnected(false);
  FServerType = value;
}

// levels is indexed by the enumeration value, so its order must follow TAsaTransIsolation.
// atUnchanged and property loading send nothing to the server, but the field is stored in every
// case that does not raise.
void TAsaSession::SetTransIsolation(TAsaTransIsolation value) {
  if (value > atSerializable)
    RaiseLastError<EAsaException>(Format(SAsaBadEnumValue, "TransIsolation", int(value)), 0);
  if (!Reading() && value != atUnchanged) {
    static const char* const levels[] = {"", "0", "1", "2", "3"};
    SetOption("isolation_level", levels[value]);
  }
  FTransIsolation = value;
}

// Reads the server's current setting and writes it only when it differs. If the read fails,
// nothing is written, and the field is stored either way.
void TAsaSession::SetWantRowCounts(bool value) {
  if (!Reading()) {
    const char* wanted = value ? "ON" : "OFF";
    std::string current;
    if (GetOption("row_counts", current) && current != wanted) SetOption("row_counts", wanted);
  }
  FWantRowCounts = value;
}
