// frmMain: the borderless strip window, one text row high, holding the line
// number, the one-row text box and the "u"/"d" labels. Its handlers live in the
// folder of the subsystem that owns them.
#pragma once

#include "core/mdlPublic.h"
#include "editor/TextBox.h"
#include "window/Label.h"

#include <QWidget>

#include <memory>

class clsIconTray;

class frmMain : public QWidget, public TextBoxEvents {
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;

    // The one strip window of the program (null before it is created).
    static frmMain* instance();

    // Controls (window/frmMain.cpp builds them as designed).
    TextBox* txtMain = nullptr;
    Label* lblLine = nullptr;
    Label* lblUD[2] = { nullptr, nullptr };

    // The tray icon object, from the start-up to the shutdown.
    std::unique_ptr<clsIconTray> objIconTray;

    // Geometry in twips, kept as set so no value is rounded through pixels.
    float Width() const { return m_width; }
    void setWidth(float twips);
    float Top() const { return m_top; }
    void setTop(float twips);
    float Left() const { return m_left; }
    void setLeft(float twips);

    // Moves the strip onto the nearest screen when no screen shows any part
    // of it, keeping its width (core/startup.cpp).
    void KeepOnScreen();

    // Start-up and shutdown (core/startup.cpp).
    void Form_Load();
    // Starts reading the file the command line names, if it is one that
    // Form_Load will open, while the window is still being built.
    static void ReadCommandLineFileAhead();
    void Form_Unload(Flag& Cancel);

    // The 32-bit handles by which the tray record names this window and its
    // icon; notifications for the window reach Form_MouseMove (window/mouse.cpp).
    quint32 hWnd();
    quint32 hIcon();
    // What the tray would send for the pointer over the icon: the tray
    // protocols tell nothing of hovering, so the tip is brought up to date
    // after whatever may change strFileName (window/mouse.cpp).
    void RefreshTrayTip();
    // From the start-up on, the text box's events refresh the tip after they
    // have run (window/mouse.cpp).
    void KeepTrayTipCurrent();

    // Widens lblLine (and moves txtMain right) when the number of the
    // document's last line would not fit in front of the text box.
    void FitLineNumber();

    // Window handlers (window/frmMain.cpp, window/mouse.cpp).
    void Form_Resize();
    void Form_MouseMove(int Button, int Shift, float X, float Y);
    void lblLine_MouseDown(int Button, int Shift, float X, float Y);
    void lblUD_Click(int Index);

    // Text box handlers (editor/).
    void txtMain_Change() override;
    void txtMain_KeyDown(int& KeyCode, int Shift) override;
    void txtMain_KeyPress(int& KeyAscii) override;
    void txtMain_MouseUp(int Button, int Shift, float X, float Y) override;
    void txtMain_OLEDragDrop(const QStringList& files) override;

    // Row geometry of the current text (editor/rowGeometry.cpp).
    int RowCount() const;
    int CaretRow() const;
    int RowStart(int row) const;
    int CaretColumn() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyGeometry();

    float m_width = 5370;
    float m_top = 0;
    float m_left = 0;
    bool m_applying = false;
    quint32 m_hWnd = 0;
    quint32 m_hIcon = 0;
    std::unique_ptr<TextBoxEvents> m_tipKeeper;
};
