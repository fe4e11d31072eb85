#pragma once

#include <QString>

#include <optional>

// The start-up check of the audio back end: the default output is opened once. A
// machine without any output device is not a failure (sounds are then silent); an
// output that is there but cannot be opened is reported with the text to show the
// user.
bool HasAudioOutput();
std::optional<QString> AudioOutputProblem();
