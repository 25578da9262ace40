#include "core/outOfMemory.h"

#include "core/documentDialogs.h"
#include "platform/base/messageBoxStyle.h"

using namespace Qt::StringLiterals;

namespace outOfMemory {

namespace {
bool g_torn = false;
}

void Report(const QString& what)
{
    // Built before the box so that the message itself needs little.
    QString text = u"メモリが不足しています。"_s;
    if (!what.isEmpty())
        text += u"\n"_s + what;
    documentDialogs::MessageBox(text, platform::MB_OK | platform::MB_ICONSTOP);
}

bool DocumentIntact()
{
    return !g_torn;
}

void DocumentTorn()
{
    g_torn = true;
}

} // namespace outOfMemory
