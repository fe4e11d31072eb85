#pragma once

#include <QHash>
#include <QString>

// Country names by their ISO 3166 number, from the country table the client ships
// (Data/country.dat, built into the server as a resource), and the flag pictures by
// the same numbers.
class CountryNames
{
public:
    CountryNames();

    // Empty for an unknown or empty code.
    QString NameOf(const QString &code) const;
    // The resource path of the flag picture, or empty when there is none.
    static QString FlagFile(const QString &code);

private:
    QHash<int, QString> m_names;
};
