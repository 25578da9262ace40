// The text box's text, held with a gap where it was last edited: keys typed
// at one place move no more than the gap, not the rest of a long line, and
// the whole text is put together only when it is asked for.
#pragma once

#include <QString>
#include <QStringView>

class GapText {
public:
    qsizetype size() const { return m_size; }
    QChar at(qsizetype i) const { return m_buf.at(i < m_gap ? i : i + m_gapLen); }

    // The text as one string (the gap closed; it opens again at the next edit).
    const QString& whole() const;
    // Characters [pos, pos + len), bounded by the text, as one view, valid
    // until the text changes or another view is asked for. Reading across the
    // gap moves it to the nearer end of the range.
    QStringView view(qsizetype pos, qsizetype len) const;
    // The whole text is shared, not copied.
    QString mid(qsizetype pos, qsizetype len) const
    {
        return pos <= 0 && len >= m_size ? whole() : view(pos, len).toString();
    }

    void assign(const QString& text);
    void replace(qsizetype at, qsizetype removed, QStringView inserted);

private:
    void moveGap(qsizetype to) const;

    mutable QString m_buf; // the text before the gap, the gap, the rest
    mutable qsizetype m_gap = 0; // where the gap starts
    mutable qsizetype m_gapLen = 0;
    qsizetype m_size = 0;
};
