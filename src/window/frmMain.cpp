// The strip window as designed: its controls, their places and the Resize event.
#include "window/frmMain.h"

#include "core/outOfMemory.h"
#include "editor/caretBlink.h"
#include "menu/frmMenu.h"
#include "platform/application.h"
#include "platform/twips.h"
#include "platform/windowSystem.h"
#include "window/clsIconTray.h"
#include "window/stripFont.h"
#include "window/windowMode.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>

using namespace Qt::StringLiterals;

namespace {
frmMain* g_main = nullptr;
}

frmMain* frmMain::instance()
{
    return g_main;
}

namespace {

QAccessibleInterface* stripAccessible(const QString& key, QObject* object)
{
    if (key == u"frmMain"_s && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

// Button text on window background, as designed for every control.
void designColours(QWidget* w)
{
    const QPalette app = QApplication::palette();
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, app.color(QPalette::ButtonText));
    p.setColor(QPalette::Text, app.color(QPalette::ButtonText));
    p.setColor(QPalette::Window, app.color(QPalette::Base));
    p.setColor(QPalette::Base, app.color(QPalette::Base));
    w->setPalette(p);
}

void place(Label* label, float left, float top, float width, float height)
{
    label->resize(platform::twipsToPixels(width), platform::twipsToPixels(height));
    label->setLeft(left);
    label->setTop(top);
}

} // namespace

frmMain::frmMain()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool)
{
    g_main = this;
    DocumentView::install(this);
    // An event that ran out of memory past every handler's own care: the
    // program goes on only while the document is known intact.
    platform::setOutOfMemoryHandler([] {
        if (!outOfMemory::DocumentIntact())
            return false;
        outOfMemory::Report(u"操作を完了できませんでした。"_s);
        return true;
    });
    frmMenu::ownerWindow = this;
    windowMode::BindCommands();
    // Named after the document as the tray tip is (window lists and screen
    // readers show it), and a window to a screen reader rather than a filler.
    static const bool asWindow = [] {
        QAccessible::installFactory(stripAccessible);
        return true;
    }();
    (void)asWindow;
    setWindowTitle(TrayTipText() + u" - Quillex"_s);

    // Created bottom first: the "u"/"d" labels, then lblLine above them, then
    // txtMain above every label.
    // The row is 195 twips while the text box's font fits; a taller font
    // makes it its line height, and the labels' places and heights follow.
    QFont boxFont = stripFont::pick({ u"ＭＳ ゴシック"_s, u"IPAGothic"_s, u"IPAゴシック"_s }, true, 9);
    m_rowTwips = stripFont::rowTwips(boxFont);
    const float scale = m_rowTwips / 195;
    const QFont udFont = stripFont::pick({ u"ＭＳ Ｐゴシック"_s, u"IPAPGothic"_s, u"IPA Pゴシック"_s }, false, 8.25);
    lblUD[0] = new Label(this);
    lblUD[0]->setText(u"u"_s);
    place(lblUD[0], 0, -45 * scale, 150, 165 * scale);
    lblUD[1] = new Label(this);
    lblUD[1]->setText(u"d"_s);
    place(lblUD[1], 0, 75 * scale, 135, 165 * scale);
    for (Label* ud : lblUD) {
        ud->setFont(udFont);
        designColours(ud);
    }
    // The strip is too low for both letters at their labels' tops: "u" is
    // drawn on the line where the "d" label begins and "d" on the window's
    // bottom edge, and "d" lies on top where the labels overlap.
    lblUD[0]->setTextBaseline(75 * scale);
    lblUD[1]->setTextBaseline(m_rowTwips);
    lblUD[1]->raise();

    lblLine = new Label(this);
    lblLine->setText(u"1"_s);
    place(lblLine, 0, 0, 555, m_rowTwips);
    designColours(lblLine);
    lblLine->raise();

    txtMain = new TextBox(this);
    // Every key lays the whole line out again: shaping only the scripts that
    // need it (and no kerning in a fixed-pitch font) makes that several times
    // cheaper on long lines.
    boxFont.setStyleStrategy(QFont::PreferNoShaping);
    boxFont.setKerning(false);
    txtMain->setFont(boxFont);
    designColours(txtMain);
    txtMain->resize(platform::twipsToPixels(4815), platform::twipsToPixels(m_rowTwips));
    txtMain->setLeft(540);
    txtMain->setWidth(4815);
    txtMain->setEvents(this);
    caretBlink = new CaretBlink(this);
    txtMain->raise();
    txtMain->setFocus();
    // The line number labels the box (a screen reader's label relation).
    lblLine->setBuddy(txtMain);

    lblLine->onMouseDown = [this](int b, int s, float x, float y) { lblLine_MouseDown(b, s, x, y); };
    lblLine->onMoved = [this] { FitLineNumber(); };
    lblUD[0]->onClick = [this] { lblUD_Click(0); };
    lblUD[1]->onClick = [this] { lblUD_Click(1); };

    setWidth(5370);
}

