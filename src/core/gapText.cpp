#include "core/gapText.h"

#include <QtGlobal>

#include <cstring>

namespace {
// Room a new gap leaves for keys to come: a 64th of the text, within bounds.
constexpr qsizetype kMinGap = 4096;
constexpr qsizetype kMaxGap = 1 << 20;
} // namespace

const QString& GapText::whole() const
{
    if (m_gapLen > 0) {
        moveGap(m_size);
        m_buf.resize(m_size);
        m_gapLen = 0;
    }
    return m_buf;
}

QStringView GapText::view(qsizetype pos, qsizetype len) const
{
    pos = qBound<qsizetype>(0, pos, m_size);
    len = qBound<qsizetype>(0, len, m_size - pos);
    if (m_gapLen > 0 && pos < m_gap && pos + len > m_gap)
        moveGap(m_gap - pos <= pos + len - m_gap ? pos : pos + len);
    const qsizetype at = pos < m_gap || m_gapLen == 0 ? pos : pos + m_gapLen;
    return QStringView(m_buf.constData() + at, len);
}

void GapText::assign(const QString& text)
{
    m_buf = text;
    m_size = text.size();
    m_gap = m_size;
    m_gapLen = 0;
}

void GapText::moveGap(qsizetype to) const
{
    if (to == m_gap)
        return;
    if (m_gapLen > 0) {
        QChar* d = m_buf.data();
        if (to < m_gap)
            std::memmove(d + to + m_gapLen, d + to, size_t(m_gap - to) * sizeof(QChar));
        else
            std::memmove(d + m_gap, d + m_gap + m_gapLen, size_t(to - m_gap) * sizeof(QChar));
    }
    m_gap = to;
}

void GapText::replace(qsizetype at, qsizetype removed, QStringView inserted)
{
    at = qBound<qsizetype>(0, at, m_size);
    removed = qBound<qsizetype>(0, removed, m_size - at);
    if (at == 0 && removed == m_size) {
        assign(inserted.toString());
        return;
    }
    moveGap(at);
    m_gapLen += removed;
    m_size -= removed;
    const qsizetype add = inserted.size();
    if (m_gapLen < add) {
        // A new gap: the text after it moves once, to make room for this and
        // the keys to come.
        const qsizetype tail = m_size - m_gap;
        const qsizetype gap = add + qBound(kMinGap, m_size / 64, kMaxGap);
        m_buf.resize(m_gap + gap + tail); // copies a text shared with a caller
        QChar* d = m_buf.data();
        std::memmove(d + m_gap + gap, d + m_gap + m_gapLen, size_t(tail) * sizeof(QChar));
        m_gapLen = gap;
    }
    QChar* d = m_buf.data();
    if (add > 0)
        std::memcpy(static_cast<void*>(d + m_gap), inserted.data(), size_t(add) * sizeof(QChar));
    m_gap += add;
    m_gapLen -= add;
    m_size += add;
}
