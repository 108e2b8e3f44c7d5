#include "uninstall/invocation.h"

#include "core/text.h"

namespace qx::uninstall {

Invocation parseInvocation(const std::vector<std::wstring>& args) {
  Invocation inv;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    if (text::equalsNoCase(a, L"/S")) inv.silent = true;
    else if (text::equalsNoCase(a, L"/R")) inv.reinstall = true;
    else if (text::equalsNoCase(a, L"/T")) inv.rollback = true;
    else if (text::equalsNoCase(a, L"/L")) inv.writeLog = true;
    else if (text::equalsNoCase(a, L"/QXELEVATED")) inv.elevatedRelaunch = true;
    else if (text::equalsNoCase(a, L"/QXCOPY") && i + 3 < args.size()) {
      inv.original = args[i + 1];
      inv.resultPipe = args[i + 2];
      inv.parent = args[i + 3];
      i += 3;
    }
  }
  return inv;
}

std::wstring passedOnSwitches(const Invocation& inv) {
  std::wstring s;
  const auto add = [&](bool on, std::wstring_view sw) {
    if (!on) return;
    if (!s.empty()) s += L' ';
    s += sw;
  };
  add(inv.silent, L"/S");
  add(inv.reinstall, L"/R");
  add(inv.rollback, L"/T");
  add(inv.writeLog, L"/L");
  return s;
}

std::wstring quoteArgument(std::wstring_view arg) {
  // Quotes group blanks and are removed when the line is split again. A path
  // holds no quote; a trailing backslash would escape the closing quote for
  // the system's own splitter, so none is kept.
  std::wstring a(arg);
  while (!a.empty() && a.back() == L'\\') a.pop_back();
  return L"\"" + a + L"\"";
}

Behaviour decideBehaviour(const GeneralOptions& g, const Invocation& inv) {
  Behaviour b;
  b.silent = inv.silent || inv.rollback || g.silentMode;
  b.confirm = !b.silent && !g.dontAskUninstall && !(inv.reinstall && g.dontAskOnReinstall);
  b.inform = !b.silent && !(inv.reinstall && g.dontInformOnReinstall);
  b.runCommands = !(b.silent && g.noCmdIfSilent) && !(inv.reinstall && g.noCmdIfReinstall);
  b.hideCommands = b.silent && !g.cmdNoHideIfSilent;
  b.forceClose = b.silent || g.forceCloseApp;
  // A reinstallation keeps the settings for the new copy and must not be
  // interrupted by a browser or a restart.
  b.askSettings = !b.silent && !inv.reinstall && !g.settingsCommand.empty();
  b.openUrl = !b.silent && !inv.reinstall && !g.uninstallUrl.empty();
  b.offerRestart = !b.silent && !inv.reinstall && g.uninstallRestart;
  b.removeSelf = !inv.rollback;
  return b;
}

bool needsElevatedRelaunch(bool installedAsAdmin, bool elevated, const Invocation& inv) {
  return installedAsAdmin && !elevated && !inv.elevatedRelaunch && !inv.rollback && !inv.isCopy();
}

}  // namespace qx::uninstall
