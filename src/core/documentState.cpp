// The one document's state and the one way its file name changes.
#include "core/mdlPublic.h"

#include "core/documentView.h"
#include "core/editHistory.h"
#include "core/recoveryJournal.h"

namespace mdlPublic {

void SetFileName(const QString& name)
{
    if (document.strFileName == name)
        return;
    document.strFileName = name;
    if (DocumentView* view = DocumentView::installed())
        view->FileNameChanged();
}

void NewDocument()
{
    SetFileName(QString());
    udtTextForm = TextForm();
    document.ReplaceAll(LineArray { QString() }, 0, true);
}

void ResetState()
{
    document = LineDocument();
    editHistory::Reset(true);
    recoveryJournal::Remove();
}

} // namespace mdlPublic
