// Running the command-line programs in tests: with standard input from a
// text and both outputs captured, or under a pseudo-terminal driven key by
// key. Timeouts are generous (the machine may be loaded); a program that
// overruns one is killed and the test fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace orvtest {

struct TRunResult {
  std::string Out;
  std::string Err;
  int Status = -1;  // the exit status, or 128 + the signal that ended it
};

// argv[0] is the program's path.
TRunResult RunProgram(const std::vector<std::string>& argv, const std::string& input,
                      std::chrono::seconds timeout = std::chrono::seconds(180));

class TTerminalRun {
public:
  TTerminalRun(const std::vector<std::string>& argv, int rows, int columns,
               const std::vector<std::string>& environment = {});
  ~TTerminalRun();
  TTerminalRun(const TTerminalRun&) = delete;
  TTerminalRun& operator=(const TTerminalRun&) = delete;

  void Send(const std::string& keys);
  // Waits until the output read since the last wait holds text; returns that
  // output up to and including text. Empty when the time ran out (the
  // output so far is in Seen()).
  std::string WaitFor(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(120));
  const std::string& Seen() const { return FOutput; }
  // Waits for the program to end; its exit status as in TRunResult.
  int Wait(std::chrono::seconds timeout = std::chrono::seconds(120));

private:
  bool ReadSome(int milliseconds);
  pid_t FPid = -1;
  int FMaster = -1;
  std::string FOutput;  // everything the program wrote
  size_t FConsumed = 0; // what WaitFor handed out already
  int FStatus = -1;
};

}  // namespace orvtest
