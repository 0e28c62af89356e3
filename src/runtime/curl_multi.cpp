#include "runtime/curl_multi.hpp"

#include <asio/co_spawn.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include <chrono>
#include <exception>
#include <mutex>

namespace fw {

bool curl_library_ready() {
  static std::once_flag once;
  static CURLcode rc = CURLE_OK;
  std::call_once(once, [] { rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return rc == CURLE_OK;
}

// A socket libcurl asked to have watched. The descriptor stays libcurl's:
// the watch releases it from the reactor and never closes it.
struct CurlMulti::Watch {
  Watch(const Strand& strand, curl_socket_t fd) : socket(fd), descriptor(strand) {}
  ~Watch() { release(); }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  void release() {
    if (descriptor.is_open()) (void)descriptor.release();
  }

  curl_socket_t socket;
  asio::posix::stream_descriptor descriptor;
  int wanted = 0;        // CURL_POLL_IN, CURL_POLL_OUT or both
  bool reading = false;  // a read wait is pending
  bool writing = false;  // a write wait is pending
  bool removed = false;  // libcurl is done with this socket
};

// One running transfer, kept in the frame of the coroutine that awaits it.
struct CurlMulti::Transfer {
  Transfer(CurlMulti& owner, CURL* handle)
      : multi(owner), easy(handle), done_signal(owner.strand_, asio::steady_timer::time_point::max()) {}
  // A frame destroyed before the end (the runtime stopped): the transfer
  // leaves the multi handle, and with it every wait on its sockets.
  ~Transfer() {
    if (!done) multi.take_out(easy);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CurlMulti& multi;
  CURL* easy;
  asio::steady_timer done_signal;  // cancelled once the transfer has ended
  CURLcode result = CURLE_OK;
  bool done = false;
};

CurlMulti::CurlMulti(const asio::any_io_executor& executor, CURLM* multi)
    : strand_(asio::make_strand(executor)), multi_(multi), timer_(strand_) {}

Result<std::shared_ptr<CurlMulti>> CurlMulti::create(const asio::any_io_executor& executor) {
  if (!curl_library_ready()) return fail("the HTTP library could not be initialised");
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) return fail("the HTTP library could not make a multi handle");
  std::shared_ptr<CurlMulti> self(new CurlMulti(executor, multi));
  bool ok = curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::on_socket) == CURLM_OK;
  ok = ok && curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, self.get()) == CURLM_OK;
  ok = ok && curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::on_timer) == CURLM_OK;
  ok = ok && curl_multi_setopt(multi, CURLMOPT_TIMERDATA, self.get()) == CURLM_OK;
  if (!ok) return fail("the HTTP library refused the multi handle's callbacks");
  return self;
}

CurlMulti::~CurlMulti() {
  // No transfer is left: each one belongs to a coroutine frame that holds
  // this object. Cleaning up closes the cached connections; their watches
  // (none should remain) release their descriptors afterwards.
  closing_ = true;
  curl_multi_cleanup(multi_);
}

asio::awaitable<CURLcode> CurlMulti::perform(CURL* easy) {
  co_return co_await asio::co_spawn(strand_, run_on_strand(shared_from_this(), easy), asio::use_awaitable);
}

asio::awaitable<CURLcode> CurlMulti::run_on_strand(std::shared_ptr<CurlMulti> self, CURL* easy) {
  Transfer transfer(*self, easy);
  if (!self->transfers_.emplace(easy, &transfer).second) {
    // The handle is another transfer's: that one is left as it is.
    transfer.done = true;
    co_return CURLE_FAILED_INIT;
  }
  if (curl_multi_add_handle(self->multi_, easy) != CURLM_OK) {
    // libcurl may have linked the handle before it failed (when the timer
    // callback fails, for one): it leaves the multi handle here, not when
    // it is cleaned up after the multi handle has gone. Removing a handle
    // that was never added does nothing.
    self->take_out(easy);
    transfer.done = true;
    co_return CURLE_FAILED_INIT;
  }
  // libcurl asked for its first timer while the handle was added; from
  // here the socket waits and the timer drive the transfer to its end.
  asio::error_code signalled;
  co_await transfer.done_signal.async_wait(asio::redirect_error(asio::use_awaitable, signalled));
  // Only the transfer's end cancels the signal; any other wake-up leaves it
  // unfinished, and the frame's end takes it out of the multi handle.
  co_return transfer.done ? transfer.result : CURLE_ABORTED_BY_CALLBACK;
}

