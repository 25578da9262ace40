// Test seam: one guard that scripts the message box, the file dialogs, the
// shell and the tray together for as long as it lives, and puts all four
// back to the real ones when it goes.
#pragma once

#include "platform/fileDialog.h"
#include "platform/messageBox.h"
#include "platform/shell.h"
#include "platform/tray.h"

namespace platform {

class ScriptedSeams {
public:
    // Nothing queued or recorded from before; notificationArea is what the
    // recording tray tells hasNotificationArea().
    explicit ScriptedSeams(bool notificationArea = true)
    {
        resetAll();
        MessageBoxScript::enable();
        FileDialogScript::enable();
        ShellScript::enable();
        TrayScript::enable(notificationArea);
    }
    ~ScriptedSeams() { resetAll(); }

    ScriptedSeams(const ScriptedSeams&) = delete;
    ScriptedSeams& operator=(const ScriptedSeams&) = delete;

private:
    static void resetAll()
    {
        MessageBoxScript::reset();
        FileDialogScript::reset();
        ShellScript::reset();
        TrayScript::reset();
    }
};

} // namespace platform
