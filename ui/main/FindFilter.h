#pragma once

#include <QString>

// The search filter the server reads: each given criterion in a fixed order, the first
// one in its plain spelling and every later one in its joined spelling. The spellings
// (blanks included) are what the server's grammar accepts, so they must not change.
namespace FindFilter {

// What the find window's fields say, as typed. The sex is the list's text ("", " ",
// "Male", "Female"); the country is a code of the country table, empty for none.
struct FindCriteria
{
    QString Name;
    QString Sex;
    QString MinAge;
    QString MaxAge;
    QString CountryCode;
};

// False when the window holds no criterion at all: no name, no ages, no country and no
// sex chosen.
bool HasCriterion(const QString &name, const QString &sex, const QString &minAge, const QString &maxAge,
                  const QString &countryName);

// Names of the service's own sales desk are never searched for.
bool IsSalesDepartment(const QString &name);

// A single quote inside a typed value is doubled, as in SQL text, so that no value can
// end the quoted text it stands in.
QString Quote(const QString &value);

QString Build(const FindCriteria &criteria);

} // namespace FindFilter
