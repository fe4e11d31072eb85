#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

// One wire message: 0x9A, the command word, then 0x9C before each field.
// Fields are numbered from 1; a decoded message has room for 51 of them.
struct WireMessage
{
    static constexpr int kMaxFields = 51;

    QString Command;
    std::array<QString, kMaxFields> Fields; // Fields[0] is field 1
    int FieldCount = 0;                     // fields opened by a 0x9C, at most 51

    // Field n (1-based); empty when absent or out of range.
    QString Field(int n) const { return n >= 1 && n <= kMaxFields ? Fields[n - 1] : QString(); }
};

// Builds the wire text of one message, ending with the customary trailing 0x9C.
// Several messages travel in one envelope by appending their texts.
QByteArray BuildWireMessage(QStringView command, const QStringList &fields);

// Cuts the next message off the front of buffer. Returns true when a message start
// (0x9A) was seen; the message then fills out and the buffer keeps what follows it.
// When the buffer holds no further message start, it is emptied. Bytes before the first
// 0x9A are ignored; a 52nd and later field is dropped.
bool NextWireMessage(QByteArray &buffer, WireMessage &out);
