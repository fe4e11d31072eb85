#include "FindFilter.h"

#include <array>

namespace {

enum class Criterion { Name, Sex, MinAge, MaxAge, Country };

struct Form
{
    Criterion Kind;
    QStringView Plain;
    QStringView Joined; // empty: may only come first
};

// In the order the client appends them; each criterion appears at most once and
// never before one listed above it.
constexpr std::array<Form, 5> kForms{{
    {Criterion::Name, u"Name like '", u""},
    {Criterion::Sex, u"Sex = '", u" and Sex = '"},
    {Criterion::MinAge, u"Age >= '", u" and Age>='"},
    {Criterion::MaxAge, u"Age <= '", u" and Age<='"},
    {Criterion::Country, u"Country = '", u" and Country = '"},
}};

// The value after an opening quote up to its closing quote, a doubled quote standing
// for one. Moves pos past the closing quote; nothing when the quote is never closed.
std::optional<QString> QuotedValue(QStringView text, qsizetype &pos)
{
    QString value;
    while (pos < text.size()) {
        const QChar c = text.at(pos++);
        if (c != u'\'') {
            value += c;
            continue;
        }
        if (pos < text.size() && text.at(pos) == u'\'') {
            value += c;
            ++pos;
            continue;
        }
        return value;
    }
    return std::nullopt;
}

std::optional<int> Age(const QString &value)
{
    if (value.isEmpty() || value.size() > 3)
        return std::nullopt;
    for (const QChar c : value)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int age = value.toInt();
    return age > 0 ? std::optional<int>(age) : std::nullopt;
}

} // namespace

namespace FindRequest {

std::optional<FindCriteria> FindCriteria::Parse(const QString &filter)
{
    const QStringView text(filter);
    FindCriteria criteria;
    qsizetype pos = 0;
    qsizetype next = 0; // the first form that may still come
    bool first = true;
    while (pos < text.size()) {
        const Form *form = nullptr;
        for (qsizetype i = next; i < qsizetype(kForms.size()) && !form; ++i) {
            const QStringView spelling = first ? kForms[i].Plain : kForms[i].Joined;
            if (!spelling.isEmpty() && text.mid(pos).startsWith(spelling)) {
                form = &kForms[i];
                pos += spelling.size();
                next = i + 1;
            }
        }
        if (!form)
            return std::nullopt;
        std::optional<QString> value = QuotedValue(text, pos);
        if (!value)
            return std::nullopt;
        switch (form->Kind) {
        case Criterion::Name:
            if (!value->endsWith(u'%') || value->size() < 2)
                return std::nullopt;
            value->chop(1);
            criteria.NamePrefix = *value;
            break;
        case Criterion::Sex:
            if (*value != u"M" && *value != u"F")
                return std::nullopt;
            criteria.Sex = *value;
            break;
        case Criterion::MinAge:
        case Criterion::MaxAge: {
            const std::optional<int> age = Age(*value);
            if (!age)
                return std::nullopt;
            (form->Kind == Criterion::MinAge ? criteria.MinAge : criteria.MaxAge) = *age;
            break;
        }
        case Criterion::Country:
            if (value->isEmpty() || value->size() > 24)
                return std::nullopt;
            criteria.Country = *value;
            break;
        }
        first = false;
    }
    if (first)
        return std::nullopt; // no criterion at all
    return criteria;
}

} // namespace FindRequest
