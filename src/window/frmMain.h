// frmMain: the borderless strip window, one text row high, holding the line
// number, the one-row text box and the "u"/"d" labels. It is the line editor
// (editor/lineEditor.h) and the document's view (core/documentView.h).
#pragma once

#include "core/mdlPublic.h"
#include "editor/lineEditor.h"

#include <QWidget>

#include <memory>

class CaretBlink;
class clsIconTray;

namespace mdlPublic {
// Topmost or not, keeping place and size, showing the window (window/windowMode.cpp).
void SetTopMost(Flag flag);
} // namespace mdlPublic

class frmMain : public QWidget, public LineEditor {
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;

    // The one strip window of the program (null before it is created).
    static frmMain* instance();

    // Controls (window/frmMain.cpp builds them as designed): txtMain and
    // lblLine are the line editor's, the "u"/"d" labels the window's.
    Label* lblUD[2] = { nullptr, nullptr };

    // Stops the caret's blink while nothing is typed.
    CaretBlink* caretBlink = nullptr;

    // The tray icon object, from the start-up to the shutdown.
    std::unique_ptr<clsIconTray> objIconTray;

    // Geometry in twips, kept as set so no value is rounded through pixels.
    float Width() const override { return m_width; }
    void setWidth(float twips) override;
    // The one row's height: 195 twips, or the text box font's line height.
    float Height() const { return m_rowTwips; }
    float Top() const { return m_top; }
    void setTop(float twips);
    float Left() const { return m_left; }
    void setLeft(float twips);

    // Moves the strip onto the nearest screen when no screen shows any part
    // of it, keeping its width (window/startup.cpp).
    void KeepOnScreen();

    // Start-up and shutdown (window/startup.cpp).
    void Form_Load();
    // Starts reading the file the command line names, if it is one that
    // Form_Load will open, while the window is still being built.
    static void ReadCommandLineFileAhead();
    void Form_Unload(Flag& Cancel);
    // One strip per file: a start on a file that a running strip of the
    // user has open shows that strip instead (true: this program is done);
    // otherwise the other strips' places are kept for Form_Load, which puts
    // this one where none of them is (window/startup.cpp).
    static bool ShownByRunningStrip();

    // The 32-bit handles by which the tray record names this window and its
    // icon; notifications for the window reach Form_MouseMove (window/mouse.cpp).
    quint32 hWnd();
    quint32 hIcon();
    // What the tray would send for the pointer over the icon: the tray
    // protocols tell nothing of hovering, so the tip is brought up to date
    // whenever strFileName changes (window/mouse.cpp).
    void RefreshTrayTip();
    // From the end of the start-up on, every change of strFileName refreshes
    // the tip; until then it keeps "(無題)" (window/mouse.cpp).
    void KeepTrayTipCurrent();
    void FileNameChanged() override;
    // The tip: the file's name, " *" for unsaved changes, and the file's
    // form when it is not the default ("memo.txt * (UTF-8, LF)").
    static QString TrayTipText();
    // The changed flag or the form moved: the tip follows (window/mouse.cpp).
    void StateChanged() override;
    // The document as the tray tip and the window title name it: the file's
    // name, or "(無題)".
    static QString DocumentName();

    // Widens lblLine (and moves txtMain right) when the number of the
    // document's last line would not fit in front of the text box.
    void FitLineNumber() override;

    // Window handlers (window/frmMain.cpp, window/mouse.cpp).
    void Form_Resize();
    void Form_MouseMove(int Button, int Shift, float X, float Y);
    void lblLine_MouseDown(int Button, int Shift, float X, float Y);
    void lblUD_Click(int Index);

    // DocumentView: the boxes and dialogs the document commands ask for,
    // owned by the strip (window/frmMainDialogs.cpp).
    int MessageBox(const QString& text, int style) override;
    QString OpenDialog(const QString& filter, const QString& title) override;
    QString SaveDialog(
        const QString& defaultName, const QString& filter, const QString& title, TextForm* form) override;

protected:
    bool isShown() const override { return isVisible(); }
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override; // window/mouse.cpp

private:
    void applyGeometry();

    float m_width = 5370;
    float m_rowTwips = 195;
    float m_top = 0;
    float m_left = 0;
    bool m_applying = false;
    quint32 m_hWnd = 0;
    quint32 m_hIcon = 0;
    bool m_tipFollowsName = false;
    QString m_tip;
    // The tray's left click showed the strip: the next one hides it.
    bool m_shownByTray = false;
};
