#include "core/lineArray.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// The slots a gap opens with: enough that a run of insertions shifts the
// lines after it once every so many lines, few enough to cost nothing beside
// the lines themselves.
qsizetype gapFor(qsizetype lines)
{
    return std::clamp<qsizetype>(lines / 64, 16, 65536);
}
} // namespace

void LineArray::openGap(qsizetype at, qsizetype length)
{
    // QString is relocatable (Qt's own lists move it with memmove): the
    // lines between the gap and at are moved as bytes, and the slots they
    // left that now lie in the gap become null strings again without being
    // destroyed, since their strings live on in the moved copies.
    static_assert(QTypeInfo<QString>::isRelocatable);
    if (m_gapLength > 0 && at != m_gapStart) {
        QString* d = m_items.data();
        const qsizetype moved = at < m_gapStart ? m_gapStart - at : at - m_gapStart;
        const qsizetype stale = std::min(moved, m_gapLength);
        if (at < m_gapStart) {
            std::memmove(static_cast<void*>(d + at + m_gapLength), d + at, size_t(moved) * sizeof(QString));
            std::uninitialized_default_construct_n(d + at, stale);
        } else {
            std::memmove(static_cast<void*>(d + m_gapStart), d + m_gapStart + m_gapLength, size_t(moved) * sizeof(QString));
            std::uninitialized_default_construct_n(d + at + m_gapLength - stale, stale);
        }
    }
    m_gapStart = at;
    if (m_gapLength < length) {
        const qsizetype more = std::max(length - m_gapLength, gapFor(size()));
        m_items.insert(at, more, QString());
        m_gapLength += more;
    }
}

QList<QString>::iterator LineArray::takeGap(qsizetype at, qsizetype count)
{
    openGap(at, count);
    m_gapStart += count;
    m_gapLength -= count;
    return m_items.begin() + at;
}

void LineArray::insert(qsizetype at, qsizetype count, const QString& line)
{
    if (count > 0)
        std::fill_n(takeGap(at, count), count, line);
}

LineArray& LineArray::operator+=(const LineArray& more)
{
    const LineArray added = more; // more may be this array
    std::copy(added.begin(), added.end(), takeGap(size(), added.size()));
    return *this;
}

void LineArray::insert(qsizetype at, QString line)
{
    *takeGap(at, 1) = std::move(line);
}

void LineArray::remove(qsizetype at, qsizetype count)
{
    if (count <= 0)
        return;
    openGap(at, 0);
    std::fill_n(m_items.begin() + at + m_gapLength, count, QString());
    m_gapLength += count;
    // A document emptied line by line gives its slots back.
    if (m_gapLength > 4 * gapFor(size()) && m_gapLength > size()) {
        const qsizetype keep = gapFor(size());
        m_items.remove(m_gapStart + keep, m_gapLength - keep);
        m_gapLength = keep;
    }
}

const QList<QString>& LineArray::list()
{
    if (m_gapLength > 0) {
        openGap(size(), 0);
        m_items.resize(m_gapStart);
        m_gapLength = 0;
    }
    return m_items;
}

bool operator==(const LineArray& a, const LineArray& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
