#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

// One column of a local table. A text field holds at most `size` characters (longer
// values are cut when assigned); an integer field holds a whole number or nothing.
struct LocalField
{
    enum class Kind
    {
        Text,
        Integer
    };

    QString name;
    Kind kind = Kind::Text;
    int size = 0;

    static LocalField Text(const QString &name, int size) { return {name, Kind::Text, size}; }
    static LocalField Integer(const QString &name) { return {name, Kind::Integer, 0}; }
};

// A small in-memory dataset: field definitions, rows of values, and a current row that
// moves as a dataset's cursor does. Append makes the new row current; Delete makes the
// next row current, or the new last row when the last one was deleted; a successful
// Locate makes the found row current. Values are read and written on the current row,
// by field name (letter case ignored) or by position (0-based).
//
// A closed table has no rows and refuses new ones. Tables are created open unless said
// otherwise.
class LocalTable
{
public:
    enum LocateOption
    {
        NoLocateOptions = 0x0,
        CaseInsensitive = 0x1, // letter case is ignored
        PartialKey = 0x2,      // the field's value begins with the key
    };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    LocalTable() = default;
    // `fixedFields`: the definitions belong to the table and survive loading a file,
    // whose values then land by position.
    explicit LocalTable(QList<LocalField> fields, bool fixedFields = false, bool open = true);

    // Structure
    const QList<LocalField> &Fields() const { return m_fields; }
    int FieldCount() const { return int(m_fields.size()); }
    int FieldIndex(QStringView name) const; // -1 when there is no such field
    bool HasFixedFields() const { return m_fixedFields; }
    // Replaces the field definitions and empties the table (ignored when fixed).
    void SetFields(QList<LocalField> fields);

    bool IsOpen() const { return m_open; }
    void Open() { m_open = true; }
    void Close(); // also drops every row

    // Rows and the current row
    int RecordCount() const { return int(m_rows.size()); }
    bool IsEmpty() const { return m_rows.isEmpty(); }
    int RecNo() const { return m_current + 1; } // 1-based; 0 when there is no current row
    bool SetRecNo(int recNo);
    void First();
    void Last();
    bool Next();  // false (and Eof) when already on the last row
    bool Prior(); // false when already on the first row
    // True after First on an empty table or a Next past the last row.
    bool Eof() const { return m_eof; }

    // Appends an empty row and makes it current; false when the table is closed.
    bool Append();
    // Appends a row filled by position (extra values are ignored) and makes it current.
    bool AppendRecord(const QStringList &values);
    // Deletes the current row; false when there is none.
    bool Delete();
    void EmptyTable();

    // Values of the current row. An unknown field or no current row reads as empty and
    // refuses a write (false).
    QString Text(QStringView field) const;
    QString Text(int position) const;
    int Integer(QStringView field) const; // 0 when empty or not a number
    bool SetText(QStringView field, const QString &value);
    bool SetText(int position, const QString &value);
    bool SetInteger(QStringView field, int value);

    // Values of any row (0-based), without moving the current row.
    QString TextAt(int row, QStringView field) const;
    QString TextAt(int row, int position) const;

    // The first row (0-based) whose field matches the key; -1 when none.
    int IndexOf(QStringView field, const QString &key, LocateOptions options = NoLocateOptions) const;
    // As IndexOf, and the found row becomes current. The current row stays when none.
    bool Locate(QStringView field, const QString &key, LocateOptions options = NoLocateOptions);

private:
    QString Fit(int position, const QString &value) const;

    QList<LocalField> m_fields;
    QList<QStringList> m_rows;
    int m_current = -1;
    bool m_fixedFields = false;
    bool m_open = true;
    bool m_eof = true;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LocalTable::LocateOptions)

// The local table file (Data/user.dat, Data/country.dat), little-endian:
//   u32 record count R, u8 field count F,
//   F x (u16 field size S, 8 bytes of field name padded with NUL),
//   R x F values of S bytes each, padded with NUL (a value of S bytes has none).
//
// Values are stored as UTF-8. A field's stored size is its width, widened when a value
// needs more bytes than its width in characters, so that nothing is cut; a file of
// ASCII values is therefore exactly as wide as the table's fields. On reading, a value
// that is not valid UTF-8 is taken as Latin-1.

// Loads a table file. A missing or unreadable file leaves the table as it is (false).
// Otherwise the table's rows are replaced by the file's records: a table with fixed
// fields keeps them and gets the values by position; any other table takes the file's
// field definitions (text fields of the stored sizes and names). The table is open
// afterwards, its last record current.
bool LoadTableFile(LocalTable &table, const QString &path);

// Writes a table with records whole (field names cut to 8 characters); for an empty
// table the file is deleted. False when the file cannot be written or deleted.
bool SaveTableFile(const LocalTable &table, const QString &path);
