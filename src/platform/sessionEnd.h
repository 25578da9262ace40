// Ways the desktop ends the program (the session manager's end of session,
// SIGTERM at logout, SIGHUP when the terminal goes) routed to the main
// window's close, so that the same save question runs as for closing it.
#pragma once

#include <QString>

#include <functional>

namespace platform {

// closeMainWindow closes the main window the way the user's close does and
// returns true when it closed (false: the user cancelled the save question).
// Installs the SIGTERM and SIGHUP handlers and listens to the session
// manager; call once, after the QApplication exists. A request that arrives
// while a modal dialog is open brings that dialog forward and is kept: the
// close runs once the dialog has closed. One that arrives while the save
// question of an earlier one is open is answered by that question.
// openFile names the document's file, which a session manager's restart
// command opens again (the session's own "-session" arguments beside it).
void watchSessionEnd(std::function<bool()> closeMainWindow, std::function<QString()> openFile = {});

// What the end-of-session request does (exposed because a session manager
// cannot be faked): with mayInteract, closes the window through
// closeMainWindow and returns false when the user kept it open, so the caller
// cancels the logout; without it, nothing can be asked, so the window stays
// and true is returned.
bool sessionEndRequested(bool mayInteract);

} // namespace platform