// libcurl's callbacks run inside calls made on the strand. They only
// start or end waits; no exception may cross libcurl's C frames.
int CurlMulti::on_socket(CURL*, curl_socket_t socket, int what, void* self, void*) {
  try {
    return static_cast<CurlMulti*>(self)->watch(socket, what);
  } catch (const std::exception&) {
    return -1;  // libcurl fails the transfers of this multi handle
  }
}

int CurlMulti::on_timer(CURLM*, long timeout_ms, void* self_ptr) {
  auto* self = static_cast<CurlMulti*>(self_ptr);
  try {
    if (timeout_ms < 0 || self->closing_) {
      self->timer_.cancel();
      return 0;
    }
    // Setting the expiry cancels the wait for the one before.
    self->timer_.expires_after(std::chrono::milliseconds(timeout_ms));
    self->timer_.async_wait([owner = self->shared_from_this()](const asio::error_code& ec) {
      if (!ec) owner->act(CURL_SOCKET_TIMEOUT, 0);
    });
    return 0;
  } catch (const std::exception&) {
    return -1;
  }
}

int CurlMulti::watch(curl_socket_t socket, int what) {
  auto found = watches_.find(socket);
  if (what == CURL_POLL_REMOVE) {
    if (found != watches_.end()) {
      // Pending waits end as aborted; libcurl may close the socket now.
      found->second->removed = true;
      found->second->release();
      watches_.erase(found);
    }
    return 0;
  }
  if (closing_) return 0;
  if (found == watches_.end()) {
    auto added = std::make_shared<Watch>(strand_, socket);
    asio::error_code ec;
    added->descriptor.assign(socket, ec);
    if (ec) return -1;
    found = watches_.emplace(socket, std::move(added)).first;
  }
  found->second->wanted = what;
  arm(found->second);
  return 0;
}

void CurlMulti::arm(const std::shared_ptr<Watch>& watch) {
  if ((watch->wanted & CURL_POLL_IN) != 0 && !watch->reading) {
    watch->reading = true;
    watch->descriptor.async_wait(asio::posix::descriptor_base::wait_read,
                                 [owner = shared_from_this(), watch](const asio::error_code& ec) {
                                   owner->on_ready(watch, CURL_CSELECT_IN, ec);
                                 });
  }
  if ((watch->wanted & CURL_POLL_OUT) != 0 && !watch->writing) {
    watch->writing = true;
    watch->descriptor.async_wait(asio::posix::descriptor_base::wait_write,
                                 [owner = shared_from_this(), watch](const asio::error_code& ec) {
                                   owner->on_ready(watch, CURL_CSELECT_OUT, ec);
                                 });
  }
}

void CurlMulti::on_ready(const std::shared_ptr<Watch>& watch, int direction, const asio::error_code& ec) {
  const bool reading = direction == CURL_CSELECT_IN;
  (reading ? watch->reading : watch->writing) = false;
  if (watch->removed || ec == asio::error::operation_aborted) return;
  // libcurl may have stopped wanting this direction since the wait began.
  if ((watch->wanted & (reading ? CURL_POLL_IN : CURL_POLL_OUT)) == 0) return;
  act(watch->socket, ec ? CURL_CSELECT_ERR : direction);
  if (!watch->removed) arm(watch);
}

void CurlMulti::act(curl_socket_t socket, int events) {
  int running = 0;
  const CURLMcode rc = curl_multi_socket_action(multi_, socket, events, &running);
  finish_done();
  // A bad or stale socket concerns that socket only; these leave the multi
  // handle unable to go on, and no transfer would report its end.
  if (rc == CURLM_OUT_OF_MEMORY || rc == CURLM_INTERNAL_ERROR || rc == CURLM_ABORTED_BY_CALLBACK) {
    fail_all(rc == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_ABORTED_BY_CALLBACK);
  }
}

void CurlMulti::fail_all(CURLcode result) {
  while (!transfers_.empty()) {
    auto [easy, transfer] = *transfers_.begin();
    take_out(easy);
    settle(*transfer, result);
  }
}

void CurlMulti::settle(Transfer& transfer, CURLcode result) {
  transfer.result = result;
  transfer.done = true;
  transfer.done_signal.cancel();
}

void CurlMulti::finish_done() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message does not outlive the handle's removal.
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    auto found = transfers_.find(easy);
    if (found == transfers_.end()) continue;
    Transfer* transfer = found->second;
    take_out(easy);
    settle(*transfer, result);
  }
}

void CurlMulti::take_out(CURL* easy) {
  transfers_.erase(easy);
  curl_multi_remove_handle(multi_, easy);
}

}  // namespace fw
