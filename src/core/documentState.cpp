// The one document's state and the one way its file name changes.
#include "core/mdlPublic.h"

#include "core/documentView.h"
#include "core/editHistory.h"
#include "core/recoveryJournal.h"

namespace mdlPublic {

void SetFileName(const QString& name)
{
    if (documentState.strFileName == name)
        return;
    documentState.strFileName = name;
    if (DocumentView* view = DocumentView::installed())
        view->FileNameChanged();
}

void ResetState()
{
    documentState = DocumentState();
    editHistory::Reset(true);
    recoveryJournal::Remove();
}

} // namespace mdlPublic
