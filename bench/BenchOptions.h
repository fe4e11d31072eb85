#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <algorithm>

// The benchmarks' command line: `--name value` pairs read from the running program's
// arguments.

// The value after `name`, at least 1; fallback when absent.
inline int PositiveOption(const QString &name, int fallback)
{
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(name);
    if (at >= 0 && at + 1 < arguments.size())
        return std::max(1, arguments.at(at + 1).toInt());
    return fallback;
}

// The text after `name`; empty when absent.
inline QString TextOption(const QString &name)
{
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}
