// clsIconTray: the one tray icon of the program. Keeps the tray record and
// hands its 152-byte form to the tray stand-in on every call.
#pragma once

#include <QString>

#include <array>
#include <optional>

class clsIconTray {
public:
    clsIconTray();   // Class_Initialize
    ~clsIconTray();  // Class_Terminate

    clsIconTray(const clsIconTray&) = delete;
    clsIconTray& operator=(const clsIconTray&) = delete;

    void AddIconTray(quint32 hWnd, quint32 hIcon, const QString& tip);
    void ChangeIconTray(std::optional<quint32> hIcon = std::nullopt,
                        std::optional<QString> tip = std::nullopt);
    void DeleteIconTray();

    // The record as the tray receives it, 152 bytes little-endian.
    QByteArray record() const;

    // The record's fields.
    quint32 cbSize = 152;
    quint32 hWnd = 0;
    quint32 uID = 0;
    quint32 uFlags = 7;
    quint32 uCallbackMessage = 512;
    quint32 hIcon = 0;
    std::array<char16_t, 128> szTip{};

private:
    void fillTip(const QString& text);
};
