// A line array: element i is the text of line i, without its line end.
//
// The lines are held with a gap of empty slots where the array last grew or
// shrank, so that line breaks typed or joined at one place move the gap, not
// the hundreds of thousands of lines after it. Copies share the storage until
// one of them changes, as QList's do.
#pragma once

#include <QList>
#include <QString>

#include <compare>
#include <initializer_list>
#include <iterator>

class LineArray {
    template <typename Array, typename Value>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = QString;
        using difference_type = qsizetype;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        Iterator(Array* lines, qsizetype i) : m_lines(lines), m_i(i) {}
        // A const iterator from a mutable one.
        template <typename A, typename V>
        Iterator(const Iterator<A, V>& other) : m_lines(other.m_lines), m_i(other.m_i)
        {
        }

        reference operator*() const { return (*m_lines)[m_i]; }
        pointer operator->() const { return &(*m_lines)[m_i]; }
        reference operator[](difference_type n) const { return (*m_lines)[m_i + n]; }
        Iterator& operator++() { return ++m_i, *this; }
        Iterator& operator--() { return --m_i, *this; }
        Iterator operator++(int) { return Iterator(m_lines, m_i++); }
        Iterator operator--(int) { return Iterator(m_lines, m_i--); }
        Iterator& operator+=(difference_type n) { return m_i += n, *this; }
        Iterator& operator-=(difference_type n) { return m_i -= n, *this; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.m_i - b.m_i; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_i == b.m_i; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.m_i <=> b.m_i; }

    private:
        template <typename, typename>
        friend class Iterator;
        Array* m_lines = nullptr;
        qsizetype m_i = 0;
    };

public:
    using value_type = QString;
    using size_type = qsizetype;
    using iterator = Iterator<LineArray, QString>;
    using const_iterator = Iterator<const LineArray, const QString>;

    LineArray() = default;
    LineArray(std::initializer_list<QString> lines) : m_items(lines) {}
    LineArray(QList<QString> lines) : m_items(std::move(lines)) {}
    explicit LineArray(qsizetype count) : m_items(count) {}
    LineArray(qsizetype count, const QString& line) : m_items(count, line) {}

    qsizetype size() const { return m_items.size() - m_gapLength; }
    bool isEmpty() const { return size() == 0; }

    const QString& operator[](qsizetype i) const { return m_items[slot(i)]; }
    QString& operator[](qsizetype i) { return m_items[slot(i)]; }
    const QString& at(qsizetype i) const { return m_items.at(slot(i)); }
    const QString& first() const { return (*this)[0]; }
    const QString& last() const { return (*this)[size() - 1]; }
    QString& first() { return (*this)[0]; }
    QString& last() { return (*this)[size() - 1]; }
    QString value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : QString(); }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // Lines [at, at + count) put in before index at; the gap closes over
    // them.
    void insert(qsizetype at, qsizetype count, const QString& line);
    void insert(qsizetype at, QString line);
    void append(QString line) { insert(size(), std::move(line)); }
    LineArray& operator+=(const LineArray& more);
    void removeAt(qsizetype at) { remove(at, 1); }
    void remove(qsizetype at, qsizetype count);
    void clear() { *this = LineArray(); }
    void reserve(qsizetype lines) { m_items.reserve(lines + m_gapLength); }
    // The lines as one list: the gap closes (and opens again at the next
    // insertion or removal).
    const QList<QString>& list();

    bool isDetached() const { return m_items.isDetached(); }
    friend bool operator==(const LineArray& a, const LineArray& b);
    friend bool operator!=(const LineArray& a, const LineArray& b) { return !(a == b); }

private:
    qsizetype slot(qsizetype i) const { return i < m_gapStart ? i : i + m_gapLength; }
    // The gap starts at index at and is at least length slots long.
    void openGap(qsizetype at, qsizetype length);
    // The first of count slots at index at, taken from the gap for new lines.
    QList<QString>::iterator takeGap(qsizetype at, qsizetype count);

    // The lines before the gap, the gap's null strings, the lines after it.
    QList<QString> m_items;
    qsizetype m_gapStart = 0;
    qsizetype m_gapLength = 0;
};
