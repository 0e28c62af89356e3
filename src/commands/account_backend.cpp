#include "commands/account_backend.hpp"

#include <curl/curl.h>

#include "runtime/curl_multi.hpp"
#include "util/json_append.hpp"

#ifndef FERROWATCH_BACKEND_ORIGIN
#define FERROWATCH_BACKEND_ORIGIN "https://backend.invalid"
#endif
#ifndef FERROWATCH_BACKEND_ANON_KEY
#define FERROWATCH_BACKEND_ANON_KEY "unset-anon-key"
#endif
#ifndef FERROWATCH_CA_BUNDLE
#define FERROWATCH_CA_BUNDLE ""
#endif

namespace fw {
namespace {

constexpr std::string_view key_check_path = "/functions/v1/verify-api-key";

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

}  // namespace

AccountBackendSettings built_in_account_backend() {
  AccountBackendSettings settings;
  settings.origin = FERROWATCH_BACKEND_ORIGIN;
  settings.anon_key = FERROWATCH_BACKEND_ANON_KEY;
  settings.ca_bundle = FERROWATCH_CA_BUNDLE;
  return settings;
}

std::string key_check_body(std::string_view api_key) {
  std::string body = "{\"key\":";
  json_append_string(body, api_key);
  body += '}';
  return body;
}

struct AccountBackendClient::Impl {
  std::unique_ptr<CURL, CurlDeleter> curl;
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  std::string url;
  char error_text[CURL_ERROR_SIZE] = {};
  // Holds the client's connections between its requests.
  std::shared_ptr<CurlMulti> multi;
};

AccountBackendClient::AccountBackendClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AccountBackendClient::AccountBackendClient(AccountBackendClient&&) noexcept = default;
AccountBackendClient& AccountBackendClient::operator=(AccountBackendClient&&) noexcept = default;
AccountBackendClient::~AccountBackendClient() = default;

Result<AccountBackendClient> AccountBackendClient::create(
    const AccountBackendSettings& settings, std::optional<std::chrono::milliseconds> timeout,
    const asio::any_io_executor& executor) {
  auto multi = CurlMulti::create(executor);
  if (!multi) return std::move(multi).take_error();
  auto impl = std::make_unique<Impl>();
  impl->multi = std::move(*multi);
  impl->curl.reset(curl_easy_init());
  if (!impl->curl) return fail("the HTTP library could not make a handle");
  impl->url = settings.origin + std::string(key_check_path);

  // Our two headers in this order. The empty "Accept:" and "Expect:" stop
  // libcurl from adding its own, so that only the host and the body length
  // join them.
  curl_slist* list = nullptr;
  for (const std::string& line :
       {std::string("Content-Type: application/json"), "apikey: " + settings.anon_key,
        std::string("Accept:"), std::string("Expect:")}) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (next == nullptr) {
      curl_slist_free_all(list);
      return fail("the HTTP library could not hold the request headers");
    }
    list = next;
  }
  impl->headers.reset(list);

  CURL* c = impl->curl.get();
  bool ok = curl_easy_setopt(c, CURLOPT_URL, impl->url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(c, CURLOPT_HTTPHEADER, impl->headers.get()) == CURLE_OK;
  ok = ok && curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
  ok = ok && curl_easy_setopt(c, CURLOPT_ERRORBUFFER, impl->error_text) == CURLE_OK;
  // Pool threads: no signals for time-outs and name look-ups.
  ok = ok && curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  // A transfer that ends during a name look-up (its time-out, or the
  // runtime stopping) leaves the resolver thread behind instead of joining
  // it: getaddrinfo cannot be interrupted and may take far longer.
  ok = ok && curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &append_body) == CURLE_OK;
  if (!settings.ca_bundle.empty()) {
    ok = ok && curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_bundle.c_str()) == CURLE_OK;
  }
  if (timeout) {
    ok = ok && curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout->count())) == CURLE_OK;
  }
  if (!ok) return fail("the HTTP library refused the client settings");
  return AccountBackendClient(std::move(impl));
}

asio::awaitable<Result<KeyCheckReply>> AccountBackendClient::check_key(std::string_view api_key) {
  CURL* c = impl_->curl.get();
  const std::string body = key_check_body(api_key);
  KeyCheckReply reply;
  impl_->error_text[0] = '\0';
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
  const CURLcode rc = co_await impl_->multi->perform(c);
  // The body buffer is not to be written after the transfer.
  curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);

  const std::string error =
      impl_->error_text[0] != '\0' ? std::string(impl_->error_text) : curl_easy_strerror(rc);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status == 0) co_return fail(rc == CURLE_OK ? std::string("no reply status") : error);
  reply.status = status;
  char* content_type = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type) {
    reply.content_type = content_type;
  }
  if (rc != CURLE_OK) reply.body_error = error;
  co_return reply;
}

}  // namespace fw
