#include "desktop/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "core/os_error.hpp"

extern char** environ;  // NOLINT: the process environment, handed on to the program unchanged

namespace vellamorth::desktop {
namespace {

using Clock = std::chrono::steady_clock;

// Without a process file descriptor to wait on, the end of the program is looked for this often.
constexpr int kPollSliceMs = 10;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A started program and what it has written so far.
struct Child {
  pid_t pid = -1;
  int out = -1;  // read ends of the output pipes (non-blocking), -1 once at their end
  int err = -1;
  int pidfd = -1;  // readable once the program has ended; -1 where the system has none
  std::string out_text;
  std::string err_text;
  bool reaped = false;
  bool exited_ok = false;

  void close_all() {
    close_fd(out);
    close_fd(err);
    close_fd(pidfd);
  }
};

// Reads what the pipe holds now. At its end (or on an error) the pipe is closed.
void drain(int& fd, std::string& text) {
  std::array<char, 8192> buf{};
  while (fd >= 0) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n > 0) {
      text.append(buf.data(), static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      close_fd(fd);
    }
  }
}

bool try_reap(Child& c) {
  int status = 0;
  pid_t r = 0;
  do {
    r = ::waitpid(c.pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  c.reaped = true;
  // r < 0 (ECHILD): someone else collected it, so how it ended is unknown; that is no success.
  c.exited_ok = r == c.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return true;
}

// Collects output until the program has ended, or until `deadline` passes (none: no limit).
// Returns whether it ended. Output that a program's descendants write after it ended is not
// waited for.
bool pump(Child& c, std::optional<Clock::time_point> deadline) {
  for (;;) {
    if (try_reap(c)) {
      drain(c.out, c.out_text);
      drain(c.err, c.err_text);
      return true;
    }
    int timeout_ms = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return false;
      timeout_ms = static_cast<int>(std::min<long long>(left, 60'000));
    }
    if (c.pidfd < 0) timeout_ms = timeout_ms < 0 ? kPollSliceMs : std::min(timeout_ms, kPollSliceMs);

    std::array<pollfd, 3> fds{};
    nfds_t n = 0;
    for (int fd : {c.out, c.err, c.pidfd}) {
      if (fd >= 0) fds[n++] = pollfd{fd, POLLIN, 0};
    }
    if (::poll(fds.data(), n, timeout_ms) < 0 && errno != EINTR) return false;
    drain(c.out, c.out_text);
    drain(c.err, c.err_text);
  }
}

// A program past its time limit finishes on its own; a thread of its own takes its output and
// collects its exit, so that it leaves no zombie behind.
void leave_running(Child c) {
  try {
    std::thread([c = std::move(c)]() mutable {
      (void)pump(c, std::nullopt);
      c.close_all();
    }).detach();
  } catch (const std::system_error&) {
    c.close_all();  // no thread to spare: the process collects it at its own end
  }
}

Status spawn(const std::vector<std::string>& argv, Output output, Child& child) {
  std::array<int, 2> out_pipe{-1, -1};
  std::array<int, 2> err_pipe{-1, -1};
  if (output == Output::Capture) {
    if (::pipe2(out_pipe.data(), O_CLOEXEC) != 0) return make_error(core::os_error_text(errno));
    if (::pipe2(err_pipe.data(), O_CLOEXEC) != 0) {
      const int e = errno;
      close_fd(out_pipe[0]);
      close_fd(out_pipe[1]);
      return make_error(core::os_error_text(e));
    }
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output == Output::Capture) {
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  }
  // Nothing else of ours (the window's sockets, open files) reaches the program.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // The program starts with no signal blocked and SIGPIPE at its default, whatever the window
  // toolkit did to ours.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));  // NOLINT: posix_spawn's type
  args.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argv.front().c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close_fd(out_pipe[1]);
  close_fd(err_pipe[1]);
  if (rc != 0) {
    close_fd(out_pipe[0]);
    close_fd(err_pipe[0]);
    return make_error(core::os_error_text(rc));
  }

  child.pid = pid;
  child.out = out_pipe[0];
  child.err = err_pipe[0];
  for (int fd : {child.out, child.err}) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  child.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));  // close-on-exec by nature
  return {};
}

}  // namespace

Result<ProgramRun> run_program(const std::vector<std::string>& argv, Output output, std::chrono::milliseconds limit) {
  if (argv.empty()) return make_error(core::os_error_text(EINVAL));
  Child child;
  if (Status st = spawn(argv, output, child); !st) return make_error(st.error());

  ProgramRun run;
  if (!pump(child, Clock::now() + limit)) {
    run.timed_out = true;
    leave_running(std::move(child));
    return run;
  }
  child.close_all();
  run.succeeded = child.exited_ok;
  run.out = std::move(child.out_text);
  run.err = std::move(child.err_text);
  return run;
}

}  // namespace vellamorth::desktop
