// OpenDialog, SaveDialog and ShowProperties over the platform's dialogs.
#include "core/mdlFunction.h"

namespace mdlFunction {

QString OpenDialog(QWidget* hwndOwner, const QString& filter, const QString& title)
{
    (void)hwndOwner;
    (void)filter;
    (void)title;
    return {};
}

QString SaveDialog(QWidget* hwndOwner, const QString& defaultName, const QString& filter, const QString& title)
{
    (void)hwndOwner;
    (void)defaultName;
    (void)filter;
    (void)title;
    return {};
}

void ShowProperties(QWidget* hwndOwner, const QString& path)
{
    (void)hwndOwner;
    (void)path;
}

} // namespace mdlFunction
