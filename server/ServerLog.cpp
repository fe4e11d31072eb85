/*
 * Writes tagged log lines to standard error, flushed at once, and quotes client text for them,
 * escaping characters that cannot be printed.
 */
#include "ServerLog.h"

#include <cstdio>

void LogLine(const QString &line)
{
    const QByteArray text = QStringLiteral("parlomexd: %1\n").arg(line).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

QString LogSafe(const QString &text)
{
    constexpr qsizetype kMaxLength = 64;
    QString safe;
    // Only the first 64 characters are kept. For example, "a\nb" becomes "a\x0ab" in quotes, and a
    // 70-character text ends in "...".
    for (const QChar c : text.left(kMaxLength)) {
        if (c.isPrint())
            safe += c;
        else
            safe += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    if (text.size() > kMaxLength)
        safe += QStringLiteral("...");
    return u'"' + safe + u'"';
}
