#pragma once

#include <QString>
#include <QTextStream>

struct CommandLine;

// "parlomexd cert make [--days N] [--name HOST]": a self-signed certificate and its key
// at the places the settings name (tls/certificate, tls/key), and its fingerprint.
int RunCert(const CommandLine &line, const QString &dataDir, QTextStream &out, QTextStream &err);
