#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class LinkSocket;
class TBBClient;

// A window's link to one of the server's media ports (voice or video): the first blob,
// made when the link comes up, names the room or the conversation; later blobs go out
// only while the link is up, and every blob that arrives is handed on.
class MediaLink : public QObject
{
    Q_OBJECT

public:
    explicit MediaLink(QObject *parent = nullptr);
    ~MediaLink() override;

    void Connect(const QString &host, quint16 port, std::function<QByteArray()> firstBlob);
    // To the server of that text link, with its TLS settings: the media ports show the
    // text port's certificate, which is pinned under the text link's name.
    void Connect(const LinkSocket &server, quint16 port, std::function<QByteArray()> firstBlob);
    void Disconnect();
    bool Active() const;
    // Sends one blob while the link is up; nothing is held back while it is down.
    void Send(const QByteArray &blob);
    // The link's own port, by which the server's log names it.
    quint16 LocalPort() const;

Q_SIGNALS:
    void LinkChanged(bool active);
    // A whole blob; the bytes are the link's own until the slot returns.
    void BlobArrived(const QByteArray &blob);

private:
    TBBClient *m_link = nullptr;
    std::function<QByteArray()> m_firstBlob;
};
