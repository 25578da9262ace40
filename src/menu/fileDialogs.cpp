// OpenDialog, SaveDialog and ShowProperties over the platform's dialogs.
#include "menu/fileDialogs.h"

#include "core/mdlFunction.h"
#include "core/mdlPublic.h"
#include "platform/fileDialog.h"
#include "platform/shell.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace mdlFunction {

namespace {
QString g_lastFolder;

// The folder, or its nearest parent that still is a folder.
QString existingFolder(QString folder)
{
    while (!QFileInfo(folder).isDir() && !QDir(folder).isRoot())
        folder = QFileInfo(folder).absolutePath();
    return folder;
}

// What a dialog chose is where the next one starts.
QString noteFolder(const QString& path)
{
    if (!path.isEmpty())
        g_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

// The path up to its first NUL. No length limit: the 255 bytes of the old
// file buffer were that buffer's, and a longer path is a valid path here.
QString chosenPath(const QString& answer)
{
    const qsizetype nul = answer.indexOf(QChar(0));
    return nul < 0 ? answer : answer.left(nul);
}

// The encodings a document can be saved in; a UTF-16 document's own form is
// offered as well, so that the dialog starts at what the file is.
QList<TextEncoding> encodingsFor(TextEncoding current)
{
    QList<TextEncoding> out { TextEncoding::Cp932, TextEncoding::Utf8, TextEncoding::Utf8Bom };
    if (!out.contains(current))
        out.append(current);
    return out;
}
const QList<LineEnd> kLineEnds { LineEnd::CrLf, LineEnd::Lf };

QList<platform::FileDialogChoice> formChoices(const TextForm& form, const QList<TextEncoding>& encodings)
{
    platform::FileDialogChoice encoding { u"文字コード:"_s, {}, int(encodings.indexOf(form.encoding)) };
    for (TextEncoding e : encodings)
        encoding.options.append(textForm::EncodingName(e));
    platform::FileDialogChoice lineEnd { u"改行:"_s, {}, int(kLineEnds.indexOf(form.lineEnd)) };
    for (LineEnd l : kLineEnds)
        lineEnd.options.append(textForm::LineEndName(l));
    return { encoding, lineEnd };
}
} // namespace

QString DialogFolder()
{
    if (!mdlPublic::strFileName.isEmpty())
        return existingFolder(QFileInfo(mdlPublic::strFileName).absolutePath());
    if (!g_lastFolder.isEmpty())
        return existingFolder(g_lastFolder);
    const QString last = mdlFunction::GetIni(mdlFunction::SettingsPath(), u"Settings"_s, u"LastFile"_s, QString());
    if (QDir::isAbsolutePath(last))
        return existingFolder(QFileInfo(last).absolutePath());
    return QDir::homePath();
}

QString OpenDialog(QWidget* hwndOwner, const QString& filter, const QString& title)
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Open;
    request.owner = hwndOwner;
    request.filter = filter;
    request.title = title;
    request.folder = DialogFolder();
    return noteFolder(chosenPath(platform::GetFileName(request)));
}

QString SaveDialog(
    QWidget* hwndOwner, const QString& defaultName, const QString& filter, const QString& title, TextForm* form)
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Save;
    request.owner = hwndOwner;
    request.filter = filter;
    request.title = title;
    request.proposedName = defaultName;
    request.folder = DialogFolder();
    const QList<TextEncoding> encodings = encodingsFor(form ? form->encoding : TextEncoding::Cp932);
    if (form)
        request.choices = formChoices(*form, encodings);
    QList<int> chosen;
    const QString path = noteFolder(chosenPath(platform::GetFileName(request, &chosen)));
    if (form && !path.isEmpty() && chosen.size() == 2) {
        form->encoding = encodings.value(chosen[0], form->encoding);
        form->lineEnd = kLineEnds.value(chosen[1], form->lineEnd);
    }
    return path;
}

void ShowProperties(QWidget* hwndOwner, const QString& path, const QString& details)
{
    platform::ShowItemProperties(hwndOwner, path, details);
}

} // namespace mdlFunction
