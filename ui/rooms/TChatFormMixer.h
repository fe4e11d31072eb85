#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The desktop's recording-volume control, started for the room window's audio panel.
// The program is looked up on the PATH once, when the mixer is made (so a test can put
// its own there); nothing is ever ended.
class DesktopMixer
{
public:
    struct Command
    {
        QString Program; // absolute path
        QStringList Arguments;
    };

    DesktopMixer();

    // The command that would start, or nothing when the desktop has no mixer.
    const std::optional<Command> &Found() const { return m_command; }
    // Starts it detached; false when it could not start.
    bool Start() const;

private:
    std::optional<Command> m_command;
};
