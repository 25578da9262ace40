// Typing as an input method commits text: one key press with no key code.
#pragma once

#include <QString>

class QWidget;

void typeText(QWidget* w, const QString& text);
