#include "support/http_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace qx::test {

namespace {

// Winsock has to be started before any socket call; held as a function-local static in the
// constructor, it starts once per process.
struct WinsockInit {
  WinsockInit() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
};

// Reason phrases for the status line; any other code gets the generic word "Status".
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

TestHttpServer::TestHttpServer() {
  static WinsockInit init;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the system for a free port; getsockname then reads the chosen port back into addr.
  addr.sin_port = 0;
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(s, 16);
  int len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  listener_ = s;
  // The thread starts last, after listener_ and port_ are set, because run reads listener_.
  thread_ = std::thread([this] { run(); });
}

TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Closing the listener makes the pending accept return INVALID_SOCKET; stopping_ was set first
  // under the lock, so run returns instead of retrying.
  closesocket(static_cast<SOCKET>(listener_));
  if (thread_.joinable()) thread_.join();
}

std::wstring TestHttpServer::url(std::wstring_view path) const {
  return L"http://127.0.0.1:" + std::to_wstring(port_) + std::wstring(path);
}

void TestHttpServer::serve(const std::string& path, std::string body, int status, const std::string& contentType) {
  std::lock_guard lock(mutex_);
  // A later call for the same path replaces the earlier answer; since cutOffAt defaults to npos,
  // this also turns a cut-off answer back into a whole one.
  answers_[path] = Answer{status, contentType, std::move(body)};
}

void TestHttpServer::serveCutOff(const std::string& path, std::string body, size_t sentBytes) {
  std::lock_guard lock(mutex_);
  answers_[path] = Answer{200, "application/octet-stream", std::move(body), sentBytes};
}

int TestHttpServer::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

std::string TestHttpServer::lastRequest(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = lastRequests_.find(path);
  return it == lastRequests_.end() ? std::string() : it->second;
}

void TestHttpServer::run() {
  while (true) {
    // Clients are served strictly one after another on this thread, so a slow client holds up the
    // next.
    SOCKET client = accept(static_cast<SOCKET>(listener_), nullptr, nullptr);
    if (client == INVALID_SOCKET) {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      continue;
    }
    handle(client);
    closesocket(client);
  }
}

void TestHttpServer::handle(uintptr_t clientHandle) {
  const auto client = static_cast<SOCKET>(clientHandle);
  std::string request;
  char buf[4096];
  // Reading stops at the blank line ending the headers, at 64 KiB, or when the client closes or
  // fails; a request body is not waited for.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const int n = recv(client, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  // "GET /path HTTP/1.1"
  const size_t sp1 = request.find(' ');
  const size_t sp2 = request.find(' ', sp1 + 1);
  // The path is the text between the first two spaces of the request line, query string included;
  // a request without two spaces counts as "/".
  const std::string path = sp1 == std::string::npos || sp2 == std::string::npos
                               ? std::string("/")
                               : request.substr(sp1 + 1, sp2 - sp1 - 1);
  Answer answer{404, "text/html", "<html><body><h1>404 Not Found</h1></body></html>"};
  {
    std::lock_guard lock(mutex_);
    counts_[path]++;
    // Only the request line and headers are kept, up to the blank line.
    lastRequests_[path] = request.substr(0, request.find("\r\n\r\n"));
    auto it = answers_.find(path);
    if (it != answers_.end()) answer = it->second;
  }
  // Content-Length announces the whole body while only its first cutOffAt bytes are sent; substr
  // with npos sends all of it.
  std::string response = "HTTP/1.0 " + std::to_string(answer.status) + " " + reason(answer.status) +
                         "\r\nContent-Type: " + answer.contentType +
                         "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                         "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n" +
                         answer.body.substr(0, answer.cutOffAt);
  size_t sent = 0;
  while (sent < response.size()) {
    const int n = send(client, response.data() + sent, static_cast<int>(response.size() - sent), 0);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  if (answer.cutOffAt != std::string::npos) {
    // Give the client time to take the headers, then close with a reset
    // instead of the orderly end, as a broken connection would.
    Sleep(300);
    // Lingering on with a zero timeout makes the closesocket in run reset the connection rather
    // than end it in order.
    linger abort{1, 0};
    setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    return;
  }
  // A normal answer ends with a half-close, so the client reads end of stream before run closes
  // the socket.
  shutdown(client, SD_SEND);
}

}  // namespace qx::test
