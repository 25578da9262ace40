// frmFind: the find dialog, and the commands that search: the menu item
// (Ctrl+F) and F3 / Shift+F3 for the next and the previous match.
#include "menu/frmFind.h"

#include "core/documentView.h"
#include "core/findText.h"
#include "core/mdlPublic.h"
#include "core/outOfMemory.h"
#include "menu/frmMenu.h"
#include "platform/messageBox.h"
#include "platform/twips.h"
#include "platform/windowSystem.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <new>

using namespace Qt::StringLiterals;

// The dialog and the commands share only the static strFind. The constructor offers its text
// again, cmdOK_Click replaces it, and FindAgain searches for it, so F3 works with no dialog open.
// The size is fixed before centreOn, which places the window by it; without an owner the dialog is
// not centred.
frmFind::frmFind(QWidget* owner)
    : StripDialog(owner)
{
    setWindowTitle(u"検索"_s);
    setFixedSize(platform::twipsToPixels(3390), platform::twipsToPixels(1005));

    txtFind = new QLineEdit(this);
    txtFind->setGeometry(twipsRect(720, 120, 2535, 300));
    txtFind->setText(strFind);
    // Typing replaces the old text, while Enter alone searches for it again.
    txtFind->selectAll();

    cmdOK = new QPushButton(u"OK"_s, this);
    cmdOK->setGeometry(twipsRect(2340, 510, 915, 315));
    cmdOK->setDefault(true);

    cmdCancel = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    cmdCancel->setGeometry(twipsRect(1380, 510, 915, 315));

    lblFind = new QLabel(u"検索:"_s, this);
    lblFind->move(platform::twipsToPixels(120), platform::twipsToPixels(180));
    lblFind->adjustSize();

    setTabOrder(txtFind, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    txtFind->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    if (owner)
        centreOn(owner->window());
}

void frmFind::cmdOK_Click()
{
    // An empty text finds nothing: the dialog waits for one.
    if (txtFind->text().isEmpty()) {
        txtFind->setFocus();
        return;
    }
    // Stored before accept, since runModal deletes the dialog and its field before FindAgain reads
    // the text. Cancel leaves the earlier text in place.
    strFind = txtFind->text();
    accept();
}

void frmFind::cmdCancel_Click()
{
    reject();
}

void frmFind::runShownHook()
{
    if (shownHook)
        shownHook(*this);
}

void frmMenu::mnuMenuFind_Click()
{
    mdlPublic::WriteBack();
    const bool accepted = StripDialog::runModal(new frmFind(ownerWindow), ownerWindow) == QDialog::Accepted;
    if (accepted)
        FindAgain(false);
}

void frmMenu::FindAgain(bool backward)
{
    // With nothing to search for yet, the dialog asks and then searches forward itself, even for
    // Shift+F3. This cannot loop: OK never accepts an empty text.
    if (frmFind::strFind.isEmpty()) {
        mnuMenuFind_Click();
        return;
    }
    using namespace mdlPublic;
    WriteBack();
    DocumentView* view = DocumentView::installed();
    // Without a view both searches start at column 0 of intLine.
    const auto [anchor, caret] = view ? view->Selection() : std::pair { 0, 0 };
    // Forward from the selection's end, so that a match selected is passed;
    // backward from its start.
    const QString needle = findText::Fold(frmFind::strFind);
    // The selection may have been made in either direction: with anchor 7 and caret 3, Next starts
    // at 7 and Previous at 3.
    const std::optional<findText::Match> m = backward
        ? findText::Previous(vntLines, needle, intLine, qMin(anchor, caret))
        : findText::Next(vntLines, needle, intLine, qMax(anchor, caret));
    if (!m) {
        platform::MessageBox(
            ownerWindow, u"「"_s + frmFind::strFind + u"」が見つかりません。"_s, platform::MB_ICONINFORMATION);
        return;
    }
    try {
        document.MoveTo(m->line);
    } catch (const std::bad_alloc&) {
        // Returning here leaves the line number and the selection untouched.
        outOfMemory::Report(u"行を表示できませんでした。"_s);
        return;
    }
    ShowLineNumber();
    // Selected only after MoveTo, as the columns belong to the match's line. A match at 4 of
    // length 3 selects 4 to 7, so the next F3 goes on from 7.
    if (view)
        view->ShowSelection(m->start, m->start + m->length);
}
