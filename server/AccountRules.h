#pragma once

#include <QString>

#include <optional>

// What a member name and a password must be, and what follows from a level.
namespace AccountRules {

inline constexpr int kMaxNameLength = 32;    // the client's remembered-account name field
inline constexpr int kMinPasswordLength = 5; // the client refuses to send a shorter one
inline constexpr int kMaxPasswordLength = 128;
inline constexpr int kMaxLevel = 5;

// The form under which names are unique and compared.
QString NameKey(const QString &name);
bool SameName(const QString &a, const QString &b);

// Why a name cannot be an account name, or nothing when it can.
std::optional<QString> NameProblem(const QString &name);
std::optional<QString> PasswordProblem(const QString &password);

// The rank colour the client expects for a level (0x00BBGGRR values).
qint64 LevelColour(int level);

} // namespace AccountRules
