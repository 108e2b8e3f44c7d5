#pragma once
// Downloads and the connectivity test, through the system's internet client
// and its proxy settings. Neither shows a message: callers decide what a
// failure means.
#include <string>
#include <string_view>

#include "app/session.h"

namespace qx {

// Copies what the address delivers into the target file; true when it was written completely.
bool downloadFile(Session& s, std::wstring_view url, std::wstring_view target, bool showProgress);
bool isInternetConnected(const Session& s);
// The body of a web resource as text (ANSI code page), empty on failure.
std::wstring fetchUrlText(const Session& s, std::wstring_view url);

// The two addresses the connectivity test opens, in this order: a machine
// whose plain HTTP is blocked may still reach HTTPS.
struct ConnectivityProbes {
  std::wstring http = L"http://www.msftconnecttest.com/connecttest.txt";
  std::wstring https = L"https://www.microsoft.com/";
};

// The probes in use. Tests point them at a local server with ConnectivityProbesOverride.
const ConnectivityProbes& connectivityProbes();

// Replaces the probes for its lifetime.
class ConnectivityProbesOverride {
 public:
  explicit ConnectivityProbesOverride(ConnectivityProbes probes);
  ~ConnectivityProbesOverride();
  ConnectivityProbesOverride(const ConnectivityProbesOverride&) = delete;
  ConnectivityProbesOverride& operator=(const ConnectivityProbesOverride&) = delete;

 private:
  ConnectivityProbes saved_;
};

}  // namespace qx
