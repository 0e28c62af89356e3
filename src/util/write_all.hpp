#pragma once
// Writing a whole text to a descriptor, however many writes it takes.

#include <string_view>

namespace fw {

// Writes all of `text` to `fd`, writing again after a short write or a
// signal's interruption. 0 once everything is written, else the errno of
// the write that failed (EIO when the descriptor took nothing).
int write_all(int fd, std::string_view text);

// The same over a socket, through send(2) with MSG_NOSIGNAL: a peer that
// has gone is an EPIPE, never a SIGPIPE.
int send_all(int fd, std::string_view text);

}  // namespace fw
