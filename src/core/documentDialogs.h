// What the document commands ask the user and how they report, through the
// installed DocumentView.
#pragma once

#include "core/textForm.h"

#include <QString>

namespace documentDialogs {

// "ﾃｷｽﾄﾌｧｲﾙ (*.txt)", "*.txt", "全てのﾌｧｲﾙ (*.*)", "*.*" joined by NUL characters.
QString Filter();
// The view's message box; IDCANCEL without a view.
int MessageBox(const QString& text, int style);
// The view's file dialogs; "" (Cancel) without a view.
QString OpenDialog(const QString& filter, const QString& title);
QString SaveDialog(const QString& defaultName, const QString& filter, const QString& title, TextForm* form = nullptr);
// A stop-icon box: the message (naming the path), then the system's reason.
void ReportFailure(const QString& message, const QString& reason);

} // namespace documentDialogs
