/*
 * Builds a filter text from the find criteria. Each chosen criterion is joined with "and", and
 * single quotes in values are doubled.
 */
#include "FindFilter.h"

#include "TextHelpers.h"

#include <QStringList>

namespace FindFilter {

namespace {

bool SexChosen(const QString &sex)
{
    // A sex consisting of a single blank counts as not chosen.
    return !sex.isEmpty() && sex != u" ";
}

} // namespace

bool HasCriterion(const QString &name, const QString &sex, const QString &minAge, const QString &maxAge,
                  const QString &countryName)
{
    // A non-empty age counts here, while Build also requires the age to read as more than 0.
    return !name.isEmpty() || !minAge.isEmpty() || !maxAge.isEmpty() || !countryName.isEmpty() ||
           SexChosen(sex);
}

bool IsSalesDepartment(const QString &name)
{
    return name.toUpper().startsWith(u"SALES DEPARTMENT");
}

QString Quote(const QString &value)
{
    QString quoted = value;
    // "O'Neil" becomes "O''Neil".
    return quoted.replace(u'\'', QStringLiteral("''"));
}

QString Build(const FindCriteria &criteria)
{
    QString filter;
    // Each criterion: its plain spelling when it comes first, its joined one after.
    const auto add = [&filter](const QString &plain, const QString &joined, const QString &value) {
        filter += (filter.isEmpty() ? plain : joined) + Quote(value) + u'\'';
    };
    if (!criteria.Name.isEmpty())
        filter = QStringLiteral("Name like '") + Quote(criteria.Name) + QStringLiteral("%'");
    if (SexChosen(criteria.Sex))
        add(QStringLiteral("Sex = '"), QStringLiteral(" and Sex = '"), criteria.Sex.left(1));
    // An age that DigitsToInt reads as 0 or less is left out.
    if (DigitsToInt(criteria.MinAge) > 0)
        add(QStringLiteral("Age >= '"), QStringLiteral(" and Age>='"), criteria.MinAge);
    if (DigitsToInt(criteria.MaxAge) > 0)
        add(QStringLiteral("Age <= '"), QStringLiteral(" and Age<='"), criteria.MaxAge);
    if (!criteria.CountryCode.isEmpty())
        add(QStringLiteral("Country = '"), QStringLiteral(" and Country = '"), criteria.CountryCode);
    return filter;
}

} // namespace FindFilter
