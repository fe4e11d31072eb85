/*
 * Builds the bytes of one plain-text mail for SMTP DATA, and checks recipient addresses. Header
 * values are flattened to one line and become an RFC 2047 encoded word only when they hold a byte
 * above 0x7e. The body is split at every kind of line break and joined with CR LF. Its transfer
 * encoding is chosen once for the whole body.
 */
#include "MailMessage.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

bool IsAscii(const QByteArray &bytes)
{
    for (const char c : bytes) {
        // The cast keeps UTF-8 bytes, which are negative as a signed char, from passing as ASCII.
        if (static_cast<unsigned char>(c) > 0x7e)
            return false;
    }
    return true;
}

QString OneLine(QString text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    return text.replace(breaks, QStringLiteral(" "));
}

QByteArray HeaderValue(const QString &text)
{
    const QByteArray utf8 = OneLine(text).toUtf8();
    if (IsAscii(utf8))
        return utf8;
    return QByteArrayLiteral("=?UTF-8?B?") + utf8.toBase64() + QByteArrayLiteral("?=");
}

// One line as quoted-printable (RFC 2045): soft breaks keep each output line within 76
// characters, a blank at the end of a line is encoded so that no relay strips it.
QByteArray QuotedPrintableLine(const QByteArray &line)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    int column = 0;
    for (int i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool last = i == line.size() - 1;
        QByteArray piece;
        // A blank or tab passes literally except as the last byte of the line, so "ab " gives
        // "ab=20".
        if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
            piece = QByteArray(1, static_cast<char>(c));
        else
            piece = QByteArray("=") + hex[c >> 4] + hex[c & 15];
        // The limit is 75 so that the soft-break "=" still fits in 76 columns; with 74 columns
        // used, a three-character "=C3" starts a new line.
        if (column + piece.size() > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    }
    return out;
}

} // namespace

bool IsMailAddress(const QString &address)
{
    static const QRegularExpression form(QStringLiteral("^[^\\s<>,;\"()@]+@[^\\s<>,;\"()@]+$"));
    for (const QChar c : address) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return form.match(address).hasMatch();
}

QByteArray MailText(const MailMessage &message, const QString &from, const QDateTime &date)
{
    QStringList lines;
    // Each body line is split at CR LF, CR or LF, so "a\rb" gives the lines "a" and "b".
    for (const QString &line : message.bodyLines)
        lines += line.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    QByteArray body;
    for (const QString &line : lines)
        body += line.toUtf8() + kCrLf;
    // One non-ASCII byte anywhere in the body switches every line to quoted-printable.
    const bool ascii = IsAscii(body);

    QByteArray text;
    // Qt leaves out the day name, which mail readers expect.
    const QString day = QLocale::c().dayName(date.date().dayOfWeek(), QLocale::ShortFormat);
    text += "Date: " + (day + QStringLiteral(", ") + date.toString(Qt::RFC2822Date)).toLatin1() + kCrLf;
    text += "From: " + HeaderValue(from) + kCrLf;
    text += "To: " + HeaderValue(message.to) + kCrLf;
    text += "Subject: " + HeaderValue(message.subject) + kCrLf;
    text += "MIME-Version: 1.0" + kCrLf;
    text += "Content-Type: text/plain; charset=UTF-8" + kCrLf;
    text += QByteArray("Content-Transfer-Encoding: ") + (ascii ? "7bit" : "quoted-printable") + kCrLf;
    text += kCrLf;
    if (ascii) {
        text += body;
    } else {
        // Each line is encoded on its own, so the CR LF after it stays a real line end and is
        // never a soft break.
        for (const QString &line : lines)
            text += QuotedPrintableLine(line.toUtf8()) + kCrLf;
    }
    return text;
}
