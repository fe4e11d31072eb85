#pragma once

#include "BenchOptions.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>

// What the benchmarks of the real client share: they run offscreen unless a platform
// is named, print only critical messages (the offscreen platform and a missing sound
// server remark on every window), and read their options with BenchOptions.h.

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
