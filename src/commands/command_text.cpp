#include "commands/command_text.h"

#include "core/text.h"

namespace qx {

namespace {

// The characters after `prefix` up to the first "]" after them; a variant left
// open runs to the end of the text. Unchanged when the prefix is absent.
std::wstring takeVariant(std::wstring text, std::wstring_view prefix) {
  const size_t at = text::findNoCase(text, prefix);
  if (at == std::wstring::npos) return text;
  const size_t begin = at + prefix.size();
  const size_t end = text.find(L']', begin);
  return text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
}

}  // namespace

std::wstring selectBitnessVariant(std::wstring_view text, bool windows64) {
  std::wstring result(text);
  if (result.find(L'[') == std::wstring::npos || result.find(L']') == std::wstring::npos) return result;
  // Each test works on the text the one before left.
  if (!windows64) {
    result = takeVariant(std::move(result), L"X86[");
    result = takeVariant(std::move(result), L"X32[");
  } else {
    result = takeVariant(std::move(result), L"X64[");
  }
  return result;
}

CommandParts splitCommandText(std::wstring_view text, bool noSplit) {
  CommandParts parts{std::wstring(text), {}};
  if (noSplit) return parts;
  size_t separator = text.find(L" /");
  if (separator == std::wstring_view::npos) separator = text.find(L" \"");
  if (separator == std::wstring_view::npos) {
    // A path quoted as a whole, without parameters, is that path: with its
    // quotes left on it would never be found as a file, so a program the
    // script waits for would be handed to the shell and not waited for.
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"' &&
        text.find(L'"', 1) == text.size() - 1)
      parts.file = std::wstring(text.substr(1, text.size() - 2));
    return parts;
  }
  parts.file = text::replaceAll(text.substr(0, separator), L"\"", L"");
  parts.parameters = std::wstring(text.substr(separator + 1));
  return parts;
}

CommandPlan planCommand(std::wstring_view commandText, const CommandOptions& o) {
  CommandPlan plan;
  if ((o.silent && o.noCmdIfSilent) || (o.updateMode && o.noCmdIfUpdate)) {
    plan.suppressed = true;
    return plan;
  }
  const std::wstring chosen = o.noCmdBitness ? std::wstring(commandText) : selectBitnessVariant(commandText, o.windows64);
  CommandParts parts = splitCommandText(chosen, o.noCmdProcess);
  plan.file = std::move(parts.file);
  plan.parameters = std::move(parts.parameters);
  plan.showState = o.silent && !o.cmdNoHideIfSilent ? show::kHidden : show::kNormal;
  return plan;
}

bool isShellAddress(std::wstring_view file) { return file.find(L"://") != std::wstring_view::npos; }

}  // namespace qx
