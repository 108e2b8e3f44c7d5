#pragma once
// A small HTTP/1.0 server on 127.0.0.1 for tests of downloads and web
// addresses (the only network there is under Wine). It serves canned answers
// from its own thread and counts the requests.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace qx::test {

class TestHttpServer {
 public:
  // Listens on a free port of 127.0.0.1.
  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port><path>"
  std::wstring url(std::wstring_view path) const;
  // The answer for a path ("/file.txt"); unknown paths get 404 with a small page.
  void serve(const std::string& path, std::string body, int status = 200,
             const std::string& contentType = "application/octet-stream");
  // An answer that breaks down: announces the whole body, sends its first
  // `sentBytes`, and then resets the connection.
  void serveCutOff(const std::string& path, std::string body, size_t sentBytes);
  // Requests seen for a path so far.
  int requests(const std::string& path) const;
  // The request line and headers of the latest request for a path (empty when none came).
  std::string lastRequest(const std::string& path) const;

 private:
  struct Answer {
    int status;
    std::string contentType;
    std::string body;
    size_t cutOffAt = std::string::npos;
  };
  void run();
  void handle(uintptr_t client);

  uintptr_t listener_ = ~uintptr_t{0};
  uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::map<std::string, int> counts_;
  std::map<std::string, std::string> lastRequests_;
  bool stopping_ = false;
};

}  // namespace qx::test
