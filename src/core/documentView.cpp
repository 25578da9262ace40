/*
 * Holds one plain pointer through which the mdlPublic display calls reach the view. Installing
 * deletes nothing, so a view must be replaced before it is destroyed.
 */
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
    if (g_view)
        g_view->ShowLine(value);
}

void WriteBack()
{
    if (g_view)
        g_view->WriteBack();
}

void ShowLineNumber()
{
    if (g_view)
        g_view->ShowLineNumber();
}

} // namespace mdlPublic
