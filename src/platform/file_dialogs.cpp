#include "platform/file_dialogs.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "platform/com.h"

#include <vector>

namespace qx::platform {

namespace {

// SHCreateItemFromParsingName exists from Windows Vista on; it is looked up
// at run time so that the program still starts on older systems.
using CreateItemFn = HRESULT(WINAPI*)(PCWSTR, IBindCtx*, REFIID, void**);

CreateItemFn createItemFromParsingName() {
  HMODULE shell = GetModuleHandleW(L"shell32.dll");
  if (!shell) return nullptr;
  return reinterpret_cast<CreateItemFn>(
      reinterpret_cast<void*>(GetProcAddress(shell, "SHCreateItemFromParsingName")));
}

struct ClassicState {
  std::wstring title;
  std::wstring initial;
};

int CALLBACK classicBrowseCallback(HWND dlg, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    const auto* state = reinterpret_cast<const ClassicState*>(data);
    SetWindowTextW(dlg, state->title.c_str());
    if (!state->initial.empty())
      SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(state->initial.c_str()));
  }
  return 0;
}

}  // namespace

std::optional<std::wstring> openFileDialog(HWND owner) {
  static constexpr wchar_t kFilter[] = L"All files (*.*)\0*.*\0";
  return openFileDialog(owner, kFilter);
}

std::optional<std::wstring> openArchiveDialog(HWND owner) {
  static constexpr wchar_t kFilter[] = L"Archive File (*.zip)\0*.zip\0007-Zip File (*.7z)\0*.7z\0";
  return openFileDialog(owner, kFilter);
}

std::optional<std::wstring> openFileDialog(HWND owner, const wchar_t* filter) {
  const wchar_t* kFilter = filter;
  // Room for long paths: the dialog does not grow the buffer itself.
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  // NOCHANGEDIR: the dialog must not move the process's current folder, which
  // relative paths of the script depend on.
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING |
              OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  return std::wstring(file.data());
}

std::optional<std::wstring> pickFolderModern(HWND owner, std::wstring_view title, std::wstring_view startFolder) {
  ComApartment com;
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                              dialog.putVoid())))
    return std::nullopt;
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  const std::wstring t(title);
  dialog->SetTitle(t.c_str());
  if (!startFolder.empty()) {
    if (const CreateItemFn create = createItemFromParsingName()) {
      const std::wstring start(startFolder);
      ComPtr<IShellItem> folder;
      if (SUCCEEDED(create(start.c_str(), nullptr, IID_IShellItem, folder.putVoid())))
        dialog->SetFolder(folder.get());
    }
  }
  if (FAILED(dialog->Show(owner))) return std::nullopt;  // cancelled, or no dialog
  ComPtr<IShellItem> result;
  if (FAILED(dialog->GetResult(result.put()))) return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
  std::wstring chosen(path);
  CoTaskMemFree(path);
  return chosen;
}

std::optional<std::wstring> pickFolderClassic(HWND owner, std::wstring_view title, std::wstring_view initial) {
  ComApartment com;
  ClassicState state{std::wstring(title), std::wstring(initial)};
  BROWSEINFOW bi{};
  bi.hwndOwner = owner;
  bi.lpszTitle = state.title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  bi.lpfn = classicBrowseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(&state);
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  if (!pidl) return std::nullopt;
  // This call writes at most MAX_PATH characters; its successor with a size
  // does not exist on the systems the classic browser is meant for.
  wchar_t path[MAX_PATH + 1] = {};
  const BOOL ok = SHGetPathFromIDListW(pidl, path);
  CoTaskMemFree(pidl);
  if (!ok) return std::nullopt;
  return std::wstring(path);
}

}  // namespace qx::platform
