#pragma once

#include <QString>

class QNetworkDiskCache;
class QObject;

// Keeps handling events (input, timers, sockets) for the given time, then returns. For
// short pauses only: a handler that runs meanwhile may change what the caller holds.
void WaitProcessing(int milliseconds);

// The program's own HTTP cache under the program folder (Data/Cache). Every network
// access that caches web pages uses one of these, so that ClearUrlCache reaches it.
QNetworkDiskCache *MakeUrlCache(const QString &programFolder, QObject *parent = nullptr);

// Deletes every entry of the program's HTTP cache.
void ClearUrlCache(const QString &programFolder);

// The kind of the default web browser: "IExplore", "Netscape" or "None". A browser is
// only ever asked to open an address through the desktop (xdg-open), so the kind is
// always "None" here.
QString DetectBrowser();
