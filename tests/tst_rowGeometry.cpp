// RowCount, CaretRow, RowStart and CaretColumn of frmMain, and the edit-control
// queries behind them, on the real txtMain with known wrapping.
#include "stripFixture.h"

#include "platform/editControl.h"

#include <QTest>

using namespace Qt::StringLiterals;
using platform::EM_GETLINECOUNT;
using platform::EM_LINEFROMCHAR;
using platform::EM_LINEINDEX;
using platform::SendMessageA;

// Each test lays out a text with a known row width, sets the caret or selection, and compares the
// form's one-based rows with numbers worked out by hand. Two of them also send the zero-based
// edit-control messages directly.
class tst_rowGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void routines_data();
    void routines();
    void japaneseRowStartsInBytes();
    void selectionAcrossRows();
};

void tst_rowGeometry::initTestCase()
{
    // Static, so the folder exists until the program ends and the tests do not use the user's own
    // settings.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
}

// Rows hold 10 'x'-wide characters.
void tst_rowGeometry::routines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("caretRow");
    QTest::addColumn<QList<int>>("rowStarts");
    QTest::addColumn<int>("column");

    QTest::newRow("empty") << QString() << 0 << 1 << 1 << QList<int>{0} << 0;
    QTest::newRow("one row, caret at its end") << u"abc"_s << 3 << 1 << 1 << QList<int>{0} << 3;
    // 25 characters at 10 to a row start rows at 0, 10 and 20. The caret at 25 is on row 3, and 25
    // - 20 gives column 5.
    QTest::newRow("three rows, caret at the end")
        << QString(25, u'x') << 25 << 3 << 3 << QList<int>{0, 10, 20} << 5;
    QTest::newRow("three rows, caret on the middle row")
        << QString(25, u'x') << 13 << 3 << 2 << QList<int>{0, 10, 20} << 3;
    QTest::newRow("a row begins at the caret") << QString(25, u'x') << 10 << 3 << 2 << QList<int>{0, 10, 20} << 0;
    // The break falls after the space, so row 2 starts at 3 and holds the ten letters c to l. Row
    // 3 starts at 13 with "mn". Caret 4 is column 1 of row 2.
    QTest::newRow("word boundary") << u"ab cdefghijklmn"_s << 4 << 3 << 2 << QList<int>{0, 3, 13} << 1;
    QTest::newRow("a lone CR and LF are one character each, a LF ends a row")
        << u"a\rb\nc"_s << 5 << 2 << 2 << QList<int>{0, 4} << 1;
    // The first LF is at 2 and the second at 18. The 15 x's between them wrap at 13, and "cd"
    // starts at 19. Caret 15 is 2 into the row at 13.
    QTest::newRow("rows across LFs") << u"ab\n"_s + QString(15, u'x') + u"\ncd"_s << 15 << 4 << 3
                                     << QList<int>{0, 3, 13, 19} << 2;
}

void tst_rowGeometry::routines()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, rows);
    QFETCH(int, caretRow);
    QFETCH(QList<int>, rowStarts);
    QFETCH(int, column);

    Strip strip({text});
    strip.box->setSelStart(caret);
    QCOMPARE(strip.form->RowCount(), rows);
    QCOMPARE(strip.form->CaretRow(), caretRow);
    // RowStart counts rows from 1, while the list counts from 0. The argument -1 below asks for
    // the caret's own row.
    for (int i = 0; i < rowStarts.size(); ++i)
        QCOMPARE(strip.form->RowStart(i + 1), rowStarts.at(i));
    QCOMPARE(strip.form->RowStart(-1), rowStarts.at(caretRow - 1));
    QCOMPARE(strip.form->CaretColumn(), column);
    // EM_LINEINDEX counts from 0, so the number of rows is one past the last row and must give -1.
    QCOMPARE(SendMessageA(strip.box->hWnd(), EM_LINEINDEX, rows, 0), qintptr(-1));
}

// "あいうえお" fills the first row: the second starts 10 bytes and 5
// characters in.
void tst_rowGeometry::japaneseRowStartsInBytes()
{
    const QString text = u"あいうえおかきくけこさ"_s;
    Strip strip({text});
    // Five kana to a row split the 11 characters at 5 and 10. Each takes two bytes in code page
    // 932, so the messages answer 10 and 20 where RowStart answers 5 and 10.
    strip.fitRow(text.left(5));
    strip.box->setSelStart(7);

    QCOMPARE(SendMessageA(strip.box->hWnd(), EM_GETLINECOUNT, 0, 0), qintptr(3));
    QCOMPARE(SendMessageA(strip.box->hWnd(), EM_LINEFROMCHAR, -1, 0), qintptr(1));
    QCOMPARE(SendMessageA(strip.box->hWnd(), EM_LINEINDEX, 1, 0), qintptr(10));
    QCOMPARE(SendMessageA(strip.box->hWnd(), EM_LINEINDEX, -1, 0), qintptr(10));
    QCOMPARE(SendMessageA(strip.box->hWnd(), EM_LINEINDEX, 2, 0), qintptr(20));
    QCOMPARE(SendMessageA(strip.box->hWnd(), EM_LINEFROMCHAR, 20, 0), qintptr(2));
    QCOMPARE(strip.form->RowStart(2), 5);
    QCOMPARE(strip.form->RowStart(3), 10);
    QCOMPARE(strip.form->CaretRow(), 2);
    QCOMPARE(strip.form->CaretColumn(), 2);
}

// Selected from row 1 into row 2 with the caret at the far end: CaretRow
// gives 0 and the column is negative, which the key commands look for.
void tst_rowGeometry::selectionAcrossRows()
{
    Strip strip({QString(25, u'x')});
    strip.select(2, 14);
    QCOMPARE(strip.form->CaretRow(), 0);
    QCOMPARE(strip.form->RowStart(-1), 10);
    // The selection starts at 2 and the caret's row at 10: 2 - 10 = -8.
    QCOMPARE(strip.form->CaretColumn(), -8);
    strip.select(14, 2); // caret at the start of the selection
    QCOMPARE(strip.form->CaretRow(), 1);
    QCOMPARE(strip.form->CaretColumn(), 2);
}

QTEST_MAIN(tst_rowGeometry)
#include "tst_rowGeometry.moc"
