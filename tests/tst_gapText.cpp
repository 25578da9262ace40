// The text box's gapped text against a plain QString: edits at one place and
// far apart, reads across the gap, a gap outgrown, and a text handed out that
// must not change with later edits.
#include "core/gapText.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_gapText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editsAsAString_data();
    void editsAsAString();
    void handedOutTextStays();
};

void tst_gapText::editsAsAString_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("spread"); // how far apart the edits fall
    QTest::addColumn<int>("longest"); // the longest piece inserted
    QTest::newRow("keys at one place") << 20'000 << 3 << 1;
    QTest::newRow("edits anywhere") << 20'000 << 20'000 << 8;
    QTest::newRow("pieces beyond the gap") << 1'000 << 500 << 9'000;
    QTest::newRow("from nothing") << 0 << 50 << 3;
}

void tst_gapText::editsAsAString()
{
    QFETCH(int, length);
    QFETCH(int, spread);
    QFETCH(int, longest);
    QRandomGenerator random(7);
    QString want;
    for (int i = 0; i < length; ++i)
        want += QChar(u'a' + i % 26);
    GapText text;
    text.assign(want);
    qsizetype at = want.size() / 2;
    for (int step = 0; step < 3'000; ++step) {
        at = qBound<qsizetype>(0, at + random.bounded(-spread, spread + 1), want.size());
        const qsizetype removed = random.bounded(3) == 0 ? random.bounded(qMin<qsizetype>(5, want.size() - at) + 1) : 0;
        const QString inserted(random.bounded(longest + 1), QChar(u'A' + step % 26));
        want.replace(at, removed, inserted);
        text.replace(at, removed, inserted);
        QCOMPARE(text.size(), want.size());
        // A read across the edit, and single characters either side.
        const qsizetype from = qMax<qsizetype>(0, at - 40);
        QCOMPARE(text.view(from, 80).toString(), want.mid(from, 80));
        if (at > 0)
            QCOMPARE(text.at(at - 1), want.at(at - 1));
        if (at < want.size())
            QCOMPARE(text.at(at), want.at(at));
        if (step % 500 == 0)
            QCOMPARE(text.whole(), want);
    }
    QCOMPARE(text.whole(), want);
    QCOMPARE(text.mid(want.size() - 10, 100), want.right(10));
}

void tst_gapText::handedOutTextStays()
{
    GapText text;
    text.assign(u"0123456789"_s);
    text.replace(5, 0, u"x");
    const QString given = text.whole();
    text.replace(3, 1, u"yy");
    text.replace(8, 0, u"z");
    QCOMPARE(given, u"01234x56789"_s);
    QCOMPARE(text.whole(), u"012yy4x5z6789"_s);
    text.replace(0, text.size(), u"new"_s);
    QCOMPARE(given, u"01234x56789"_s);
    QCOMPARE(text.whole(), u"new"_s);
}

QTEST_APPLESS_MAIN(tst_gapText)
#include "tst_gapText.moc"
