// frmLine: the modal go-to-line dialog, and the menu command that opens it.
#include "menu/frmLine.h"

#include "core/lineNumberInput.h"
#include "core/mdlFunction.h"
#include "core/numberReading.h"
#include "menu/frmMenu.h"
#include "platform/messageBox.h"
#include "platform/twips.h"
#include "platform/windowSystem.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
QRect twipsRect(int left, int top, int width, int height)
{
    return {platform::twipsToPixels(left), platform::twipsToPixels(top),
            platform::twipsToPixels(width), platform::twipsToPixels(height)};
}
} // namespace

frmLine::frmLine(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                         | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(u"行ヘｼﾞｬﾝﾌﾟ"_s);
    setFixedSize(platform::twipsToPixels(2790), platform::twipsToPixels(1005));

    // Created in tab order.
    cmbLine = new QComboBox(this);
    cmbLine->setEditable(true);
    cmbLine->setInsertPolicy(QComboBox::NoInsert);
    cmbLine->setGeometry(twipsRect(1560, 120, 1095, 300));

    cmdOK = new QPushButton(u"OK"_s, this);
    cmdOK->setGeometry(twipsRect(1740, 510, 915, 315));
    cmdOK->setDefault(true);

    cmdCancel = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    cmdCancel->setGeometry(twipsRect(780, 510, 915, 315));

    lblLineMax = new QLabel(this);
    lblLineMax->setGeometry(twipsRect(120, 180, 60, 180));

    setTabOrder(cmbLine, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    cmbLine->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    Form_Load();

    // Qt centres the dialog on the strip. Next to a strip at the top edge of
    // the screen that puts the window manager's title bar, with the caption
    // and the close box, off the screen: then it goes just below the edge.
    if (owner) {
        const QRect strip = owner->window()->frameGeometry();
        const QPoint centred = strip.center() - QPoint(width() / 2, height() / 2);
        if (const QScreen* screen = owner->screen()) {
            const QRect room = screen->availableGeometry();
            const int title = qMax(style()->pixelMetric(QStyle::PM_TitleBarHeight), fontMetrics().height() + 8);
            if (centred.y() < room.top() + title)
                move(qBound(room.left(), centred.x(), qMax(room.left(), room.right() + 1 - width())), room.top() + title);
        }
    }
}

void frmLine::Form_Load()
{
    lblLineMax->setText(u"行番号(1～%1):"_s.arg(mdlPublic::vntLines.size()));
    lblLineMax->adjustSize(); // grows to the right from its left edge
}

void frmLine::cmdOK_Click()
{
    using namespace mdlPublic;
    const qsizetype n = vntLines.size();
    const std::optional<double> v = lineNumberInput::Read(cmbLine->currentText());
    if (v && *v >= 0.5 && *v <= double(n)) {
        intLine = int(numberReading::RoundHalfEven(*v - 1));
        ShowLineNumber();
        ShowLine(vntLines[intLine]);
        accept();
        return;
    }
    platform::MessageBox(this, u"1～%1(最終行)までの整数を入力して下さい。"_s.arg(n), platform::MB_ICONSTOP);
    cmbLine->setFocus();
}

void frmLine::cmdCancel_Click()
{
    reject();
}

void frmLine::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shownHook) {
        // Queued, so the hook runs inside the modal loop with the dialog shown.
        QTimer::singleShot(0, this, [this] {
            if (shownHook)
                shownHook(*this);
        });
    }
}

void frmMenu::mnuMenuLine_Click()
{
    mdlPublic::WriteBack();
    // On the heap and guarded: the owner may go away while the loop runs.
    QPointer<frmLine> dialog = new frmLine(ownerWindow);
    dialog->exec();
    delete dialog.data();
    platform::returnFocus(ownerWindow);
}
