// What the document commands hand to the file dialogs and message boxes.
#pragma once

#include <QString>

class QWidget;

namespace documentDialogs {

// "ﾃｷｽﾄﾌｧｲﾙ (*.txt)", "*.txt", "全てのﾌｧｲﾙ (*.*)", "*.*" joined by NUL characters.
QString Filter();
// The owner of the dialogs and boxes: frmMain.
QWidget* Owner();
// A stop-icon box: the message (naming the path), then the system's reason.
void ReportFailure(const QString& message, const QString& reason);

} // namespace documentDialogs