frmMain::~frmMain()
{
    if (g_main == this)
        g_main = nullptr;
    if (DocumentView::installed() == this)
        DocumentView::install(nullptr);
    if (frmMenu::ownerWindow == this)
        frmMenu::ownerWindow = nullptr;
}

void frmMain::setWidth(float twips)
{
    m_width = twips;
    applyGeometry();
}

void frmMain::setTop(float twips)
{
    m_top = twips;
    applyGeometry();
}

void frmMain::setLeft(float twips)
{
    m_left = twips;
    applyGeometry();
}

void frmMain::applyGeometry()
{
    m_applying = true;
    setGeometry(platform::twipsToPixels(m_left), platform::twipsToPixels(m_top),
        qMax(0, platform::twipsToPixels(m_width)), platform::twipsToPixels(m_rowTwips));
    m_applying = false;
    Form_Resize();
}

void frmMain::FitLineNumber()
{
    // As designed: lblLine 555 twips wide, reaching under txtMain at 540.
    constexpr float kLabelWidth = 555, kTextLeft = 540;
    const QFontMetrics fm(lblLine->font());
    int digit = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        digit = qMax(digit, fm.horizontalAdvance(QChar(d)));
    const qsizetype digits = QString::number(qMax<qsizetype>(1, mdlPublic::vntLines.size())).size();
    const float needed = float(platform::pixelsToTwips(int(digits) * digit + 1));
    const float left = qMax(kTextLeft, lblLine->Left() + needed);
    const float width = qMax(kLabelWidth, left - lblLine->Left() + (kLabelWidth - kTextLeft));
    lblLine->resize(platform::twipsToPixels(width), lblLine->height());
    if (left != txtMain->Left()) {
        txtMain->setLeft(left);
        Form_Resize();
    }
}

void frmMain::Form_Resize()
{
    txtMain->setWidth(qMax(0.0f, m_width - txtMain->Left()));
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A size the window system chose (not one set in twips here) becomes the
    // width; a width that only rounds to this size is kept as it is.
    if (!m_applying && width() != platform::twipsToPixels(m_width)) {
        m_width = float(platform::pixelsToTwips(width()));
        Form_Resize();
    }
}

void frmMain::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (!m_applying) {
        // A move the window system reports is checked with the X server:
        // openbox's framing can be reported at 0, 0 with no correction after
        // it, which the exit would save and the next width change apply.
        const QPoint place = event->spontaneous() ? platform::placeOnScreen(this).value_or(pos()) : pos();
        m_left = float(platform::pixelsToTwips(place.x()));
        m_top = float(platform::pixelsToTwips(place.y()));
    }
}

void frmMain::closeEvent(QCloseEvent* event)
{
    Flag cancel = kFalse;
    Form_Unload(cancel);
    if (cancel != kFalse)
        event->ignore();
    else
        event->accept();
}
