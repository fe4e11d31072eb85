/*
 * Runs one server-timer tick. A live link resets the attempt count; otherwise the main client is
 * pointed at the connect address and activated again.
 */
#include "ServerTimer.h"

#include "TComClient.h"
#include "TDM.h"

namespace {

constexpr int kAttemptsBeforeReset = 8;

} // namespace

bool ServerTimerTick(TDM &dm)
{
    if (dm.MainClient->Active()) {
        dm.ConnectAttempts = 0;
        return true;
    }
    if (dm.ConnectAddress.isEmpty() || dm.ServerPort == 0)
        return false;
    dm.MainClient->SetHost(dm.ConnectAddress);
    dm.MainClient->SetPort(dm.ServerPort);
    dm.MainClient->SetActive(true);
    if (++dm.ConnectAttempts >= kAttemptsBeforeReset) {
        dm.ConnectAttempts = 0;
        // Checked after SetActive, so a link that reports active at once keeps its address.
        if (!dm.MainClient->Active())
            dm.ConnectAddress = dm.SiteAddress;
    }
    return false;
}
