#pragma once

class TDM;

// One tick of the main window's server timer (every 500 ms until the link is up).
// Returns true when the link is up and the timer should stop. Otherwise a connection
// attempt starts on the connect address; after every eighth attempt the connect address
// goes back to the site address.
bool ServerTimerTick(TDM &dm);
