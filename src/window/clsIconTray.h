// clsIconTray: the one tray icon of the program. Keeps the tray record and
// hands its 152-byte form to the tray stand-in on every call.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

class clsIconTray {
public:
    clsIconTray(); // Class_Initialize: the record's defaults, nothing sent
    ~clsIconTray(); // Class_Terminate: removes the icon

    clsIconTray(const clsIconTray&) = delete;
    clsIconTray& operator=(const clsIconTray&) = delete;

    void AddIconTray(quint32 hWnd, quint32 hIcon, const QString& tip);
    // Stores what is given, then sends the whole record again.
    void ChangeIconTray(std::optional<quint32> hIcon = std::nullopt, std::optional<QString> tip = std::nullopt);
    void DeleteIconTray();

    // The record as the tray receives it, 152 bytes little-endian.
    QByteArray record() const;
    // The tip field's text up to its NUL.
    QString tipText() const;

    // The record's fields.
    quint32 cbSize = 152;
    quint32 hWnd = 0;
    quint32 uID = 0;
    quint32 uFlags = 7;
    quint32 uCallbackMessage = 512;
    quint32 hIcon = 0;
    // The tip, a NUL, blanks to the end; the text is cut so that its CP932
    // form and the NUL fit the 128 bytes the tray takes.
    std::array<char16_t, 128> szTip {};

private:
    void fillTip(const QString& text);
    void send(quint32 message) const;
};
