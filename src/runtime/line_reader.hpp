#pragma once
// Line-by-line reading of a pipe through an 8192-byte buffer. A line may be
// of any length; it must be valid UTF-8.

#include <asio/awaitable.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <array>
#include <string>

#include "util/result.hpp"

namespace fw {

class LineReader {
 public:
  explicit LineReader(asio::posix::stream_descriptor pipe) : pipe_(std::move(pipe)) {}

  // Replaces `line` with the bytes up to and including the next line feed,
  // or up to the end of the stream. Returns the number of bytes read, 0 at
  // the end of the stream. A line that is not valid UTF-8 is an error
  // ("stream did not contain valid UTF-8"), as is a failed read.
  asio::awaitable<Result<std::size_t>> read_line(std::string& line);

 private:
  asio::posix::stream_descriptor pipe_;
  std::array<char, 8192> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace fw
