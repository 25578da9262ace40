// OpenDialog, SaveDialog and ShowProperties over the platform's dialogs.
#include "menu/fileDialogs.h"

#include "platform/fileDialog.h"
#include "platform/shell.h"

namespace mdlFunction {

namespace {
// The path up to its first NUL. No length limit: the 255 bytes of the old
// file buffer were that buffer's, and a longer path is a valid path here.
QString chosenPath(const QString& answer)
{
    const qsizetype nul = answer.indexOf(QChar(0));
    return nul < 0 ? answer : answer.left(nul);
}
} // namespace

QString OpenDialog(QWidget* hwndOwner, const QString& filter, const QString& title)
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Open;
    request.owner = hwndOwner;
    request.filter = filter;
    request.title = title;
    return chosenPath(platform::GetFileName(request));
}

QString SaveDialog(QWidget* hwndOwner, const QString& defaultName, const QString& filter, const QString& title)
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Save;
    request.owner = hwndOwner;
    request.filter = filter;
    request.title = title;
    request.proposedName = defaultName;
    return chosenPath(platform::GetFileName(request));
}

void ShowProperties(QWidget* hwndOwner, const QString& path)
{
    platform::ShowItemProperties(hwndOwner, path);
}

} // namespace mdlFunction
