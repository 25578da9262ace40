#include "window/clsIconTray.h"

// Placeholder until the tray lands: the record is kept, nothing is shown.

clsIconTray::clsIconTray()
{
    fillTip(QStringLiteral("default"));
}

clsIconTray::~clsIconTray() = default;

void clsIconTray::AddIconTray(quint32 hWnd_, quint32 hIcon_, const QString& tip)
{
    hWnd = hWnd_;
    hIcon = hIcon_;
    fillTip(tip);
}

void clsIconTray::ChangeIconTray(std::optional<quint32> hIcon_, std::optional<QString> tip)
{
    if (hIcon_)
        hIcon = *hIcon_;
    if (tip)
        fillTip(*tip);
}

void clsIconTray::DeleteIconTray() {}

QByteArray clsIconTray::record() const
{
    return QByteArray(152, '\0');
}

void clsIconTray::fillTip(const QString& text)
{
    szTip.fill(u' ');
    const qsizetype n = qMin<qsizetype>(text.size(), 127);
    for (qsizetype i = 0; i < n; ++i)
        szTip[size_t(i)] = text[i].unicode();
    szTip[size_t(n)] = 0;
}
