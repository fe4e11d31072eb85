#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running program per program folder. The first start holds a lock file in the
// folder and listens on a local socket named after the folder; a later start finds the
// lock held, tells the first one to come forward, and ends. Two folders (--data-dir)
// run side by side.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &programFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only running program on the folder. When false, the running
    // one has been asked to come forward and this start should end silently.
    bool Claim();

    // The local socket name for a program folder.
    static QString ServerName(const QString &programFolder);

Q_SIGNALS:
    // A later start asked this one to come forward.
    void ActivationRequested();

private:
    void AcceptActivation();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
