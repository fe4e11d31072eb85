#pragma once

#include <QImage>
#include <QString>

#include <functional>

// HTML decoration of chat text, and the page templates of the chat panes.

// The picture of smiley number n (1 to 72), as the resource window holds them.
using SmileyPictures = std::function<QImage(int number)>;

// Replaces the smiley codes ("|01" to "|72", ":-)", ":)", ...) one code after another
// in a fixed order by <img src="http://<site>/smiles/<n>.bmp">. Before a code is
// replaced, its picture is saved as WebPages/Images/<n>.bmp under the program folder,
// where the pane that shows the line finds it.
QString SmileysToHtml(const QString &text, const QString &siteAddress, const QString &programFolder,
                      const SmileyPictures &pictures);

// Each word that starts with the marker (letter case ignored) and runs to the next blank
// becomes <a href="word">word</a>; the rest of the text stays. At most 100 words.
QString LinkHttpUrls(const QString &text);   // "http://"
QString LinkWwwUrls(const QString &text);    // "www."
QString LinkFtpUrls(const QString &text);    // "ftp://"
QString LinkMailtoUrls(const QString &text); // "mailto:"

// Each blank-separated word that ends in a picture extension (.gif, .jpg, .png, .jpeg,
// .pcx, .bmp, letter case ignored) becomes <img src="word">; other words and the blanks
// stay as they were.
QString LinkImageUrls(const QString &text);

// The body line of the chat panes' pages for a page colour text ("#ffffff").
QString PageBodyLine(const QString &pageColourText);

// Writes Data/msg.html and Data/chat.html as one line each, and gives Data/smile.html
// and Data/1.html to Data/20.html, where they exist, the page colour in their second
// line.
void WriteHtmlTemplates(const QString &programFolder, const QString &pageColourText);
