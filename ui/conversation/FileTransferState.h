#pragma once

#include <QString>

// What a conversation window keeps about its file transfer.
struct FileTransferState
{
    QString receivedFolder; // where arriving files are written
    QString target;         // the path the user chose for the accepted offer; empty: none
};
