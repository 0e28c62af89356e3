#include "runtime/line_reader.hpp"

#include <asio/buffer.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include <cstring>

#include "util/utf8.hpp"

namespace fw {

asio::awaitable<Result<std::size_t>> LineReader::read_line(std::string& line) {
  line.clear();
  for (;;) {
    if (begin_ == end_) {
      // redirect_error is spelt the same in every Asio release (as_tuple
      // moved out of asio::experimental between them).
      std::error_code ec;
      const std::size_t n =
          co_await pipe_.async_read_some(asio::buffer(buffer_), asio::redirect_error(asio::use_awaitable, ec));
      if (ec == asio::error::eof) break;
      if (ec) co_return fail(ec.message());
      begin_ = 0;
      end_ = n;
      if (n == 0) break;
    }
    const char* start = buffer_.data() + begin_;
    const void* nl = std::memchr(start, '\n', end_ - begin_);
    const std::size_t take =
        nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) + 1 : end_ - begin_;
    line.append(start, take);
    begin_ += take;
    if (nl) break;
  }
  if (!is_valid_utf8(line)) co_return fail("stream did not contain valid UTF-8");
  co_return line.size();
}

}  // namespace fw
