// The text box's pure mappings, kept apart from its widget: the design's key
// codes and character codes of a key, the symbols the box shows for
// characters its document would break on, pasted line breaks, and the shift
// masks and button values the handlers take.
#pragma once

#include <QString>
#include <Qt>

namespace textBoxMaps {

// A key as the box receives it: Qt's key, its modifiers and the text it types.
struct KeyStroke {
    int qtKey = 0;
    Qt::KeyboardModifiers mods;
    QString typed;
    int key() const { return qtKey; }
    Qt::KeyboardModifiers modifiers() const { return mods; }
    QString text() const { return typed; }
};

// The key code of the design (the Windows virtual-key codes): letters 65-90,
// digits (keypad 96-105), F1 112..., 229 for other keys that type text, 255
// (which no key command matches) for a key without a code.
int designKeyCode(const KeyStroke& e);
// The character code KeyPress gets (Ctrl+letter its control character); 0
// when the key types no character.
int characterCode(const KeyStroke& e);

// The one code unit shown for a character: a LF becomes a block separator
// (U+2029), CR, U+2028, U+2029, NUL and Qt's frame marks a visible symbol;
// anything else itself.
char16_t shownAs(char16_t c);
// The text with every character as shownAs gives it; positions stay the same.
QString displayText(const QString& text);
// Back from shown text: a block separator is a LF again.
void toRealText(QString& shown);

// Pasted text's line breaks: a lone LF becomes CR LF.
QString withCrLf(const QString& text);

// The shift mask of the design: 1 Shift, 2 Ctrl, 4 Alt.
int shiftMask(Qt::KeyboardModifiers modifiers);
// The button value of the design: 1 left, 2 right, 4 middle, summed.
int buttonValue(Qt::MouseButtons buttons);

} // namespace textBoxMaps
