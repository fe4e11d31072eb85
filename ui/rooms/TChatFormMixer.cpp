#include "TChatFormMixer.h"

#include <QProcess>
#include <QStandardPaths>

DesktopMixer::DesktopMixer()
{
    // PulseAudio's (and PipeWire's) volume control, on its input devices page.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
    if (!program.isEmpty())
        m_command = Command{program, {QStringLiteral("--tab=4")}};
}

bool DesktopMixer::Start() const
{
    return m_command && QProcess::startDetached(m_command->Program, m_command->Arguments);
}
