#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// One plain-text mail of the program (account recovery, nick confirmation).
struct MailMessage
{
    QString to;
    QString subject;
    QStringList bodyLines;
};

// True for a bare address such as "name@example.org": one "@" with text on both sides,
// and nothing that could end a header or an SMTP command (blanks, control characters,
// angle brackets, commas, semicolons, quotes, parentheses).
bool IsMailAddress(const QString &address);

// The message as it goes into SMTP DATA: Date, From, To, Subject, MIME-Version and
// Content-Type headers, a blank line, then the body lines, every line ended by CR LF.
// Line breaks inside a header value become blanks; line breaks inside a body line make
// separate lines. A non-ASCII subject is an RFC 2047 encoded word, a non-ASCII body is
// quoted-printable UTF-8. Leading dots are left alone: libcurl doubles them on the wire.
QByteArray MailText(const MailMessage &message, const QString &from, const QDateTime &date);
