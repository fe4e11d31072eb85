/*
 * Turns the login answer into the own user's rights record. SetUserRights first forces the colour
 * to fit the account type, then looks it up in Ranks for name and limits. The May... tests compare
 * a count with those limits and let any staff colour through.
 */
#include "UserRights.h"

#include <array>

namespace {

struct Rank
{
    quint32 colour;
    const char16_t *name;
    int rooms, webcams, contacts;
};

// Staff limits are markers, not limits: staff colours pass every May... test.
constexpr std::array<Rank, 11> Ranks = {{
    {RankColor::Basic, u"Basic", 1, 1, 250},
    {RankColor::Plus, u"Plus", 3, 3, 1000},
    {RankColor::Extream, u"Extream", 3, 3, 1000},
    {RankColor::ExtreamAlt, u"Extream", 3, 3, 1000},
    {RankColor::Vip, u"VIP User", 5, 3, 1500},
    {RankColor::Gold, u"Gold User", 10, 10, 2500},
    {RankColor::Help, u"Help", -1, -1, -1},
    {RankColor::Staff, u"Sales", -1, -1, -1},
    {RankColor::CoAdmin, u"Co-Admin", -2, -2, -2},
    {RankColor::FullAdmin, u"Full Admin", 0, 0, 0},
    {RankColor::TopAdmin, u"Top Admin", 0, 0, 0},
}};

bool IsStaffColour(quint32 colour)
{
    // The five staff colours are consecutive values, 0x0000A9 to 0x0000AD, so one range test
    // covers them.
    return colour >= RankColor::Help && colour <= RankColor::TopAdmin;
}

bool IsMemberColour(quint32 colour)
{
    return colour == RankColor::Plus || colour == RankColor::Extream || colour == RankColor::ExtreamAlt ||
           colour == RankColor::Vip || colour == RankColor::Gold;
}

bool Within(const AUserDataPer &rights, int limit, int count)
{
    // For example, Gold has a room limit of 10: a count of 10 passes and 11 does not.
    return IsStaffColour(rights.colour) || limit >= count;
}

} // namespace

void SetUserRights(AUserDataPer &rights, int userId, int accountType, const QString &name, quint32 colour)
{
    rights.userId = userId;
    rights.name = name;
    rights.accountType = accountType;
    rights.topAdmin = false;
    // Set here because a colour found in no rank leaves rankName untouched by the loop below.
    rights.rankName = QStringLiteral("Basic");

    switch (accountType) {
    case 0:
        colour = RankColor::Basic;
        break;
    case 1:
        // An account of type 1 sent with colour 0 becomes Plus and gets 3 rooms, 3 webcams and
        // 1000 contacts.
        if (!IsMemberColour(colour))
            colour = RankColor::Plus;
        break;
    case 2:
        if (!IsStaffColour(colour))
            colour = RankColor::Help;
        break;
    case 3:
        colour = RankColor::CoAdmin;
        break;
    case 4:
        colour = RankColor::FullAdmin;
        break;
    case 5:
        colour = RankColor::TopAdmin;
        break;
    // Other account types keep the colour the server sent.
    default:
        break;
    }
    rights.colour = colour;

    for (const Rank &rank : Ranks) {
        if (rank.colour != colour)
            continue;
        rights.rankName = QString::fromUtf16(rank.name);
        rights.roomLimit = rank.rooms;
        rights.webcamLimit = rank.webcams;
        rights.contactLimit = rank.contacts;
        // Both Extream entries share a name and limits, so either colour gives the same record.
        rights.topAdmin = colour == RankColor::TopAdmin;
        break;
    }
}

bool MayOpenRooms(const AUserDataPer &rights, int count)
{
    return Within(rights, rights.roomLimit, count);
}

bool MayViewWebcams(const AUserDataPer &rights, int count)
{
    return Within(rights, rights.webcamLimit, count);
}

bool MayHaveContacts(const AUserDataPer &rights, int count)
{
    return Within(rights, rights.contactLimit, count);
}
