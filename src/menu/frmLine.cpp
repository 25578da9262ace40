// frmLine: the modal go-to-line dialog, and the menu command that opens it.
#include "menu/frmLine.h"

#include "core/lineNumberInput.h"
#include "core/mdlFunction.h"
#include "core/numberReading.h"
#include "core/outOfMemory.h"
#include "menu/frmMenu.h"
#include "platform/messageBox.h"
#include "platform/twips.h"
#include "platform/windowSystem.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QTimer>
#include <QWindow>

#include <new>

using namespace Qt::StringLiterals;

namespace {
// The designed simple combo: an entry field in a sunken frame, without a
// drop-down button or a list to open (there are no entries).
class SimpleCombo : public QComboBox {
public:
    explicit SimpleCombo(QWidget* parent)
        : QComboBox(parent)
    {
        setEditable(true);
    }
    void showPopup() override { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.drawPrimitive(QStyle::PE_PanelLineEdit, frameOption());
    }
    // QComboBox leaves room for its button whenever it lays the field out.
    void resizeEvent(QResizeEvent* event) override
    {
        QComboBox::resizeEvent(event);
        fitField();
    }
    void changeEvent(QEvent* event) override
    {
        QComboBox::changeEvent(event);
        fitField();
    }
    void showEvent(QShowEvent* event) override
    {
        QComboBox::showEvent(event);
        fitField();
    }

private:
    QStyleOptionFrame frameOption() const
    {
        QStyleOptionFrame option;
        option.initFrom(this);
        option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        return option;
    }
    void fitField()
    {
        if (QLineEdit* field = lineEdit()) {
            const int frame = frameOption().lineWidth;
            field->setGeometry(rect().adjusted(frame, frame, -frame, -frame));
        }
    }
};

// The designed gap between the dialog's left edge and lblLineMax, kept also
// between lblLineMax and the field when a long range widens the dialog.
constexpr int kLabelGap = 120;
} // namespace

frmLine::frmLine(QWidget* owner)
    : StripDialog(owner)
{
    setWindowTitle(u"行ヘｼﾞｬﾝﾌﾟ"_s);
    setFixedSize(platform::twipsToPixels(2790), platform::twipsToPixels(1005));

    // Created in tab order.
    cmbLine = new SimpleCombo(this);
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
    fitLabel();
    if (owner)
        centreOn(owner->window());
}

void frmLine::fitLabel()
{
    // A long range ("行番号(1～120000):") would run into the field: the
    // field and the buttons move right and the dialog widens by as much.
    const int extra = lblLineMax->geometry().right() + 1 + platform::twipsToPixels(kLabelGap) - cmbLine->x();
    if (extra <= 0)
        return;
    for (QWidget* w :
        { static_cast<QWidget*>(cmbLine), static_cast<QWidget*>(cmdOK), static_cast<QWidget*>(cmdCancel) })
        w->move(w->x() + extra, w->y());
    setFixedSize(width() + extra, height());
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
        const int line = int(numberReading::RoundHalfEven(*v - 1));
        try {
            // A line the box cannot take leaves the current one.
            document.MoveTo(line);
        } catch (const std::bad_alloc&) {
            outOfMemory::Report(u"行を表示できませんでした。"_s);
            reject();
            return;
        }
        ShowLineNumber();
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

void frmLine::runShownHook()
{
    if (shownHook)
        shownHook(*this);
}

void frmMenu::mnuMenuLine_Click()
{
    mdlPublic::WriteBack();
    StripDialog::runModal(new frmLine(ownerWindow), ownerWindow);
}
