#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

// CPU time (user plus system) a process has used, in seconds, from /proc/PID/stat;
// negative when it cannot be read. pid 0: this process. The resolution is the clock
// tick (10 ms here), so callers measure stretches far longer than that.
inline double ProcessCpuSeconds(qint64 pid = 0)
{
    QFile stat(pid == 0 ? QStringLiteral("/proc/self/stat") : QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name (field 2) is in parentheses and may hold blanks: count the
    // fields from the last ')'. After it, field 3 (state) is index 0, utime (14) index
    // 11, stime (15) index 12.
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(end + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks / double(::sysconf(_SC_CLK_TCK));
}
