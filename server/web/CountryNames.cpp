/*
 * Reads a table of country numbers and names from a resource once, when constructed, and maps
 * codes given as text to a name and a flag image path. A code counts only when it parses to 1 to
 * 999; any other code becomes 0, which matches no name and no flag.
 */
#include "CountryNames.h"

#include <QFile>
#include <QtEndian>

namespace {

// The local table format: u32 record count, u8 field count, per field a u16 size and
// 8 bytes of name, then per record each field's bytes NUL-padded to its size.
QHash<int, QString> ReadTable(const QByteArray &bytes)
{
    QHash<int, QString> names;
    if (bytes.size() < 5)
        return names;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const quint32 records = qFromLittleEndian<quint32>(data);
    const int fields = data[4];
    // Records start after the field headers, at 5 + 10 per field: 25 for two fields.
    qsizetype at = 5;
    QList<int> sizes;
    int numberField = -1;
    int nameField = -1;
    for (int f = 0; f < fields; ++f) {
        // A cut-short header gives an empty table; a cut-short record keeps the records read
        // before it.
        if (at + 10 > bytes.size())
            return {};
        sizes << qFromLittleEndian<quint16>(data + at);
        // Names are NUL-padded to 8 bytes, so "N" only matches once the padding is removed.
        const QByteArray name = QByteArray(bytes.constData() + at + 2, 8).replace('\0', "");
        if (name == "N")
            numberField = f;
        else if (name == "Name")
            nameField = f;
        at += 10;
    }
    if (numberField < 0 || nameField < 0)
        return {};
    for (quint32 r = 0; r < records; ++r) {
        QString number;
        QString name;
        for (int f = 0; f < fields; ++f) {
            if (at + sizes.at(f) > bytes.size())
                return names;
            const QString value =
                QString::fromUtf8(QByteArray(bytes.constData() + at, sizes.at(f)).replace('\0', ""));
            if (f == numberField)
                number = value;
            else if (f == nameField)
                name = value;
            at += sizes.at(f);
        }
        bool ok = false;
        // Records whose number is not a positive integer are skipped; a repeated number keeps the
        // later name.
        const int code = number.trimmed().toInt(&ok);
        if (ok && code > 0)
            names.insert(code, name.trimmed());
    }
    return names;
}

int Code(const QString &code)
{
    bool ok = false;
    const int number = code.trimmed().toInt(&ok);
    // " 42 " gives 42; "1000", "0" and "abc" give 0.
    return ok && number > 0 && number < 1000 ? number : 0;
}

} // namespace

CountryNames::CountryNames()
{
    QFile table(QStringLiteral(":/web/country.dat"));
    if (table.open(QIODevice::ReadOnly))
        m_names = ReadTable(table.readAll());
}

QString CountryNames::NameOf(const QString &code) const
{
    // 0 and unknown codes give an empty string, since only positive numbers are inserted.
    return m_names.value(Code(code));
}

QString CountryNames::FlagFile(const QString &code)
{
    const int number = Code(code);
    if (number == 0)
        return {};
    const QString path = QStringLiteral(":/web/flags/%1.png").arg(number);
    // Empty when no flag image exists for that number.
    return QFile::exists(path) ? path : QString();
}
