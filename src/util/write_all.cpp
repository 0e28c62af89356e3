#include "util/write_all.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace fw {
namespace {

template <class Write>
int write_all_with(std::string_view text, Write write) {
  while (!text.empty()) {
    const ssize_t n = write(text);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

int write_all(int fd, std::string_view text) {
  return write_all_with(text, [fd](std::string_view rest) { return ::write(fd, rest.data(), rest.size()); });
}

int send_all(int fd, std::string_view text) {
  return write_all_with(text, [fd](std::string_view rest) {
    return ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
  });
}

}  // namespace fw
