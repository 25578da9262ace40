// The pure mappings of the text box: key codes, character codes, shown
// symbols and real text, pasted line breaks, shift masks and button values.
#include "editor/textBoxMaps.h"

namespace textBoxMaps {

// A lone LF becomes a block separator of the document (one position, like
// the LF): Qt lays a block out on its own, so a key in a long LF-only line
// lays out only the piece it is in. The LF's mark is drawn after the block.
constexpr char16_t kBlockBreak = 0x2029;

// Symbols for the other characters the document would turn into breaks (or,
// for NUL, not show): one code unit each, so display and text keep positions.
char16_t shownAs(char16_t c)
{
    switch (c) {
    case u'\0':
        return u'\u2400'; // SYMBOL FOR NULL
    case u'\n':
        return kBlockBreak;
    case u'\r':
        return u'\u240D'; // SYMBOL FOR CARRIAGE RETURN
    case 0x2028:
        return u'\u2424'; // SYMBOL FOR NEWLINE
    case 0x2029:
        return u'\u00B6'; // PILCROW SIGN
    case 0xFDD0:
        return u'\uFFFD'; // Qt's frame marks
    case 0xFDD1:
        return u'\uFFFD';
    default:
        return c;
    }
}

// The text behind characters read back from the document: a block separator
// is a LF (a real U+2029 is shown as its symbol).
void toRealText(QString& shown)
{
    for (QChar& c : shown) {
        if (c.unicode() == kBlockBreak)
            c = u'\n';
    }
}

QString displayText(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t s = shownAs(c.unicode());
        if (s != c.unicode())
            c = QChar(s);
    }
    return out;
}

// A code that no key command matches, for keys the table below does not
// know: KeyDown still runs for them and refreshes the line number.
constexpr int kOtherKey = 255;

// The key code of the design (the Windows virtual-key codes).
int designKeyCode(const KeyStroke& e)
{
    const int k = e.key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return k; // 65..90
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return (e.modifiers() & Qt::KeypadModifier) ? 96 + (k - Qt::Key_0) : k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Kanji: return 25;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Henkan: return 28;
    case Qt::Key_Muhenkan: return 29;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_Sleep: return 95;
    case Qt::Key_Back: return 166;
    case Qt::Key_Forward: return 167;
    case Qt::Key_Refresh: return 168;
    case Qt::Key_Stop: return 169;
    case Qt::Key_Search: return 170;
    case Qt::Key_Favorites: return 171;
    case Qt::Key_HomePage: return 172;
    case Qt::Key_VolumeMute: return 173;
    case Qt::Key_VolumeDown: return 174;
    case Qt::Key_VolumeUp: return 175;
    case Qt::Key_MediaNext: return 176;
    case Qt::Key_MediaPrevious: return 177;
    case Qt::Key_MediaStop: return 178;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause: return 179;
    case Qt::Key_LaunchMail: return 180;
    case Qt::Key_LaunchMedia: return 181;
    case Qt::Key_Asterisk: return (e.modifiers() & Qt::KeypadModifier) ? 106 : 186;
    case Qt::Key_Plus: return (e.modifiers() & Qt::KeypadModifier) ? 107 : 187;
    case Qt::Key_Minus: return (e.modifiers() & Qt::KeypadModifier) ? 109 : 189;
    case Qt::Key_Period: return (e.modifiers() & Qt::KeypadModifier) ? 110 : 190;
    case Qt::Key_Slash: return (e.modifiers() & Qt::KeypadModifier) ? 111 : 191;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_At: return 192;
    case Qt::Key_BracketLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_yen: return 220;
    case Qt::Key_BracketRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_AsciiCircum: return 222;
    case Qt::Key_Underscore: return 226;
    case Qt::Key_Eisu_toggle: return 240;
    case Qt::Key_Hiragana_Katakana: return 242;
    case Qt::Key_Zenkaku_Hankaku:
    case Qt::Key_Zenkaku:
    case Qt::Key_Hankaku: return 244;
    default:
        // keys of an input method's keyboard type; others have no code
        return e.text().isEmpty() ? kOtherKey : 229;
    }
}

// The character code KeyPress gets; 0 when the key types no character.
int characterCode(const KeyStroke& e)
{
    switch (e.key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Delete: return 0;
    default: break;
    }
    const Qt::KeyboardModifiers m = e.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (m == Qt::ControlModifier && e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z)
        return e.key() - Qt::Key_A + 1; // the control characters Ctrl+letter types
    const QString text = e.text();
    if (text.isEmpty() || text.at(0) == QChar(0x7F))
        return 0;
    return text.at(0).unicode();
}

// Pasted text uses LF for its line breaks; in the box a line break is CR LF.
QString withCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.count(u'\n'));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n' && (i == 0 || text.at(i - 1) != u'\r'))
            out += u'\r';
        out += text.at(i);
    }
    return out;
}

int shiftMask(Qt::KeyboardModifiers modifiers)
{
    int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= 1;
    if (modifiers & Qt::ControlModifier)
        mask |= 2;
    if (modifiers & Qt::AltModifier)
        mask |= 4;
    return mask;
}

int buttonValue(Qt::MouseButtons buttons)
{
    int value = 0;
    if (buttons & Qt::LeftButton)
        value |= 1;
    if (buttons & Qt::RightButton)
        value |= 2;
    if (buttons & Qt::MiddleButton)
        value |= 4;
    return value;
}

} // namespace textBoxMaps
