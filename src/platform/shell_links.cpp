/*
 * Writes and reads .lnk files through the shell's IShellLinkW object, which is created through
 * sys() so tests can refuse it. Each call holds its own COM apartment for as long as it runs.
 * Reading loads the file through IPersistFile and takes the text fields from the object. It takes
 * the show command and LinkFlags from the raw header bytes. setRunAsFlag changes one header byte
 * in place and does not use the link object.
 */
#include "platform/shell_links.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "platform/com.h"

#include <vector>

#include "platform/files.h"
#include "platform/handle.h"
#include "platform/syscalls.h"

namespace qx::platform {

namespace {

// Both a successful result and a non-null pointer are required.
bool createLink(ComPtr<IShellLinkW>& link) {
  return SUCCEEDED(sys().CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                          link.putVoid())) &&
         link;
}

// The shell link header: its size, then the class identifier, the LinkFlags
// word and, further on, the show command.
constexpr size_t kHeaderSize = 0x4C;
// 0x14 is byte 20 and 0x3C is byte 60 of the 76-byte header.
constexpr size_t kLinkFlagsOffset = 0x14;
constexpr size_t kShowCommandOffset = 0x3C;

uint32_t littleEndian32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  // Bytes combine low first, so "4C 00 00 00" reads as 0x4C. The unsigned char cast keeps bytes
  // above 0x7F from sign-extending.
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return v;
}

// The getters fill a caller's buffer; 32768 characters hold any path.
template <typename Getter>
std::wstring readText(Getter get) {
  std::vector<wchar_t> buffer(32768, L'\0');
  if (FAILED(get(buffer.data(), static_cast<int>(buffer.size())))) return {};
  // Forces a terminator even if a getter filled the whole buffer.
  buffer.back() = L'\0';
  return buffer.data();
}

}  // namespace

ShellLinkSave saveShellLink(const ShellLink& values, std::wstring_view file) {
  ComApartment com;
  ComPtr<IShellLinkW> link;
  if (!createLink(link)) return ShellLinkSave::NoLinkObject;
  link->SetArguments(values.arguments.c_str());
  link->SetDescription(values.description.c_str());
  link->SetPath(values.target.c_str());
  // Empty working folder and icon file are left unset, as ShellLink describes.
  if (!values.workingFolder.empty()) link->SetWorkingDirectory(values.workingFolder.c_str());
  if (!values.iconFile.empty()) link->SetIconLocation(values.iconFile.c_str(), values.iconIndex);
  link->SetShowCmd(values.showCommand);

  ComPtr<IPersistFile> persist;
  if (FAILED(link->QueryInterface(IID_IPersistFile, persist.putVoid())) || !persist) return ShellLinkSave::NotSaved;
  const std::wstring path = extendedPath(file);
  // FALSE keeps the saved file from becoming the object's current file.
  return SUCCEEDED(persist->Save(path.c_str(), FALSE)) ? ShellLinkSave::Saved : ShellLinkSave::NotSaved;
}

std::optional<ShellLinkContents> readShellLink(std::wstring_view file) {
  ComApartment com;
  ComPtr<IShellLinkW> link;
  if (!createLink(link)) return std::nullopt;
  ComPtr<IPersistFile> persist;
  if (FAILED(link->QueryInterface(IID_IPersistFile, persist.putVoid())) || !persist) return std::nullopt;
  const std::wstring path = extendedPath(file);
  if (FAILED(persist->Load(path.c_str(), STGM_READ))) return std::nullopt;

  ShellLinkContents out;
  ShellLink& l = out.link;
  // SLGP_RAWPATH returns the target as stored, with environment strings not expanded.
  l.target = readText([&](wchar_t* b, int n) { return link->GetPath(b, n, nullptr, SLGP_RAWPATH); });
  l.arguments = readText([&](wchar_t* b, int n) { return link->GetArguments(b, n); });
  l.description = readText([&](wchar_t* b, int n) { return link->GetDescription(b, n); });
  l.workingFolder = readText([&](wchar_t* b, int n) { return link->GetWorkingDirectory(b, n); });
  int iconIndex = 0;
  l.iconFile = readText([&](wchar_t* b, int n) { return link->GetIconLocation(b, n, &iconIndex); });
  l.iconIndex = iconIndex;
  // The show command and the flags come from the header itself: not every
  // link object (Wine's) reports them after loading a file.
  const auto bytes = readFileBytes(file);
  // The first dword must equal the header size. A file the object loaded still yields nothing when
  // it is shorter or its first dword differs.
  if (!bytes || bytes->size() < kHeaderSize || littleEndian32(*bytes, 0) != kHeaderSize) return std::nullopt;
  out.flags = littleEndian32(*bytes, kLinkFlagsOffset);
  l.showCommand = static_cast<int>(littleEndian32(*bytes, kShowCommandOffset));
  return out;
}

bool setRunAsFlag(std::wstring_view file) {
  // Share mode 0 keeps other openers out while the byte is changed.
  UniqueHandle h(sys().CreateFileW(extendedPath(file).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  OVERLAPPED at{};
  // Byte 21 holds bits 8 to 15 of LinkFlags, so 0x20 there is bit 13, which is 0x2000
  // (kLinkRunAsUser).
  at.Offset = kLinkFlagsOffset + 1;
  unsigned char byte = 0;
  DWORD done = 0;
  if (!sys().ReadFile(h.get(), &byte, 1, &done, &at) || done != 1) return false;
  byte |= 0x20;
  // The offset is set again so the write lands on byte 21 and not where the read left the file
  // pointer.
  at = OVERLAPPED{};
  at.Offset = kLinkFlagsOffset + 1;
  done = 0;
  return sys().WriteFile(h.get(), &byte, 1, &done, &at) && done == 1;
}

}  // namespace qx::platform
