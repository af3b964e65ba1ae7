// orvisql [options] [SCRIPT]: interactive SQL on a database through the
// driver's session and statements. Exit status: 0 when everything ran, 1
// when the connection failed, a statement failed under --bail, or a script
// met errors, 2 for bad options.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "AsaSession.h"
#include "Commands.h"
#include "FormatSettings.h"
#include "Interrupt.h"
#include "LineSource.h"
#include "Options.h"
#include "OrvException.h"
#include "Pager.h"
#include "Shell.h"
#include "StatementReader.h"
#include "TerminalText.h"

namespace {

using namespace orvisql;

// A failure's text: the driver's message, with its code when the message
// does not carry it already.
std::string FailureText(const std::exception& e) {
  std::string text = e.what();
  // Only the driver's exceptions carry a code; other failures keep their text as it is.
  if (auto* d = dynamic_cast<const EOrvaneException*>(&e)) {
    const std::string code = std::to_string(d->ErrorCode);
    // A zero code adds nothing, and any occurrence of the code's digits in the message counts as
    // carrying it.
    if (d->ErrorCode != 0 && text.find(code) == std::string::npos) text += " (code " + code + ")";
  }
  return text;
}

// A statement or command as the prompt would have shown it.
std::string EchoText(const TInputItem& item) {
  std::string text = "orvisql> ";
  // Each line after the first gets the continuation prompt, and a statement gets back a ';' even
  // though the reader cut it off.
  for (char c : item.Text) text += c == '\n' ? std::string("\n   ...> ") : std::string(1, c);
  return text + (item.Kind == TInputItem::Statement ? ";\n" : "\n");
}

int Run(const TOptions& options) {
  int scriptFd = STDIN_FILENO;
  if (!options.Script.empty()) {
    scriptFd = open(options.Script.c_str(), O_RDONLY | O_CLOEXEC);
    if (scriptFd < 0) {
      std::fprintf(stderr, "orvisql: cannot read the script %s: %s\n", options.Script.c_str(), std::strerror(errno));
      // An unreadable script is treated as an option error, exit status 2.
      return 2;
    }
  }
  // Only standard input on a terminal is interactive; a pipe is read like a script.
  const bool interactive = options.Script.empty() && isatty(STDIN_FILENO);
  const std::string where = !options.Script.empty() ? options.Script + ":" : interactive ? "" : "line ";

  if (!options.Database.empty() && options.ServerType != "client") {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(options.Database, ec)) {
      std::fprintf(stderr, "orvisql: no database file %s (tools/orvinit FILE creates one)\n",
                   options.Database.c_str());
      if (scriptFd != STDIN_FILENO) close(scriptFd);
      return 1;
    }
  }

  // Dates and times are shown and read the ISO way (2024-03-18 12:00:00).
  FormatSettings.ShortDateFormat = "yyyy-mm-dd";
  FormatSettings.DateSeparator = '-';
  FormatSettings.LongTimeFormat = "hh:nn:ss";
  FormatSettings.TimeSeparator = ':';

  TAsaSession session(nullptr);
  ApplyOptions(options, session);
  session.SetWantExceptions(true);
  session.SetAutoCommit(true);
  // With autocommit off, what was not committed when orvisql ends is rolled
  // back, as a transaction left open would be.
  session.SetCommitOnDisconnect(false);
  int status = 0;
  {
    TPager pager(interactive);
    TInterruptWatcher watcher(session, interactive);
    TShell shell(session, pager, watcher);
    try {
      TInterruptWatcher::TRequest request(watcher);
      session.SetConnected(true);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "orvisql: cannot connect: %s\n", FailureText(e).c_str());
      if (scriptFd != STDIN_FILENO) close(scriptFd);
      return 1;
    }
    if (interactive)
      pager.Write("connected to " + EngineName(session) + " as " + session.LoginUser() +
                  "; \\help lists the commands, \\quit leaves\n");

    std::string history;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
      history = std::string(home) + "/.orvisql_history";
    std::unique_ptr<TLineSource> input =
        interactive ? NewEditorSource(history) : NewPlainSource(scriptFd, scriptFd != STDIN_FILENO);

    TStatementReader reader;
    int errors = 0;
    bool quit = false;
    auto runItem = [&](const TInputItem& item) {
      if (options.Echo) pager.Write(EchoText(item));
      try {
        if (item.Kind == TInputItem::Command) {
          if (RunCommand(shell, item.Text) == TCommandResult::Quit) quit = true;
        } else {
          // Only statements go through InputText; a character outside the code page raises EUsage
          // and counts as an error like any other.
          shell.RunStatement(InputText(item.Text));
        }
        return;
      } catch (const EUsage& e) {
        // A usage error's text is printed bare, while other failures go through FailureText; at a
        // terminal no location is printed.
        std::fprintf(stderr, "%s%serror: %s\n", where.c_str(), where.empty() ? "" : (std::to_string(item.Line) + ": ").c_str(), e.what());
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s%serror: %s\n", where.c_str(), where.empty() ? "" : (std::to_string(item.Line) + ": ").c_str(), FailureText(e).c_str());
      }
      std::fflush(stderr);
      ++errors;
      // With --bail the first failure sets status 1 and stops reading, which also skips the items
      // left on the same line.
      if (options.Bail) {
        status = 1;
        quit = true;
      }
    };
    while (!quit) {
      std::string line;
      TLineSource::TResult r = input->Read(reader.Pending() ? "   ...> " : "orvisql> ", line);
      // An interrupt at the prompt drops the statement being typed and prompts again.
      if (r == TLineSource::Interrupted) {
        reader.Discard();
        continue;
      }
      if (r == TLineSource::EndOfInput) {
        // At end of input, a statement with no closing ';' or "go" still runs.
        for (const TInputItem& item : reader.Finish()) {
          if (quit) break;
          runItem(item);
        }
        break;
      }
      if (!line.empty()) input->Remember(line);
      for (const TInputItem& item : reader.AddLine(line)) {
        if (quit) break;
        runItem(item);
      }
    }
    // After end of input at a terminal a newline is written; \quit and --bail end without it.
    if (interactive && !quit) pager.Write("\n");
    // In a script or pipe any error makes the status 1, even without --bail; at a terminal only
    // --bail sets it.
    if (errors > 0 && !interactive) status = 1;
  }
  try {
    session.SetConnected(false);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvisql: while disconnecting: %s\n", FailureText(e).c_str());
    // A failed disconnect turns success into 1 but keeps an earlier failure status.
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::optional<TOptions> options = ParseOptions(argc, argv, error);
  // Bad options exit with 2, and help with 0, before any file is opened or any connection is made.
  if (!options) {
    std::fprintf(stderr, "orvisql: %s (orvisql --help lists the options)\n", error.c_str());
    return 2;
  }
  if (options->Help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  return Run(*options);
}
