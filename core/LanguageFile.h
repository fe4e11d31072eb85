#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The interface texts: numbered from 0, one per line of Data/Lang/<language>.txt.
inline constexpr int InterfaceTextCount = 1024;

// The language of the given locale as a language file name ("english", "arabic",
// "german"), when Data/Lang/<name>.txt exists; "english" otherwise.
QString SystemLanguageName(const QString &programFolder, const QLocale &locale = QLocale::system());

// Reads Data/Lang/<language in lower case>.txt into `texts` (resized to
// InterfaceTextCount; text n is line n + 1, lines after the 1024th are ignored) and
// returns `language`. When the file is missing, the English file is read instead and
// the result is "english"; when that is missing too, the texts stay as they are.
QString LoadLanguageFile(const QString &programFolder, const QString &language, QStringList &texts);
