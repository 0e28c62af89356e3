#pragma once
// libcurl transfers run by the runtime without holding a thread: a multi
// handle whose sockets are watched with descriptor waits and whose time-outs
// come from one timer (libcurl's multi_socket interface). Every call into
// the multi handle is made on one strand, so callbacks and socket actions
// never run at the same time.
//
// Lifetime: every pending wait holds the driver, and a transfer that is
// still running belongs to the awaiting coroutine. When the runtime stops,
// its pending operations are destroyed unrun; the transfer is then taken
// out of the multi handle and nothing waits for the network.

#include <curl/curl.h>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#include <map>
#include <memory>

#include "util/result.hpp"

namespace fw {

// curl_global_init, once per process, before the first handle is made.
bool curl_library_ready();

class CurlMulti : public std::enable_shared_from_this<CurlMulti> {
 public:
  // Fails with a text when libcurl cannot make a multi handle.
  static Result<std::shared_ptr<CurlMulti>> create(const asio::any_io_executor& executor);
  ~CurlMulti();
  CurlMulti(const CurlMulti&) = delete;
  CurlMulti& operator=(const CurlMulti&) = delete;

  // Runs the transfer set up in `easy` to its end and gives its result
  // code. The caller keeps `easy` alive and untouched until then; one
  // transfer per easy handle at a time. Connections stay cached in this
  // multi handle for its next transfers.
  asio::awaitable<CURLcode> perform(CURL* easy);

 private:
  struct Watch;
  struct Transfer;
  using Strand = asio::strand<asio::any_io_executor>;

  CurlMulti(const asio::any_io_executor& executor, CURLM* multi);

  static asio::awaitable<CURLcode> run_on_strand(std::shared_ptr<CurlMulti> self, CURL* easy);
  static int on_socket(CURL* easy, curl_socket_t socket, int what, void* self, void* socket_data);
  static int on_timer(CURLM* multi, long timeout_ms, void* self);
  int watch(curl_socket_t socket, int what);
  void arm(const std::shared_ptr<Watch>& watch);
  void on_ready(const std::shared_ptr<Watch>& watch, int direction, const asio::error_code& ec);
  void act(curl_socket_t socket, int events);
  void finish_done();
  void fail_all(CURLcode result);
  static void settle(Transfer& transfer, CURLcode result);
  void take_out(CURL* easy);

  Strand strand_;
  CURLM* multi_;
  asio::steady_timer timer_;
  std::map<curl_socket_t, std::shared_ptr<Watch>> watches_;
  std::map<CURL*, Transfer*> transfers_;
  bool closing_ = false;  // set while the multi handle is cleaned up
};

}  // namespace fw
