// The tray record, its 152-byte form and the icon's lifecycle.
#include "window/clsIconTray.h"

#include "platform/base/cp932.h"
#include "platform/tray.h"

#include <QtEndian>

#include <cstring>

clsIconTray::clsIconTray()
{
    fillTip(QStringLiteral("default"));
}

clsIconTray::~clsIconTray()
{
    send(platform::NIM_DELETE);
}

void clsIconTray::AddIconTray(quint32 hWnd_, quint32 hIcon_, const QString& tip)
{
    hWnd = hWnd_;
    hIcon = hIcon_;
    fillTip(tip);
    send(platform::NIM_ADD);
}

void clsIconTray::ChangeIconTray(std::optional<quint32> hIcon_, std::optional<QString> tip)
{
    if (hIcon_)
        hIcon = *hIcon_;
    if (tip)
        fillTip(*tip);
    send(platform::NIM_MODIFY);
}

void clsIconTray::DeleteIconTray()
{
    send(platform::NIM_DELETE);
}

QString clsIconTray::tipText() const
{
    size_t n = 0;
    while (n < szTip.size() && szTip[n] != 0)
        ++n;
    return QString(reinterpret_cast<const QChar*>(szTip.data()), qsizetype(n));
}

QByteArray clsIconTray::record() const
{
    QByteArray out(platform::kTrayRecordSize, ' ');
    char* p = out.data();
    const quint32 fields[] = { cbSize, hWnd, uID, uFlags, uCallbackMessage, hIcon };
    for (quint32 v : fields) {
        qToLittleEndian(v, p);
        p += 4;
    }
    // fillTip keeps the text's CP932 form within 127 bytes, so the NUL fits.
    const QByteArray tip = platform::toCp932(tipText());
    std::memcpy(p, tip.constData(), size_t(tip.size()));
    p[tip.size()] = '\0';
    return out;
}

void clsIconTray::fillTip(const QString& text)
{
    // Longest prefix, cut between whole characters, that leaves room for the
    // NUL both in the field and in its CP932 form (a pair outside CP932 is
    // two code units but one "?").
    constexpr qsizetype kMaxBytes = 127;
    constexpr qsizetype kMaxChars = 127;
    qsizetype chars = 0;
    qsizetype bytes = 0;
    while (chars < text.size()) {
        const qsizetype step
            = (text[chars].isHighSurrogate() && chars + 1 < text.size() && text[chars + 1].isLowSurrogate()) ? 2 : 1;
        const qsizetype need = platform::cp932Length(QStringView(text).sliced(chars, step));
        if (bytes + need > kMaxBytes || chars + step > kMaxChars)
            break;
        bytes += need;
        chars += step;
    }
    szTip.fill(u' ');
    for (qsizetype i = 0; i < chars; ++i)
        szTip[size_t(i)] = text[i].unicode();
    szTip[size_t(chars)] = 0;
}

void clsIconTray::send(quint32 message) const
{
    // The tray's answer is not looked at: without a tray the program runs on.
    (void)platform::Shell_NotifyIconA(message, record());
}
