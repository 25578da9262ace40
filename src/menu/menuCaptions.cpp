// Writing the menu's captions for the end-to-end scripts.
#include "menu/menuCaptions.h"

#include <QAction>
#include <QMenu>
#include <QSaveFile>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

// As QMenu's arrow keys choose: no separator, no hidden item, and a
// disabled one only where the style lets it be active.
bool keysStop(const QMenu* menu, const QAction* a)
{
    if (a->isSeparator() || !a->isVisible())
        return false;
    return a->isEnabled() || menu->style()->styleHint(QStyle::SH_Menu_AllowActiveAndDisabled, nullptr, menu);
}

void writeItems(QByteArray& out, const QMenu* menu, int level)
{
    for (const QAction* a : menu->actions()) {
        QString caption = a->isSeparator() ? u"-"_s : a->text();
        caption.replace(u"&&"_s, u"&"_s);
        caption.replace(u'\n', u' ');
        out += QByteArray::number(level) + '\t' + (keysStop(menu, a) ? "y" : "n") + '\t' + caption.toUtf8() + '\n';
        if (level == 0 && a->menu())
            writeItems(out, a->menu(), level + 1);
    }
}

} // namespace

void WriteMenuCaptions(const QMenu* menu)
{
    const QString path = qEnvironmentVariable("QUILLEX_MENU_CAPTIONS");
    if (path.isEmpty())
        return;
    QByteArray out;
    writeItems(out, menu, 0);
    // Whole or not at all: a script may read it the moment the menu shows.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(out) == out.size())
        file.commit();
}
