#include "core/documentView.h"

#include "core/mdlPublic.h"

namespace {
DocumentView* g_view = nullptr;
}

DocumentView* DocumentView::installed()
{
    return g_view;
}

void DocumentView::install(DocumentView* view)
{
    g_view = view;
}

namespace mdlPublic {

void ShowLine(const QString& value)
{
    // The view first: a line it cannot take leaves the edited text as it was.
    if (g_view)
        g_view->ShowLine(value);
    document.setText(value);
}

void WriteBack()
{
    // Text an input method is still composing is the user's text too: it
    // goes into the line before the line is read (a save, a close, a copy).
    if (g_view)
        g_view->CommitComposition();
    document.WriteBack();
}

void ShowLineNumber()
{
    if (g_view)
        g_view->ShowLineNumber();
}

} // namespace mdlPublic
