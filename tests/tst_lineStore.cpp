// InsertItem, InsertItems and RemoveItem: results, refusals with code 5, and New's store;
// the gapped line array against a plain list.
#include "core/mdlFunction.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;
using mdlFunction::InsertItem;
using mdlFunction::InsertItems;
using mdlFunction::InvalidArgument;
using mdlFunction::RemoveItem;

// Nearly every test works on a LineArray of its own and compares the result with a plain list or
// an untouched copy. Only startingValues touches the global state.
class tst_lineStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insert_data();
    void insert();
    void insertRefused_data();
    void insertRefused();
    void insertMany_data();
    void insertMany();
    void insertManyRefused();
    void remove_data();
    void remove();
    void removeRefused_data();
    void removeRefused();
    void startingValues();
    void gappedAsAList_data();
    void gappedAsAList();
};

void tst_lineStore::insert_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("index"); // -1: omitted
    QTest::addColumn<QStringList>("after");
    QTest::newRow("append at n") << QStringList{u"a"_s, u"b"_s} << 2 << QStringList{u"a"_s, u"b"_s, u"x"_s};
    QTest::newRow("omitted appends") << QStringList{u"a"_s, u"b"_s} << -1 << QStringList{u"a"_s, u"b"_s, u"x"_s};
    QTest::newRow("front") << QStringList{u"a"_s, u"b"_s} << 0 << QStringList{u"x"_s, u"a"_s, u"b"_s};
    QTest::newRow("middle") << QStringList{u"a"_s, u"b"_s} << 1 << QStringList{u"a"_s, u"x"_s, u"b"_s};
    QTest::newRow("into empty") << QStringList{} << 0 << QStringList{u"x"_s};
}

void tst_lineStore::insert()
{
    QFETCH(QStringList, before);
    QFETCH(int, index);
    QFETCH(QStringList, after);
    LineArray lines = before;
    // -1 in the table selects the call without an index and is never passed on. As a real index it
    // is refused, which insertRefused checks.
    if (index < 0)
        InsertItem(lines, u"x"_s);
    else
        InsertItem(lines, u"x"_s, index);
    QCOMPARE(lines, after);
}

// An insert takes indexes 0 to n, where n appends. With the two lines used here 2 is still valid
// and 3 is the first one refused.
void tst_lineStore::insertRefused_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("n + 1") << 3;
    QTest::newRow("far beyond") << 1000000;
    QTest::newRow("negative") << -1;
}

void tst_lineStore::insertRefused()
{
    QFETCH(int, index);
    const LineArray before{u"a"_s, u"b"_s};
    LineArray lines = before;
    // Caught by hand because the code inside the exception is checked as well. QFAIL is reached
    // only if nothing was thrown.
    try {
        InsertItem(lines, u"x"_s, index);
        QFAIL("no refusal");
    } catch (const InvalidArgument& e) {
        QCOMPARE(e.code(), 5);
    }
    // A refused call must leave the array exactly as it was, so the check has to come before any
    // line moves.
    QCOMPARE(lines, before);
}

void tst_lineStore::insertMany_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("values");
    const QStringList ab{u"a"_s, u"b"_s};
    QTest::newRow("front") << ab << 0 << QStringList{u"x"_s, u"y"_s, u"z"_s};
    QTest::newRow("middle") << ab << 1 << QStringList{u"x"_s, u"y"_s};
    // A null string among the values counts as a line like the others and must not be skipped.
    QTest::newRow("append") << ab << 2 << QStringList{u"x"_s, QString(), u"z"_s};
    QTest::newRow("into empty") << QStringList{} << 0 << QStringList{u"x"_s, u"y"_s};
    // With no values the loop in insertMany runs zero times, so the expected array is the one it
    // began with.
    QTest::newRow("nothing") << ab << 1 << QStringList{};
}

// The same store as InsertItem one value after the other.
void tst_lineStore::insertMany()
{
    QFETCH(QStringList, before);
    QFETCH(int, index);
    QFETCH(QStringList, values);
    LineArray expected = before;
    // The index grows with each value to keep their order: x, y, z put at 0, 1, 2 come out as x,
    // y, z. All put at 0 they would come out as z, y, x.
    for (int i = 0; i < values.size(); ++i)
        InsertItem(expected, values[i], index + i);
    LineArray lines = before;
    InsertItems(lines, values, index);
    QCOMPARE(lines, expected);
}

void tst_lineStore::insertManyRefused()
{
    const LineArray before{u"a"_s, u"b"_s};
    for (const int index : {3, -1}) {
        // A fresh copy for each index, so that the second refusal is judged on its own. Had even
        // one of the two values gone in, the comparison would fail.
        LineArray lines = before;
        QVERIFY_THROWS_EXCEPTION(InvalidArgument, InsertItems(lines, {u"x"_s, u"y"_s}, index));
        QCOMPARE(lines, before);
    }
}

void tst_lineStore::remove_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("two leave the other") << QStringList{u"a"_s, u"b"_s} << 0 << QStringList{u"b"_s};
    QTest::newRow("last") << QStringList{u"a"_s, u"b"_s, u"c"_s} << 2 << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("middle") << QStringList{u"a"_s, u"b"_s, u"c"_s} << 1 << QStringList{u"a"_s, u"c"_s};
}

