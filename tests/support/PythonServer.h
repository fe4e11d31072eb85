#pragma once

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTest>

// A peer server written in Python (tests/support/*.py), started for one test on
// 127.0.0.1. The script prints its port on its first line and ends when its standard
// input closes, so it never outlives the test.
class PythonServer
{
public:
    PythonServer() = default;
    ~PythonServer() { Stop(); }

    // Starts the script with its arguments; true when it printed a port.
    bool Start(const QString &script, const QStringList &arguments)
    {
        // Debian's interpreter, which has the python3-* modules, even when another
        // python3 comes first on the path.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStringLiteral("python3");
        const QString path = QStringLiteral(PARLOMEX_TEST_SUPPORT_DIR) + QLatin1Char('/') + script;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(python, QStringList{path} + arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(20000))
                return false;
        }
        bool ok = false;
        m_port = QString::fromLatin1(m_process.readLine()).trimmed().toUShort(&ok);
        return ok && m_port != 0;
    }

    quint16 Port() const { return m_port; }

    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};
