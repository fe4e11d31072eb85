/*
 * Keeps the rows as lists of strings, with a cursor index m_current (-1 for no row) and an Eof
 * flag that each move sets. Access by name resolves the name with FieldIndex and then uses the
 * positional methods. Every write therefore passes through Fit, which normalises integers and cuts
 * text to the field's size.
 */
#include "LocalTable.h"

#include "TextHelpers.h"

namespace {

bool Matches(const QString &value, const QString &key, LocalTable::LocateOptions options)
{
    const Qt::CaseSensitivity cs =
        options.testFlag(LocalTable::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // With PartialKey an empty key matches the first row, since every string starts with the empty
    // string.
    if (options.testFlag(LocalTable::PartialKey))
        return value.startsWith(key, cs);
    return value.compare(key, cs) == 0;
}

} // namespace

LocalTable::LocalTable(QList<LocalField> fields, bool fixedFields, bool open)
    : m_fields(std::move(fields)), m_fixedFields(fixedFields), m_open(open)
{
}

int LocalTable::FieldIndex(QStringView name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (QStringView(m_fields[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void LocalTable::SetFields(QList<LocalField> fields)
{
    // Fixed definitions keep the rows too, because EmptyTable is only reached when the definitions
    // may change.
    if (m_fixedFields)
        return;
    EmptyTable();
    m_fields = std::move(fields);
}

void LocalTable::Close()
{
    EmptyTable();
    m_open = false;
}

bool LocalTable::SetRecNo(int recNo)
{
    if (recNo < 1 || recNo > m_rows.size())
        return false;
    m_current = recNo - 1;
    m_eof = false;
    return true;
}

void LocalTable::First()
{
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
}

void LocalTable::Last()
{
    // On an empty table this gives -1, so RecNo reads 0.
    m_current = int(m_rows.size()) - 1;
    m_eof = m_rows.isEmpty();
}

bool LocalTable::Next()
{
    // On an empty table m_current is -1 and the size is 0, so the test 0 >= 0 stops at once and
    // sets Eof.
    if (m_current + 1 >= m_rows.size()) {
        m_eof = true;
        return false;
    }
    ++m_current;
    m_eof = false;
    return true;
}

bool LocalTable::Prior()
{
    // A refused Prior leaves Eof as it was.
    if (m_current <= 0)
        return false;
    --m_current;
    m_eof = false;
    return true;
}

bool LocalTable::Append()
{
    if (!m_open)
        return false;
    // The new row holds one empty string per field, so positional reads and writes on it stay in
    // range. SetFields empties the rows before the field count can change.
    m_rows.append(QStringList(m_fields.size()));
    m_current = int(m_rows.size()) - 1;
    m_eof = false;
    return true;
}

bool LocalTable::AppendRecord(const QStringList &values)
{
    if (!Append())
        return false;
    for (int i = 0; i < values.size() && i < m_fields.size(); ++i)
        SetText(i, values[i]);
    return true;
}

bool LocalTable::Delete()
{
    if (m_current < 0)
        return false;
    m_rows.removeAt(m_current);
    // Deleting the last row moves the cursor back to the new last row. Deleting the only row
    // leaves m_current at -1.
    if (m_current >= m_rows.size())
        m_current = int(m_rows.size()) - 1;
    m_eof = m_rows.isEmpty();
    return true;
}

void LocalTable::EmptyTable()
{
    m_rows.clear();
    m_current = -1;
    m_eof = true;
}

QString LocalTable::Text(QStringView field) const
{
    return Text(FieldIndex(field));
}

QString LocalTable::Text(int position) const
{
    return TextAt(m_current, position);
}

int LocalTable::Integer(QStringView field) const
{
    return Text(field).toInt();
}

bool LocalTable::SetText(QStringView field, const QString &value)
{
    return SetText(FieldIndex(field), value);
}

bool LocalTable::SetText(int position, const QString &value)
{
    if (m_current < 0 || position < 0 || position >= m_fields.size())
        return false;
    m_rows[m_current][position] = Fit(position, value);
    return true;
}

bool LocalTable::SetInteger(QStringView field, int value)
{
    return SetText(field, QString::number(value));
}

QString LocalTable::TextAt(int row, QStringView field) const
{
    return TextAt(row, FieldIndex(field));
}

QString LocalTable::TextAt(int row, int position) const
{
    if (row < 0 || row >= m_rows.size() || position < 0 || position >= m_fields.size())
        return {};
    return m_rows[row][position];
}

int LocalTable::IndexOf(QStringView field, const QString &key, LocateOptions options) const
{
    const int position = FieldIndex(field);
    if (position < 0)
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        // Indexing the row directly relies on every row holding one value per field, which Append
        // and SetFields keep true.
        if (Matches(m_rows[row][position], key, options))
            return row;
    }
    return -1;
}

bool LocalTable::Locate(QStringView field, const QString &key, LocateOptions options)
{
    const int row = IndexOf(field, key, options);
    if (row < 0)
        return false;
    m_current = row;
    m_eof = false;
    return true;
}

QString LocalTable::Fit(int position, const QString &value) const
{
    const LocalField &field = m_fields[position];
    if (field.kind == LocalField::Kind::Integer) {
        bool ok = false;
        // An integer field stores the normalised number: " 007 " becomes "7", and "12a" becomes
        // empty.
        const int number = value.trimmed().toInt(&ok);
        return ok ? QString::number(number) : QString();
    }
    return CutToCharacters(value, field.size);
}
