#pragma once
// Child processes: the daemon with three pipes read and written through Asio,
// short programs (ps, kill, xdg-open) run to completion, and the shell
// plug-in's programs. Every child of the application is started by
// start_child, so each gets its three standard streams and no other
// descriptor of the application, default handling of SIGPIPE and an empty
// signal mask.

#include <sys/types.h>

#include <asio/any_io_executor.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <functional>
#include <string>
#include <vector>

#include "util/result.hpp"
#include "util/unique_fd.hpp"

namespace fw {

// How one standard stream of a child is connected: the application's own,
// /dev/null, or a pipe whose other end the parent keeps.
enum class StreamMode { inherit, null, pipe, capture = pipe };

struct ChildStreams {
  StreamMode in = StreamMode::null;
  StreamMode out = StreamMode::inherit;
  StreamMode err = StreamMode::inherit;
};

// A started child and the parent's ends of its pipes (empty where a
// stream is not a pipe). Nothing waits for the child: the caller does.
struct StartedChild {
  pid_t pid = -1;
  UniqueFd stdin_pipe;   // write end
  UniqueFd stdout_pipe;  // read end
  UniqueFd stderr_pipe;  // read end
};

// Starts `program` (a path, or a name looked up in PATH) with `args`; the
// child inherits the environment and working directory. Descriptors 3 and
// above are closed in the child whatever their close-on-exec flag: a
// library's descriptor, or one the application's own parent left open,
// never reaches a child. The error is the system's text.
Result<StartedChild> start_child(const std::string& program, const std::vector<std::string>& args,
                                 const ChildStreams& streams);

// Waits for the child to end; its status as waitpid reports it.
int wait_for_child(pid_t pid);

// A spawned child with its standard streams piped. Dropping it closes the
// pipes but never kills the child, whose exit status is collected in the
// background so that no defunct process remains.
struct PipedChild {
  pid_t pid = -1;
  asio::posix::stream_descriptor stdin_pipe;   // write end
  asio::posix::stream_descriptor stdout_pipe;  // read end
  asio::posix::stream_descriptor stderr_pipe;  // read end
};

// Runs a body on a thread of its own that nobody joins; throws
// std::system_error when no thread can be started.
using ThreadStarter = std::function<void(std::function<void()>)>;
void start_detached_thread(std::function<void()> body);

// start_child with all three streams piped; the exit status is collected
// in the background on a thread of `start_thread`. When that thread cannot
// start, the child is killed and reaped and the start fails with the
// system's text.
Result<PipedChild> spawn_piped_child(const asio::any_io_executor& ex, const std::string& program,
                                     const std::vector<std::string>& args,
                                     const ThreadStarter& start_thread = start_detached_thread);

struct ProgramRun {
  int wait_status = 0;         // as waitpid reports it
  std::string captured_stdout;  // only with StreamMode::pipe
};

// Runs a program to completion, blocking the calling thread. Standard input
// is /dev/null; standard output may be captured (standard error may not).
Result<ProgramRun> run_program(const std::string& program, const std::vector<std::string>& args,
                               StreamMode stdout_mode, StreamMode stderr_mode);

bool exited_successfully(int wait_status);
// "exit status: 1", "signal: 9 (SIGKILL)", in the wording people know.
std::string describe_wait_status(int wait_status);

}  // namespace fw
