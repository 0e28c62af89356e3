#pragma once
// Child processes: the daemon with three pipes read and written through Asio,
// and short programs (ps, kill, xdg-open) run to completion.

#include <sys/types.h>

#include <asio/any_io_executor.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <string>
#include <vector>

#include "util/result.hpp"

namespace fw {

// A spawned child with its standard streams piped. Dropping it closes the
// pipes but never kills the child, whose exit status is collected in the
// background so that no defunct process remains.
struct PipedChild {
  pid_t pid = -1;
  asio::posix::stream_descriptor stdin_pipe;   // write end
  asio::posix::stream_descriptor stdout_pipe;  // read end
  asio::posix::stream_descriptor stderr_pipe;  // read end
};

// Starts `program` (a path, or a name looked up in PATH) with `args`; the
// child inherits the environment and working directory. The error is the
// system's text.
Result<PipedChild> spawn_piped_child(const asio::any_io_executor& ex, const std::string& program,
                                     const std::vector<std::string>& args);

enum class StreamMode { inherit, null, capture };

struct ProgramRun {
  int wait_status = 0;         // as waitpid reports it
  std::string captured_stdout;  // only with StreamMode::capture
};

// Runs a program to completion, blocking the calling thread. Standard input
// is /dev/null; standard output may be captured (standard error may not).
Result<ProgramRun> run_program(const std::string& program, const std::vector<std::string>& args,
                               StreamMode stdout_mode, StreamMode stderr_mode);

bool exited_successfully(int wait_status);
// "exit status: 1", "signal: 9 (SIGKILL)", in the wording people know.
std::string describe_wait_status(int wait_status);

}  // namespace fw
