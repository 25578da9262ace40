/*
 * Passes the document commands' questions and failure reports to whichever DocumentView is
 * installed at the moment of the call. Nothing is cached here, so a view installed later takes
 * over from the next call on. Without one, each question gets the same answer as a user's Cancel,
 * so callers need no separate case.
 */
#include "core/documentDialogs.h"

#include "core/documentView.h"
#include "platform/base/messageBoxStyle.h"

using namespace Qt::StringLiterals;

namespace documentDialogs {

QString Filter()
{
    const QChar nul(0);
    return u"ﾃｷｽﾄﾌｧｲﾙ (*.txt)"_s + nul + u"*.txt"_s + nul + u"全てのﾌｧｲﾙ (*.*)"_s + nul + u"*.*"_s;
}

int MessageBox(const QString& text, int style)
{
    DocumentView* view = DocumentView::installed();
    return view ? view->MessageBox(text, style) : platform::IDCANCEL;
}

QString OpenDialog(const QString& filter, const QString& title)
{
    DocumentView* view = DocumentView::installed();
    return view ? view->OpenDialog(filter, title) : QString();
}

QString SaveDialog(const QString& defaultName, const QString& filter, const QString& title, TextForm* form)
{
    DocumentView* view = DocumentView::installed();
    return view ? view->SaveDialog(defaultName, filter, title, form) : QString();
}

void ReportFailure(const QString& message, const QString& reason)
{
    MessageBox(message + u"\n"_s + reason, platform::MB_OK | platform::MB_ICONSTOP);
}

} // namespace documentDialogs
