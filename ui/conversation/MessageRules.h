#pragma once

#include "MessageStyle.h"

#include <QString>

#include <optional>

// The rules that turn the send box text into the HTML of a private message. They need no
// window, so the window only decides when to apply them. Line breaks are CR LF here, as
// the peers expect them on the wire.
namespace MessageRules {

// The longest text a message may carry before links and style markup are added.
inline constexpr int MaxMessageCharacters = 51200;

// A text longer than `width` characters without a blank gets a CR LF before character
// `width`, then before characters 2 * width, 3 * width and so on of the growing text, so
// that one endless word cannot stretch the peer's window. Other texts come back
// unchanged. Private messages break at 70, room messages at 50.
QString BreakLongWords(const QString &text, int width = 70);

// True for a text that sends nothing: empty, or one to three CR LF pairs only.
bool IsBlank(const QString &text);

// The text as it goes into the markup: angle brackets stripped (any left over escaped),
// cut to MaxMessageCharacters, web, FTP and mail addresses made links. Nothing when no
// text is left. `enterBreak`: the text ends with the line break that Enter typed; that
// break is kept, where the bracket rule would cut a trailing CR LF.
std::optional<QString> PrepareSendText(const QString &text, bool enterBreak);

// The style markup around the text; every CR LF becomes <br>.
QString ComposeMessageHtml(const MessageStyle &style, const QString &text);

// The send box's point size for an HTML font size: 1 → 8, 2 → 10, 3 → 12, 4 → 14, 5 → 16.
int SizePoints(int size);

} // namespace MessageRules
