#pragma once

#include <QString>

#include <optional>

namespace FindRequest {

// The search criteria of a Find request. The client writes them as a SQL-like filter;
// we never hand that text to the database: it is parsed into these values, which are
// bound as parameters.
struct FindCriteria
{
    QString NamePrefix;  // empty: any name
    QString Sex;         // "M", "F" or empty
    int MinAge = 0;      // 0: no lower bound
    int MaxAge = 0;      // 0: no upper bound
    QString Country;     // empty: any country

    // Parses exactly the forms the find window writes, in its order: the first
    // criterion in its plain spelling, every later one in its joined spelling:
    //   Name like '<name>%'
    //   Sex = 'M' | " and Sex = 'M'"            (M or F)
    //   Age >= '20' | " and Age>='20'"          (1 to 3 digits)
    //   Age <= '30' | " and Age<='30'"
    //   Country = '92' | " and Country = '92'"
    // A quote inside a value is doubled. Anything else gives nothing.
    static std::optional<FindCriteria> Parse(const QString &filter);
};

} // namespace FindRequest
