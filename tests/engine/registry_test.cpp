/*
 * Checks the platform registry readers against real keys. Each test makes its own ScratchKey under
 * Software\QxTests, writes values of chosen types and byte shapes with the raw API, then reads
 * them back through readRegString, readRegDword, regValueExists, regSubkeyNames, regValueNames and
 * regKeyExists. Most reads go both through the open handle and through root, path and RegView, so
 * both forms of each reader are held to the same results. The last test places keys in the 32-bit
 * and 64-bit views of HKLM to check that the view asked for is the one read.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/text.h"

namespace qx::platform {
namespace {

// A key of its own under Software\QxTests (of HKCU unless told) for one test,
// deleted with everything in it.
class ScratchKey {
 public:
  // The path joins the process id and a per-process counter, e.g. the third key made by process
  // 4120 is Software\QxTests\registry-4120-3, so parallel test processes and several keys in one
  // test do not collide. A view of 0 adds no WOW64 flag, so the process's own view is used.
  explicit ScratchKey(HKEY root = HKEY_CURRENT_USER, REGSAM view = 0)
      : root_(root),
        view_(view),
        path_(std::wstring(kParent) + L"\\registry-" + text::fromUInt(GetCurrentProcessId()) + L"-" +
              text::fromInt(++counter_)) {
    // Creates Software\QxTests as well when it is missing. The result is not checked here; tests
    // that need the handle assert that key() is non-null.
    RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr, &key_, nullptr);
  }
  // The handle is closed before the tree is deleted, and the parent is opened in the view the key
  // was created in, so the 32-bit and 64-bit scratch keys in HKLM are each removed from their own
  // view.
  ~ScratchKey() {
    if (key_) RegCloseKey(key_);
    HKEY parent = nullptr;
    if (RegOpenKeyExW(root_, kParent, 0, KEY_ALL_ACCESS | view_, &parent) == ERROR_SUCCESS) {
      RegDeleteTreeW(parent, path_.substr(path_.rfind(L'\\') + 1).c_str());
      RegCloseKey(parent);
    }
    RegDeleteKeyExW(root_, kParent, view_, 0);  // only when no other test's key is left in it
  }
  // Barred because each copy would close the same handle and delete the same key again.
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  HKEY key() const { return key_; }
  const std::wstring& path() const { return path_; }
  // Stores the bytes exactly as given with no terminator added, which lets tests plant malformed
  // strings. ASSERT_EQ in a void helper only leaves the helper: the test goes on but is marked
  // failed.
  void setRaw(const wchar_t* name, DWORD type, const void* data, size_t bytes) {
    ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(bytes)),
              ERROR_SUCCESS);
  }
  // The size counts the terminator, so "abc" is stored as 8 bytes; the view is copied first
  // because a wstring_view need not end in a null.
  void setString(const wchar_t* name, std::wstring_view value, DWORD type = REG_SZ) {
    const std::wstring v(value);
    setRaw(name, type, v.c_str(), (v.size() + 1) * sizeof(wchar_t));
  }
  void setDword(const wchar_t* name, DWORD value) { setRaw(name, REG_DWORD, &value, sizeof value); }
  // The name may hold backslashes: "v4\Full" creates v4 and then Full below it.
  void subkey(const wchar_t* name) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(key_, name, 0, nullptr, 0, KEY_ALL_ACCESS | view_, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegCloseKey(k);
  }

 private:
  static constexpr const wchar_t* kParent = L"Software\\QxTests";
  // Shared by every ScratchKey, so two keys in one test, like k32 and k64 below, get different
  // paths.
  static inline int counter_ = 0;
  HKEY root_;
  REGSAM view_;
  std::wstring path_;
  HKEY key_ = nullptr;
};

TEST(Registry, ReadsStringsAsStored) {
  ScratchKey k;
  ASSERT_NE(k.key(), nullptr);
  k.setString(L"Plain", L"C:\\Program Files\\Viewer");
  k.setString(L"Expand", L"%ProgramFiles%\\Viewer", REG_EXPAND_SZ);
  k.setString(L"Empty", L"");
  k.setString(L"", L"default value");
  const std::wstring longText(3000, L'x');  // beyond the first read's buffer
  k.setString(L"Long", longText);
  const wchar_t unterminated[] = {L'a', L'b', L'c'};
  // Six bytes and no terminator; the reader is expected to return exactly the three characters.
  k.setRaw(L"Unterminated", REG_SZ, unterminated, sizeof unterminated);
  k.setRaw(L"OddSize", REG_SZ, L"abc", 7);  // three characters and half of the terminator
  // sizeof counts both words and the final null (13 characters, 26 bytes); the reader is expected
  // to stop at the first null.
  const wchar_t embedded[] = L"first\0second";
  k.setRaw(L"Embedded", REG_SZ, embedded, sizeof embedded);
  // Under a string reader this DWORD is expected to give nullopt, not its digits.
  k.setDword(L"Number", 7);

  const struct {
    const wchar_t* name;
    std::optional<std::wstring> expected;
  } cases[] = {
      {L"Plain", L"C:\\Program Files\\Viewer"},
      {L"Expand", L"%ProgramFiles%\\Viewer"},
      {L"Empty", L""},
      {L"", L"default value"},
      {L"Long", longText},
      {L"Unterminated", L"abc"},
      {L"OddSize", L"abc"},
      {L"Embedded", L"first"},
      {L"Number", std::nullopt},
      {L"Missing", std::nullopt},
  };
  // Each name is read through the handle and again through root and path, so both overloads must
  // agree case by case.
  for (const auto& c : cases) {
    SCOPED_TRACE(text::toUtf8(c.name));
    EXPECT_EQ(readRegString(k.key(), c.name), c.expected);
    EXPECT_EQ(readRegString(HKEY_CURRENT_USER, k.path(), c.name, RegView::Default), c.expected);
  }
  EXPECT_EQ(readRegString(HKEY_CURRENT_USER, k.path() + L"\\Missing", L"Plain", RegView::Default), std::nullopt);
  // A null handle is expected to give nullopt rather than fail.
  EXPECT_EQ(readRegString(nullptr, L"Plain"), std::nullopt);
}

TEST(Registry, ReadsDwordsOfThatTypeOnly) {
  ScratchKey k;
  k.setDword(L"Install", 1);
  k.setDword(L"Max", 0xFFFFFFFFu);
  k.setString(L"Text", L"1");
  // Both hold the value 1, one as REG_QWORD and one as a 4-byte REG_BINARY the size of a DWORD;
  // only REG_DWORD is expected to count.
  const uint64_t wide = 1;
  k.setRaw(L"Qword", REG_QWORD, &wide, sizeof wide);
  const uint32_t bytes = 1;
  k.setRaw(L"Binary", REG_BINARY, &bytes, sizeof bytes);

  EXPECT_EQ(readRegDword(HKEY_CURRENT_USER, k.path(), L"Install", RegView::Default), std::optional<uint32_t>(1));
  EXPECT_EQ(readRegDword(k.key(), L"Max"), std::optional<uint32_t>(0xFFFFFFFFu));
  EXPECT_EQ(readRegDword(k.key(), L"Text"), std::nullopt);
  EXPECT_EQ(readRegDword(k.key(), L"Qword"), std::nullopt);
  EXPECT_EQ(readRegDword(k.key(), L"Binary"), std::nullopt);
  EXPECT_EQ(readRegDword(k.key(), L"Missing"), std::nullopt);

  // Unlike readRegDword, existence is expected to hold for a value of any type.
  EXPECT_TRUE(regValueExists(k.key(), L"Binary"));
  EXPECT_TRUE(regValueExists(HKEY_CURRENT_USER, k.path(), L"Text", RegView::Default));
  EXPECT_FALSE(regValueExists(k.key(), L"Missing"));
  EXPECT_FALSE(regValueExists(k.key(), L""));  // no default value set
}

TEST(Registry, ListsSubkeysAndValues) {
  ScratchKey k;
  k.subkey(L"v4");
  k.subkey(L"v3.5");
  k.subkey(L"v4\\Full");  // not a direct subkey
  k.setDword(L"8.0.1", 1);
  k.setString(L"6.0.25", L"1");

  auto subkeys = regSubkeyNames(HKEY_CURRENT_USER, k.path(), RegView::Default);
  // Sorted before comparing, since the test makes no claim on enumeration order.
  std::sort(subkeys.begin(), subkeys.end());
  EXPECT_EQ(subkeys, (std::vector<std::wstring>{L"v3.5", L"v4"}));
  auto values = regValueNames(k.key());
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::wstring>{L"6.0.25", L"8.0.1"}));

  EXPECT_TRUE(regKeyExists(HKEY_CURRENT_USER, k.path() + L"\\v4\\Full", RegView::Default));
  EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, k.path() + L"\\v5", RegView::Default));
  // A missing key is expected to give empty lists rather than an error.
  EXPECT_TRUE(regSubkeyNames(HKEY_CURRENT_USER, k.path() + L"\\v5", RegView::Default).empty());
  EXPECT_TRUE(regValueNames(HKEY_CURRENT_USER, k.path() + L"\\v5", RegView::Default).empty());
}

// HKLM\Software is redirected per view: a value written where 32-bit programs
// look is seen through the 32-bit view only, and the reverse.
TEST(Registry, ReadsInTheViewItIsGiven) {
  ScratchKey k32(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
  ScratchKey k64(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
  // Stops the test when a key could not be created in its view.
  ASSERT_NE(k32.key(), nullptr);
  ASSERT_NE(k64.key(), nullptr);
  k32.setString(L"Where", L"32");
  k64.setString(L"Where", L"64");

  EXPECT_EQ(readRegString(HKEY_LOCAL_MACHINE, k32.path(), L"Where", RegView::Wow32), std::optional<std::wstring>(L"32"));
  // k32 and k64 got different paths from the counter, so each path exists in one view only and a
  // read through the other view must not find it.
  EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, k32.path(), RegView::Wow64));
  EXPECT_EQ(readRegString(HKEY_LOCAL_MACHINE, k64.path(), L"Where", RegView::Wow64), std::optional<std::wstring>(L"64"));
  EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, k64.path(), RegView::Wow32));
  // This engine is a 64-bit program: its default view is the 64-bit one.
  EXPECT_TRUE(regKeyExists(HKEY_LOCAL_MACHINE, k64.path(), RegView::Default));
}

}  // namespace
}  // namespace qx::platform
