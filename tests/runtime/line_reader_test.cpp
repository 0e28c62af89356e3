#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>

#include <thread>

#include "runtime/line_reader.hpp"

namespace fw {
namespace {

struct Read {
  std::string line;
  bool ok;
  std::string error;
  std::size_t n;
};

// Feeds `bytes` through a real pipe (from another thread, so that large
// inputs do not fill the pipe before anyone reads) and reads every line.
std::vector<Read> read_all(const std::string& bytes) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  std::thread writer([&, fd = fds[1]] {
    std::string_view rest = bytes;
    while (!rest.empty()) {
      ssize_t n = ::write(fd, rest.data(), std::min<size_t>(rest.size(), 100000));
      if (n <= 0) break;
      rest.remove_prefix(static_cast<size_t>(n));
    }
    ::close(fd);
  });
  asio::io_context io;
  LineReader reader(asio::posix::stream_descriptor(io, fds[0]));
  // Named, so that the lambda (and so its captures) outlives the coroutine.
  auto read_lines = [&]() -> asio::awaitable<std::vector<Read>> {
    std::vector<Read> out;
    std::string line;
    for (;;) {
      auto r = co_await reader.read_line(line);
      out.push_back({line, r.ok(), r.ok() ? "" : r.error(), r.ok() ? *r : 0});
      if (!r.ok() || *r == 0) break;
    }
    co_return out;
  };
  auto fut = asio::co_spawn(io, read_lines(), asio::use_future);
  io.run();
  writer.join();
  return fut.get();
}

TEST(LineReader, SplitsAtLineFeedsKeepingThemAndEndsWithZero) {
  auto reads = read_all("one\r\ntwo\n\nlast-without-newline");
  ASSERT_EQ(reads.size(), 5u);
  EXPECT_EQ(reads[0].line, "one\r\n");
  EXPECT_EQ(reads[1].line, "two\n");
  EXPECT_EQ(reads[2].line, "\n");
  EXPECT_EQ(reads[3].line, "last-without-newline");
  EXPECT_TRUE(reads[4].ok);
  EXPECT_EQ(reads[4].n, 0u);
}

TEST(LineReader, LinesLongerThanTheBufferArriveWhole) {
  std::string big(10 * 1024 * 1024, 'x');
  auto reads = read_all(big + "\nnext\n");
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0].line.size(), big.size() + 1);
  EXPECT_EQ(reads[1].line, "next\n");
}

TEST(LineReader, InvalidUtf8IsAReadError) {
  // A multi-byte sequence split across the 8192-byte buffer is still valid.
  std::string split(8191, 'a');
  split += "\xC3\xA9\n";
  auto reads = read_all(split + "bad \xFF line\nnever\n");
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_TRUE(reads[0].ok);
  EXPECT_FALSE(reads[1].ok);
  EXPECT_EQ(reads[1].error, "stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace fw
