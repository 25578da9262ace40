#include "core/documentDialogs.h"

#include "platform/messageBox.h"
#include "window/frmMain.h"

using namespace Qt::StringLiterals;

namespace documentDialogs {

QString Filter()
{
    const QChar nul(0);
    return u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)"_s + nul + u"*.txt"_s + nul + u"全てのﾌｧｲﾙ (*.*)"_s + nul + u"*.*"_s;
}

QWidget* Owner()
{
    return frmMain::instance();
}

void ReportFailure(const QString& message, const QString& reason)
{
    platform::MessageBox(Owner(), message + u"\n"_s + reason, platform::MB_OK | platform::MB_ICONSTOP);
}

} // namespace documentDialogs
