// The strip's look as the menu marks it and the settings file keeps it: the
// window mode, the text and back colours, and the Up/down keys.
#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct Options {
    // The marked item of each submenu; none after an index no item has,
    // and then nothing is written for it.
    std::optional<qint16> window;
    std::optional<qint16> foreColor;
    std::optional<qint16> backColor;
    bool upDownKeys = false;
};

namespace mdlPublic {
// What the menu shows, from the start-up's restore to the menu's unload.
inline Options udtOptions;
} // namespace mdlPublic

namespace options {

// The indexes the settings file asks for, not yet taken by the submenus;
// a value that cannot be read gives 0 (off for the Up/down keys).
Options Read(const QString& path, const QString& section);

// The values to store: every marked index and the Up/down keys.
void Append(QList<std::pair<QString, QString>>& values, const Options& o);

} // namespace options