void tst_lineStore::remove()
{
    QFETCH(QStringList, before);
    QFETCH(int, index);
    QFETCH(QStringList, after);
    LineArray lines = before;
    RemoveItem(lines, index);
    QCOMPARE(lines, after);
}

// Unlike an insert, a removal needs an existing line: with three lines the valid indexes are 0 to
// 2, and n itself is refused.
void tst_lineStore::removeRefused_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("n") << 3;
    QTest::newRow("negative") << -1;
}

void tst_lineStore::removeRefused()
{
    QFETCH(int, index);
    const LineArray before{u"a"_s, u"b"_s, u"c"_s};
    LineArray lines = before;
    QVERIFY_THROWS_EXCEPTION(InvalidArgument, RemoveItem(lines, index));
    QCOMPARE(lines, before);
}

void tst_lineStore::startingValues()
{
    mdlPublic::ResetState();
    QVERIFY(mdlPublic::vntLines.isEmpty());
    QCOMPARE(mdlPublic::intLine, 0);
    QVERIFY(mdlPublic::strFileName.isEmpty());
    QCOMPARE(mdlPublic::blnChanged, kFalse);
    QCOMPARE(mdlPublic::intAnchor, 0);
}

void tst_lineStore::gappedAsAList_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("spread"); // how far apart the edits fall
    QTest::addColumn<int>("removals"); // in a hundred edits
    QTest::newRow("breaks at one place") << 5'000 << 2 << 30;
    QTest::newRow("edits anywhere") << 5'000 << 5'000 << 50;
    // Every step removes at least one line while there is one, so the 3,000 lines are gone before
    // the 4,000 steps are. The rest insert into an empty array and remove again.
    QTest::newRow("emptied line by line") << 3'000 << 3 << 100;
    QTest::newRow("from nothing") << 0 << 4 << 20;
}

void tst_lineStore::gappedAsAList()
{
    QFETCH(int, lines);
    QFETCH(int, spread);
    QFETCH(int, removals);
    // A fixed seed gives the same edits in each run, so a failure can be repeated.
    QRandomGenerator random(11);
    QList<QString> want;
    for (int i = 0; i < lines; ++i)
        want.append(QString::number(i));
    LineArray array(want);
    qsizetype at = want.size() / 2;
    LineArray copy;
    QList<QString> copyWant;
    for (int step = 0; step < 4'000; ++step) {
        // The upper bound of bounded() is exclusive, hence spread + 1 for a move of -spread to
        // +spread. The result may equal the size, which is a valid place to insert.
        at = qBound<qsizetype>(0, at + random.bounded(-spread, spread + 1), want.size());
        const QString line = u"s"_s + QString::number(step);
        if (int(random.bounded(100)) < removals && !want.isEmpty()) {
            // A removal can't start at the size, so the place moves back to the last line. The
            // test for an empty list above keeps this from becoming -1.
            at = qMin(at, want.size() - 1);
            // One or three lines, but no more than are left: with 10 lines and at = 8, three are
            // cut down to two.
            const qsizetype n = qMin<qsizetype>(want.size() - at, random.bounded(3) == 0 ? 3 : 1);
            want.remove(at, n);
            // Single lines go through removeAt and longer runs through remove, so both ways are
            // tried against the same list.
            n == 1 ? array.removeAt(at) : array.remove(at, n);
        } else if (random.bounded(4) == 0) {
            want.insert(at, 2, line);
            array.insert(at, 2, line);
        } else {
            want.insert(at, line);
            array.insert(at, line);
        }
        QCOMPARE(array.size(), want.size());
        // Looks at up to three lines on either side of the edit after every step. The whole array
        // is compared only every 900 steps, because that costs far more.
        for (qsizetype k = qMax<qsizetype>(0, at - 3); k < qMin(want.size(), at + 3); ++k)
            QCOMPARE(array[k], want[k]);
        // A copy shares the lines and keeps them while the array changes.
        if (step % 700 == 0) {
            // At step 0 both copies are empty. Later the copy is 700 steps old when it is checked,
            // and only then replaced by a new one.
            QCOMPARE(copy.list(), copyWant);
            copy = array;
            copyWant = want;
        }
        if (step % 900 == 0)
            QCOMPARE(array.list(), want);
    }
    QVERIFY(std::equal(array.begin(), array.end(), want.begin(), want.end()));
    // The array on the right is newly built and has seen none of the edits, so equality must rest
    // on the lines alone and not on how they came to be stored.
    QCOMPARE(array, LineArray(want));
    QCOMPARE(copy.list(), copyWant);
    // last() needs a line, and the row that only removes may end with none.
    if (!want.isEmpty())
        QCOMPARE(array.last(), want.last());
    // The array is appended to itself, so its lines must be read as they were before it grew: a, b
    // becomes a, b, a, b.
    array += array;
    QCOMPARE(array.list(), want + want);
}

QTEST_GUILESS_MAIN(tst_lineStore)
#include "tst_lineStore.moc"
