// Child processes with pipes, and under a pseudo-terminal.
#include "ProgramRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace orvtest {

namespace {

// The pointers borrow the buffers of argv's strings, so argv must outlive every use of the result;
// the trailing nullptr ends the list as execv requires.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// A normal exit gives its code; a signal gives 128 plus its number, so SIGKILL (9) gives 137;
// anything else gives -1.
int StatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

// Three pipes become the child's standard input, output and error; the parent feeds input and
// drains both outputs in one poll loop, so neither side stalls on a full pipe.
TRunResult RunProgram(const std::vector<std::string>& argv, const std::string& input,
                      std::chrono::seconds timeout) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> args = ArgvOf(argv);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The originals are closed after dup2; the read loop relies on the child holding no copy of
    // out[1] or err[1], or end of file never comes.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    execv(args[0], args.data());
    // Reached only when execv fails; _exit leaves the stdio buffers and exit handlers copied by
    // fork alone.
    _exit(127);
  }
  // Without closing its own out[1] and err[1], the parent would keep the write ends open and its
  // reads would never see end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Non-blocking, so a write larger than the pipe's room returns in part instead of stalling the
  // loop while the child waits to have its output read.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  // Ignored for the whole process: a write to a child that stopped reading then fails with EPIPE
  // instead of ending the test program.
  signal(SIGPIPE, SIG_IGN);
  TRunResult result;
  size_t written = 0;
  int inFd = in[1];
  // With no input the child sees end of file at once.
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    // After the kill the loop stops; the waitpid below reaps the child, and the status becomes
    // 137.
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      result.Err += "\n[killed: the program overran its time]\n";
      break;
    }
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {out[0], POLLIN, 0};
    if (errOpen) fds[n++] = {err[0], POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    // The 200 ms limit lets the deadline be checked while the child is silent; EINTR only retries,
    // any other poll failure ends the reading.
    if (poll(fds, static_cast<nfds_t>(n), 200) < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        ssize_t w = write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // A failure other than EAGAIN (EPIPE when the child is gone) counts all input as written,
        // so stdin is closed and no longer polled.
        if (w < 0 && errno != EAGAIN) written = input.size();
        if (written == input.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buffer[8192];
      // A hang-up also sets revents; read then returns 0, and that or an error marks the stream
      // closed.
      ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
      std::string& target = fds[i].fd == out[0] ? result.Out : result.Err;
      if (r > 0) {
        target.append(buffer, static_cast<size_t>(r));
      } else {
        (fds[i].fd == out[0] ? outOpen : errOpen) = false;
      }
    }
  }
  // Input can still be open when both outputs closed before all of it was written.
  if (inFd >= 0) close(inFd);
  close(out[0]);
  close(err[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  result.Status = StatusOf(raw);
  return result;
}

// forkpty gives the child a new terminal of rows by columns as its standard streams; FMaster is
// the parent's end, which Send writes and ReadSome reads.
TTerminalRun::TTerminalRun(const std::vector<std::string>& argv, int rows, int columns,
                           const std::vector<std::string>& environment) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  std::vector<char*> args = ArgvOf(argv);
  FPid = forkpty(&FMaster, nullptr, nullptr, &ws);
  if (FPid < 0) throw std::runtime_error("forkpty failed");
  if (FPid == 0) {
    // putenv keeps the given pointers, which point into environment's strings; they stay valid
    // because the child execs right after.
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    execv(args[0], args.data());
    _exit(127);
  }
}

// Only when Wait recorded no status: the program is killed and reaped so that no process outlives
// a failed test.
TTerminalRun::~TTerminalRun() {
  if (FStatus < 0 && FPid > 0) {
    kill(FPid, SIGKILL);
    int raw = 0;
    waitpid(FPid, &raw, 0);
  }
  if (FMaster >= 0) close(FMaster);
}

// Partial writes are resumed; EINTR retries; any other failure or zero-byte write drops the rest
// of keys.
void TTerminalRun::Send(const std::string& keys) {
  size_t done = 0;
  while (done < keys.size()) {
    ssize_t w = write(FMaster, keys.data() + done, keys.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

// True on data and on a poll timeout or failure; false only when read returns nothing or fails
// (EIO on Linux once the child's side closed).
bool TTerminalRun::ReadSome(int milliseconds) {
  pollfd fd{FMaster, POLLIN, 0};
  if (poll(&fd, 1, milliseconds) <= 0) return true;
  char buffer[4096];
  ssize_t r = read(FMaster, buffer, sizeof buffer);
  if (r <= 0) return false;  // the program ended and closed the terminal
  FOutput.append(buffer, static_cast<size_t>(r));
  return true;
}

// The search starts at FConsumed, so each call finds text only after the previous match; with
// FOutput "a> b> " and text "> ", the first call returns "a> " and sets FConsumed to 3, the next
// returns " b> ".
std::string TTerminalRun::WaitFor(const std::string& text, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    size_t at = FOutput.find(text, FConsumed);
    if (at != std::string::npos) {
      std::string got = FOutput.substr(FConsumed, at + text.size() - FConsumed);
      FConsumed = at + text.size();
      return got;
    }
    // The deadline is checked after the search, so text already read is found even with a zero
    // timeout.
    if (std::chrono::steady_clock::now() > deadline) return {};
    if (!ReadSome(100)) {
      // Nothing more will come; one last look.
      if (FOutput.find(text, FConsumed) == std::string::npos) return {};
    }
  }
}

// Polls with WNOHANG while draining the terminal; a program blocked writing to a full terminal
// would never end otherwise. Once FStatus is set, later calls return it at once.
int TTerminalRun::Wait(std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (FStatus < 0) {
    int raw = 0;
    pid_t r = waitpid(FPid, &raw, WNOHANG);
    if (r == FPid) {
      FStatus = StatusOf(raw);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(FPid, SIGKILL);
      waitpid(FPid, &raw, 0);
      // The same number StatusOf gives for a SIGKILL, 137.
      FStatus = 128 + SIGKILL;
      break;
    }
    ReadSome(100);  // keeps the terminal drained
  }
  return FStatus;
}

}  // namespace orvtest
