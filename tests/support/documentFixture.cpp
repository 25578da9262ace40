/*
 * Resets state that outlives a test case: the settings file goes first, then both dialog scripts,
 * then the document's globals, and the empty line is shown last.
 */
#include "support/documentFixture.h"

#include "core/mdlFunction.h"
#include "core/mdlPublic.h"
#include "platform/fileDialog.h"
#include "platform/messageBox.h"

#include <QFile>

void freshDocument()
{
    QFile::remove(mdlFunction::SettingsPath());
    platform::MessageBoxScript::reset();
    platform::MessageBoxScript::enable();
    platform::FileDialogScript::reset();
    platform::FileDialogScript::enable();
    mdlPublic::ResetState();
    mdlPublic::vntLines = LineArray { QString() };
    mdlPublic::ShowLine(QString());
    mdlPublic::ShowLineNumber();
}
