#pragma once

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>

// What the benchmarks of the real client share: they run offscreen unless a platform
// is named, print only critical messages (the offscreen platform and a missing sound
// server remark on every window), and take one whole-number option.

inline void UseOffscreenUnlessNamed()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline void PrintOnlyCriticalMessages()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
}

// The value after `name` on the command line, at least 1; fallback when absent.
inline int PositiveOption(const QString &name, int fallback)
{
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(name);
    if (at >= 0 && at + 1 < arguments.size())
        return std::max(1, arguments.at(at + 1).toInt());
    return fallback;
}
