// The local table file format; declared in LocalTable.h.

#include "LocalTable.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr int NameBytes = 8;
// HeaderBytes is the u32 record count plus the u8 field count, and FieldHeaderBytes is the u16
// size plus the 8-byte name. For a file of 3 fields, the first record starts at 5 + 3 × 10 = 35.
constexpr int HeaderBytes = 5;
constexpr int FieldHeaderBytes = 2 + NameBytes;
// The width an integer field is stored with: its decimal text, sign included.
constexpr int IntegerBytes = 11;

QString DecodeValue(QByteArrayView bytes)
{
    // Only the bytes before the first NUL count, so the padding never enters the value.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes = bytes.first(nul);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sets the error flag, and the whole value is then read as Latin-1 rather
    // than with replacement characters.
    if (!utf8.hasError())
        return text;
    // A file written by an older program in an 8-bit code page.
    return QString::fromLatin1(bytes);
}

// UTF-8 cut to at most `size` bytes without splitting a character.
QByteArray EncodeValue(const QString &value, int size)
{
    QByteArray bytes = value.toUtf8();
    if (bytes.size() <= size)
        return bytes;
    qsizetype end = size;
    // The cut steps back over continuation bytes so that it lands at the start of a character. For
    // "aé" (61 C3 A9) cut to 2 bytes, bytes[2] is A9, so end becomes 1 and the result is "a".
    while (end > 0 && (quint8(bytes[end]) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

struct StoredField
{
    QString name;
    int size = 0;
};

} // namespace

bool LoadTableFile(LocalTable &table, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (data.size() < HeaderBytes)
        return false;

    const quint32 recordCount = qFromLittleEndian<quint32>(data.constData());
    const int fieldCount = quint8(data[4]);
    qsizetype at = HeaderBytes;
    // The whole block of field headers must be present before any of it is read. The field count
    // is at most 255, so the product stays small.
    if (data.size() < at + qsizetype(fieldCount) * FieldHeaderBytes)
        return false;

    QList<StoredField> stored;
    qsizetype recordBytes = 0;
    for (int i = 0; i < fieldCount; ++i, at += FieldHeaderBytes) {
        StoredField field;
        field.size = qFromLittleEndian<quint16>(data.constData() + at);
        QByteArrayView name(data.constData() + at + 2, NameBytes);
        const qsizetype nul = name.indexOf('\0');
        field.name = QString::fromLatin1(nul >= 0 ? name.first(nul) : name);
        recordBytes += field.size;
        stored.append(field);
    }

    // Close drops the old rows before the new ones arrive. A table without fixed fields then takes
    // the stored definitions, each one as a text field.
    if (table.HasFixedFields()) {
        table.Close();
    } else {
        QList<LocalField> fields;
        for (const StoredField &field : stored)
            fields.append(LocalField::Text(field.name, field.size));
        table.Close();
        table.SetFields(fields);
    }
    table.Open();

    // Only whole records are taken; a file cut short keeps the records before the cut.
    for (quint32 record = 0; record < recordCount && data.size() - at >= recordBytes && recordBytes > 0;
         ++record) {
        // Append succeeds because the table was just opened, and each appended row becomes
        // current, so the last record ends up current. SetText passes each value through Fit, so
        // with fixed fields a wider stored value is cut and an integer field drops text that is
        // not a number. The loop's recordBytes > 0 test keeps a file without stored bytes from
        // appending its record count in empty rows.
        table.Append();
        for (int i = 0; i < stored.size(); ++i) {
            table.SetText(i, DecodeValue(QByteArrayView(data.constData() + at, stored[i].size)));
            at += stored[i].size;
        }
    }
    return true;
}

bool SaveTableFile(const LocalTable &table, const QString &path)
{
    // An empty table leaves no file behind. The result is true when none remains.
    if (table.IsEmpty())
        return !QFile::exists(path) || QFile::remove(path);

    const QList<LocalField> &fields = table.Fields();
    // The header holds the field count in one byte, so fields after the 255th are not written.
    const int fieldCount = std::min<int>(int(fields.size()), 255);
    QList<int> sizes;
    for (int i = 0; i < fieldCount; ++i) {
        int size = fields[i].kind == LocalField::Kind::Integer ? IntegerBytes : fields[i].size;
        for (int row = 0; row < table.RecordCount(); ++row)
            size = std::max<int>(size, int(table.TextAt(row, i).toUtf8().size()));
        // The u16 size caps a field at 65535 bytes. EncodeValue cuts longer values without
        // splitting a character.
        sizes.append(std::min(size, 0xFFFF));
    }

    QByteArray data;
    char word[4];
    qToLittleEndian<quint32>(quint32(table.RecordCount()), word);
    data.append(word, 4);
    data.append(char(fieldCount));
    for (int i = 0; i < fieldCount; ++i) {
        qToLittleEndian<quint16>(quint16(sizes[i]), word);
        data.append(word, 2);
        // Names are written as Latin-1, cut to 8 bytes and padded with NUL. The reader stops at
        // the first NUL.
        QByteArray name = fields[i].name.toLatin1().left(NameBytes);
        name.append(NameBytes - name.size(), '\0');
        data.append(name);
    }
    for (int row = 0; row < table.RecordCount(); ++row) {
        for (int i = 0; i < fieldCount; ++i) {
            QByteArray value = EncodeValue(table.TextAt(row, i), sizes[i]);
            // Each value is padded to exactly its field's stored width, so records keep the fixed
            // size the reader steps by.
            value.append(sizes[i] - value.size(), '\0');
            data.append(value);
        }
    }

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}
