/*
 * Turns a locale into the name of a language file and loads that file's lines as the interface
 * texts, falling back to the English file when the requested one is missing. Both functions build
 * the path through LanguageFilePath, so the file name is always the lower-case language name with
 * ".txt" added.
 */
#include "LanguageFile.h"

#include "FileHelpers.h"
#include "ProgramFolder.h"

#include <QFileInfo>

namespace {

QString LanguageFilePath(const QString &programFolder, const QString &language)
{
    return programFolder + Folder::Lang + u'/' + language.toLower() + QStringLiteral(".txt");
}

} // namespace

QString SystemLanguageName(const QString &programFolder, const QLocale &locale)
{
    QString name = QLocale::languageToString(locale.language());
    // A name of several words keeps only its first one, so "Swiss German" becomes "Swiss".
    name = name.left(name.indexOf(u' ')); // left(-1) keeps all
    if (name == QStringLiteral("Arabic") || locale.nativeLanguageName().startsWith(QStringLiteral("العربية")))
        name = QStringLiteral("arabic");
    name = name.toLower();
    if (name.isEmpty() || !QFileInfo(LanguageFilePath(programFolder, name)).isFile())
        return QStringLiteral("english");
    return name;
}

QString LoadLanguageFile(const QString &programFolder, const QString &language, QStringList &texts)
{
    const QString english = QStringLiteral("english");
    std::optional<QStringList> lines = ReadTextLines(LanguageFilePath(programFolder, language));
    QString loaded = language;
    if (!lines) {
        // Blank labels help nobody: the English texts stand in when they are there.
        loaded = english;
        lines = ReadTextLines(LanguageFilePath(programFolder, english));
    }
    // With neither file readable, the texts are only resized: texts from an earlier language
    // remain, and a shorter list is padded with empty strings.
    if (!lines) {
        texts.resize(InterfaceTextCount);
        return loaded;
    }
    // A fresh list drops texts from an earlier language, and texts past the end of a short file
    // stay empty.
    texts = QStringList(InterfaceTextCount);
    for (int n = 0; n < InterfaceTextCount && n < lines->size(); ++n)
        texts[n] = lines->at(n);
    return loaded;
}
