#pragma once
// Language files: which languages a package has, which one is chosen, and the
// texts of the chosen one.
#include <optional>
#include <string>
#include <string_view>

#include "app/session.h"

namespace qx {

// The current language's text out of a script value written
// "default#Language[text]...": unchanged when it has no "[" (or -nosublng).
std::wstring languageVariant(const Session& s, std::wstring_view value);

// A text of the loaded language file; the program's default when the file
// lacks it and the program has one; else `fallback` (empty by default).
std::wstring languageText(const Session& s, std::wstring_view section, int number, std::wstring_view fallback = {});

// The program's own default for a text, if it has one.
std::optional<std::wstring_view> defaultLanguageText(std::wstring_view section, int number);

// Lists the *qx.lng files of the setup temp folder and selects one: the only
// one, else [Setup] Language, else (with AutoDetectLanguage) the one whose
// [Info] id is the system's language. Error 4 when there is none.
void chooseLanguage(Session& s);

// Loads the selected language file as the language table and composes
// <APPNAMEVERSION>. Error 4 when the file is missing. The window's texts are
// the wizard's business: it reads them from the table.
void applyLanguage(Session& s);

// Reads a language file (or any INI text of the target system) with
// byte-order-mark detection, the ANSI code page otherwise.
std::optional<IniDocument> readLanguageFile(const std::wstring& path);

// The system's language number by [Setup] LangIDMethod (0..3); nothing for other methods.
std::optional<uint16_t> systemLanguageId(int method);

}  // namespace qx
