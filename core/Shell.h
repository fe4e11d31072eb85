#pragma once

#include <QUrl>

// Opening web pages and links outside the program. Only http, https, ftp and mailto
// addresses are ever handed on: a link from the network must not start a program or
// open a local file.
class Shell
{
public:
    virtual ~Shell() = default;

    // True when the address was handed on.
    bool OpenUrl(const QUrl &url) { return IsAllowed(url) && Open(url); }

    static bool IsAllowed(const QUrl &url);

protected:
    virtual bool Open(const QUrl &url) = 0;
};
