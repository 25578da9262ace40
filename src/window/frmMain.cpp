// The strip window as designed: its controls, their places and the Resize event.
#include "window/frmMain.h"

#include "platform/twips.h"
#include "window/clsIconTray.h"

#include <QCloseEvent>

namespace {
frmMain* g_main = nullptr;
}

frmMain* frmMain::instance()
{
    return g_main;
}

frmMain::frmMain() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool)
{
    g_main = this;
    setWindowTitle(QStringLiteral("Form1"));

    lblUD[0] = new Label(this);
    lblUD[0]->setText(QStringLiteral("u"));
    lblUD[0]->setGeometry(0, platform::twipsToPixels(-60), platform::twipsToPixels(150), platform::twipsToPixels(165));
    lblUD[1] = new Label(this);
    lblUD[1]->setText(QStringLiteral("d"));
    lblUD[1]->setGeometry(0, platform::twipsToPixels(90), platform::twipsToPixels(135), platform::twipsToPixels(165));

    lblLine = new Label(this);
    lblLine->setText(QStringLiteral("1"));
    lblLine->setGeometry(0, 0, platform::twipsToPixels(555), platform::twipsToPixels(195));

    txtMain = new TextBox(this);
    txtMain->setGeometry(platform::twipsToPixels(540), 0, platform::twipsToPixels(4815), platform::twipsToPixels(195));
    txtMain->setLeft(540);
    txtMain->setWidth(4815);
    txtMain->setEvents(this);
    txtMain->raise();

    lblLine->onMouseDown = [this](int b, int s, float x, float y) { lblLine_MouseDown(b, s, x, y); };
    lblUD[0]->onClick = [this] { lblUD_Click(0); };
    lblUD[1]->onClick = [this] { lblUD_Click(1); };

    setWidth(5370);
}

frmMain::~frmMain()
{
    if (g_main == this)
        g_main = nullptr;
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
                qMax(0, platform::twipsToPixels(m_width)), platform::twipsToPixels(195));
    m_applying = false;
    Form_Resize();
}

void frmMain::Form_Resize()
{
    txtMain->setWidth(qMax(0.0f, m_width - txtMain->Left()));
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

void frmMain::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (!m_applying) {
        m_left = float(platform::pixelsToTwips(x()));
        m_top = float(platform::pixelsToTwips(y()));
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
