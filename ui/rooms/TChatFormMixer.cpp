#include "TChatFormMixer.h"

#include <QProcess>
#include <QStandardPaths>

std::optional<DesktopMixer::Command> DesktopMixer::Find() const
{
    // PulseAudio's (and PipeWire's) volume control, on its input devices page.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
    if (program.isEmpty())
        return std::nullopt;
    return Command{program, {QStringLiteral("--tab=4")}};
}

bool DesktopMixer::Start() const
{
    const std::optional<Command> command = Find();
    return command && QProcess::startDetached(command->Program, command->Arguments);
}
