// The text box holds only a window of rows around the caret and breaks the
// rest of the line itself: its rows, the caret after keys and its text must
// be those of Qt laying the whole line out in a plain box of the same width.
#include "editor/TextBox.h"
#include "support/typing.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

QString repeatedTo(const QString& unit, int size)
{
    QString s;
    while (s.size() < size)
        s += unit;
    s.truncate(size);
    return s;
}

// Lines longer than the window, each kind of break Qt can take in them.
QList<QPair<const char*, QString>> longLines()
{
    QString words;
    for (int i = 0; words.size() < 12'000; ++i)
        words += QString(1 + (i * 7) % 23, QChar(u'a' + i % 26)) + (i % 5 ? u" "_s : u"  "_s);
    QString longWords; // up to 480 characters: still broken at word boundaries
    for (int i = 0; longWords.size() < 12'000; ++i)
        longWords += QString(i % 3 ? 5 + i % 40 : 480 - i % 7, u'w') + u' ';
    QString breaks; // lone CR and LF, runs of LFs, an empty row at the end
    for (int i = 0; breaks.size() < 12'000; ++i)
        breaks += u"piece "_s + QString::number(i) + (i % 4 ? u"\r"_s : u""_s) + QString(1 + i % 3, u'\n')
            + QString(i % 50, u'z');
    breaks += u'\n';
    QString blanks; // long runs of blanks, which hang at the row end
    for (int i = 0; blanks.size() < 40'000; ++i)
        blanks += u"word"_s + QString(i % 9 == 0 ? 700 : 1 + i % 4, u' ');
    return {
        { "ASCII words", words },
        { "long words", longWords },
        { "a word too long for boundaries", repeatedTo(u"x"_s, 3000) + u' ' + words.left(8000) },
        { "Japanese", repeatedTo(u"日本語の文章を一行に長く書き続けると、表示行に折り返されます。ｶﾀｶﾅ"_s, 12'000) },
        { "Japanese and ASCII", repeatedTo(u"漢字かな交じり text with words と「括弧」、"_s, 12'000) },
        { "lone CR and LF", breaks },
        { "blank runs", blanks },
        { "outside the BMP", repeatedTo(u"😀 ab😀😀cd "_s, 12'000) },
    };
}

// A plain box set up as txtMain, holding the whole line.
class Reference : public QPlainTextEdit {
public:
    explicit Reference(const TextBox& box, QWidget* parent)
        : QPlainTextEdit(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setViewportMargins(0, 0, 0, 0);
        document()->setDocumentMargin(0);
        setUndoRedoEnabled(false);
        setFont(box.font());
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(box.wordWrapMode());
        resize(box.size());
        show();
    }

    void setLine(const QString& text, const TextBox& box)
    {
        setWordWrapMode(box.wordWrapMode());
        QString shown = TextBox::displayText(text);
        shown.replace(QChar(0x2029), u'\n');
        setPlainText(shown);
    }

    QList<int> rows() const
    {
        QList<int> starts;
        for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) {
            document()->documentLayout()->blockBoundingRect(b);
            const QTextLayout* layout = b.layout();
            for (int i = 0; i < layout->lineCount(); ++i)
                starts << b.position() + layout->lineAt(i).textStart();
            if (layout->lineCount() == 0)
                starts << b.position();
        }
        return starts;
    }
};

QList<int> boxRows(const TextBox& box)
{
    QList<int> starts;
    const int n = box.editRowCount();
    for (int row = 0; row < n; ++row)
        starts << box.editRowStart(row);
    return starts;
}

// The first row where the two differ, for the failure message.
QString firstDifference(const QList<int>& got, const QList<int>& want)
{
    for (int i = 0; i < qMin(got.size(), want.size()); ++i) {
        if (got[i] != want[i])
            return u"row %1: %2 against %3"_s.arg(i).arg(got[i]).arg(want[i]);
    }
    return u"%1 rows against %2"_s.arg(got.size()).arg(want.size());
}

// Change's handler: what it saw of the caret, and optionally a text of its
// own put in the box, as the line view does with a pasted line break.
class ChangeSeen : public TextBoxEvents {
public:
    TextBox* box = nullptr;
    QString replaceWith;
    bool replace = false;
    int caret = -1;
    int selStart = -1;
    void txtMain_Change() override
    {
        if (caret >= 0)
            return; // the Change of the handler's own text
        caret = box->caretPosition();
        selStart = box->SelStart();
        if (replace) {
            replace = false;
            box->setText(replaceWith);
        }
    }
    void txtMain_KeyDown(int&, int) override { }
    void txtMain_KeyPress(int&) override { }
    void txtMain_MouseUp(int, int, float, float) override { }
    void txtMain_OLEDragDrop(const QStringList&) override { }
};

} // namespace

class tst_windowedRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void rowsOfTheWholeLine_data();
    void rowsOfTheWholeLine();
    void editsAtTheWindowsEdges_data();
    void editsAtTheWindowsEdges();
    void keysMoveAsInTheWholeLine_data();
    void keysMoveAsInTheWholeLine();
    void documentEndsAreTheLines();
    void longPieceRowsAfterChange_data();
    void longPieceRowsAfterChange();
    void joinOfLongLines_data();
    void joinOfLongLines();

private:
    // A box of `columns` 'x' widths, one row high as in the strip.
    void makeBox(int columns);
    QWidget* window = nullptr;
    TextBox* box = nullptr;
};

void tst_windowedRows::init()
{
    window = new QWidget;
    box = new TextBox(window);
    QFont f = box->font();
    f.setStyleStrategy(QFont::PreferNoShaping);
    f.setKerning(false);
    box->setFont(f);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    box->setFocus();
}

void tst_windowedRows::cleanup()
{
    delete window;
    window = nullptr;
}

void tst_windowedRows::makeBox(int columns)
{
    const QFontMetrics fm(box->font());
    box->resize(fm.horizontalAdvance(QString(columns, u'x')) + 2, fm.height());
    QCoreApplication::processEvents();
}

void tst_windowedRows::rowsOfTheWholeLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    for (const auto& [name, text] : longLines()) {
        for (int columns : { 9, 37, 90 })
            QTest::addRow("%s, %d columns", name, columns) << text << columns;
    }
}

void tst_windowedRows::rowsOfTheWholeLine()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    makeBox(columns);
    box->setText(text);
    box->setSelStart(int(text.size()) / 2);
    QVERIFY2(box->windowStart() > 0 && box->windowEnd() < text.size(), "the window holds the whole line");
    Reference ref(*box, window);
    ref.setLine(text, *box);
    const QList<int> got = boxRows(*box);
    const QList<int> want = ref.rows();
    QVERIFY2(got == want, qPrintable(firstDifference(got, want)));
}

enum class Edit { Type, TypeBlank, Backspace, Delete, PutLf, DeleteSelection, Paste };
Q_DECLARE_METATYPE(Edit)

// Edits near the window's ends, where the rows it holds meet the rows
// broken outside it; each is checked against the whole line laid out anew.
void tst_windowedRows::editsAtTheWindowsEdges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Edit>("edit");
    const auto lines = longLines();
    const struct {
        const char* name;
        Edit edit;
    } edits[] = { { "type", Edit::Type }, { "type a blank", Edit::TypeBlank }, { "Backspace", Edit::Backspace },
        { "Delete", Edit::Delete }, { "put a LF in", Edit::PutLf }, { "delete a selection", Edit::DeleteSelection },
        { "paste", Edit::Paste } };
    for (const auto& [name, text] : lines) {
        // Qt cuts a run of one script into items of 4096 characters counted
        // from the run's start, and a row ending at a cut may end elsewhere
        // (blanks hang up to it, a pair outside the BMP is cut in two): the
        // box breaks rows from the cuts of the line it was given, and after
        // an edit keeps those behind it where they were.
        if (qstrcmp(name, "blank runs") == 0 || qstrcmp(name, "outside the BMP") == 0)
            continue;
        for (const auto& e : edits)
            QTest::addRow("%s, %s", name, e.name) << text << e.edit;
    }
}

void tst_windowedRows::editsAtTheWindowsEdges()
{
    QFETCH(QString, text);
    QFETCH(Edit, edit);
    makeBox(23);
    box->setText(text);
    box->setSelStart(int(text.size()) / 2);
    Reference ref(*box, window);
    // Distances from the window's end and start, inside and at its edge.
    for (int d : { 0, 1, 2, 30, 150, 199, 200, 201, 260, 400, 599, 601 }) {
        for (bool atEnd : { true, false }) {
            const int at = atEnd ? box->windowEnd() - d : box->windowStart() + d;
            box->setSelStart(at);
            const int caret = box->SelStart();
            QString expected = box->Text();
            switch (edit) {
            case Edit::Type:
                typeText(box, u"q"_s);
                expected.insert(caret, u'q');
                break;
            case Edit::TypeBlank:
                typeText(box, u" "_s);
                expected.insert(caret, u' ');
                break;
            case Edit::Backspace:
                QTest::keyClick(box, Qt::Key_Backspace);
                if (caret > 0)
                    expected.remove(caret - (expected.at(caret - 1).isLowSurrogate() ? 2 : 1),
                        expected.at(caret - 1).isLowSurrogate() ? 2 : 1);
                break;
            case Edit::Delete:
                QTest::keyClick(box, Qt::Key_Delete);
                if (caret < expected.size())
                    expected.remove(caret, expected.at(caret).isHighSurrogate() ? 2 : 1);
                break;
            case Edit::PutLf:
                box->setSelText(u"\n"_s);
                expected.insert(caret, u'\n');
                break;
            case Edit::DeleteSelection: {
                QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
                QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
                const int from = box->SelStart();
                const int length = int(box->SelText().size());
                QTest::keyClick(box, Qt::Key_Delete);
                expected.remove(from, length);
                break;
            }
            case Edit::Paste:
                box->setSelText(text.mid(100, 2000));
                expected.insert(caret, text.mid(100, 2000));
                break;
            }
            const QString where = u"%1 characters from the window's %2"_s.arg(d).arg(atEnd ? u"end"_s : u"start"_s);
            QVERIFY2(box->Text() == expected, qPrintable(where));
            ref.setLine(expected, *box);
            const QList<int> got = boxRows(*box);
            const QList<int> want = ref.rows();
            QVERIFY2(got == want, qPrintable(where + u", "_s + firstDifference(got, want)));
        }
    }
}

void tst_windowedRows::keysMoveAsInTheWholeLine_data()
{
    QTest::addColumn<QString>("text");
    for (const auto& [name, text] : longLines()) {
        // The document lays the window out with Qt's item cuts counted from
        // the window's start; rows ending in blanks across such a cut differ.
        if (qstrcmp(name, "blank runs") != 0)
            QTest::addRow("%s", name) << text;
    }
}

// Up and Down keep the column across the window's moves; Home, End, Left,
// Right and Page keys land where the whole line's box puts them.
void tst_windowedRows::keysMoveAsInTheWholeLine()
{
    QFETCH(QString, text);
    makeBox(31);
    box->setText(text);
    Reference ref(*box, window);
    ref.setLine(text, *box);
    const auto both = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(box, key, mods);
        QTest::keyClick(&ref, key, mods);
    };
    box->setSelStart(7);
    QTextCursor c = ref.textCursor();
    c.setPosition(7);
    ref.setTextCursor(c);
    const struct {
        Qt::Key key;
        int times;
        Qt::KeyboardModifiers mods;
    } steps[] = { { Qt::Key_Down, 300, {} }, { Qt::Key_End, 1, {} }, { Qt::Key_Up, 120, {} }, { Qt::Key_Home, 1, {} },
        { Qt::Key_Right, 900, {} }, { Qt::Key_Down, 40, Qt::ShiftModifier }, { Qt::Key_Left, 1, {} },
        { Qt::Key_PageDown, 60, {} }, { Qt::Key_Up, 200, {} }, { Qt::Key_Left, 700, {} } };
    int step = 0;
    for (const auto& s : steps) {
        for (int i = 0; i < s.times; ++i) {
            both(s.key, s.mods);
            const QTextCursor r = ref.textCursor();
            const QString where = u"step %1, key %2"_s.arg(step).arg(i);
            QVERIFY2(box->SelStart() == r.selectionStart(),
                qPrintable(where + u": %1 against %2"_s.arg(box->SelStart()).arg(r.selectionStart())));
            QVERIFY2(box->SelText().size() == r.selectionEnd() - r.selectionStart(), qPrintable(where));
            QVERIFY2(box->editCaret() == r.position(), qPrintable(where));
        }
        ++step;
    }
    QCOMPARE(box->Text(), text);
}

// Ctrl+End and Ctrl+Home go to the line's ends, not the window's.
void tst_windowedRows::documentEndsAreTheLines()
{
    makeBox(20);
    const QString text = longLines().first().second;
    box->setText(text);
    box->setSelStart(5000);
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(box->SelStart(), int(text.size()));
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(box->SelStart(), 0);
    QCOMPARE(box->SelText(), text);
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(box->SelText(), QString());
    QCOMPARE(box->SelStart(), 0);
    QCOMPARE(box->Text(), text);
}

// A piece far longer than the rows an edit breaks again: its rows are broken
// once Change has had it (or never, when Change puts another text in).
void tst_windowedRows::longPieceRowsAfterChange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("replaced");
    for (const auto& [name, text] : longLines()) {
        if (qstrcmp(name, "ASCII words") == 0 || qstrcmp(name, "Japanese") == 0
            || qstrcmp(name, "lone CR and LF") == 0) {
            QTest::addRow("%s", name) << text << false;
            QTest::addRow("%s, replaced in Change", name) << text << true;
        }
    }
}

void tst_windowedRows::longPieceRowsAfterChange()
{
    QFETCH(QString, text);
    QFETCH(bool, replaced);
    makeBox(23);
    box->setText(text);
    ChangeSeen seen;
    seen.box = box;
    seen.replace = replaced;
    seen.replaceWith = text.left(5'000);
    box->setEvents(&seen);
    const int at = int(text.size()) / 2;
    box->setSelection(at, at + 10);
    const QString piece = text.mid(100, 10'000);
    box->setSelText(piece);
    box->setEvents(nullptr);
    QCOMPARE(seen.caret, at + int(piece.size()));
    QCOMPARE(seen.selStart, at + int(piece.size()));
    const QString expected = replaced ? seen.replaceWith : text.left(at) + piece + text.mid(at + 10);
    QCOMPARE(box->Text(), expected);
    const int caret = replaced ? 0 : at + int(piece.size());
    QCOMPARE(box->caretPosition(), caret);
    QVERIFY(box->windowStart() <= caret && caret <= box->windowEnd());
    Reference ref(*box, window);
    ref.setLine(expected, *box);
    const QList<int> got = boxRows(*box);
    const QList<int> want = ref.rows();
    QVERIFY2(got == want, qPrintable(firstDifference(got, want)));
}

// A Backspace join of two long lines shows the joined text with the caret
// at the join, far beyond any row the box has broken: the rows it shows
// there, the caret's row an input method is told of, and, after a letter
// typed, every row query must be those of the joined line laid out whole.
void tst_windowedRows::joinOfLongLines_data()
{
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<int>("columns");
    QString prose; // words of changing lengths: rows begun anywhere soon meet
    for (unsigned i = 1; prose.size() < 60'000; ++i) {
        const unsigned r = i * 2654435761u;
        prose += QString(int(1 + (r >> 8) % 11), QChar(u'a' + int((r >> 16) % 26))) + u' ';
    }
    // Of one width throughout, where rows begun at different places never meet.
    const QString sentence = repeatedTo(u"The quick brown fox jumps over the lazy dog 0123456789 "_s, 40'000);
    const auto lines = longLines();
    const QString words = lines[0].second;
    const QString japanese = repeatedTo(lines[3].second, 40'000);
    const QString mixed = repeatedTo(lines[4].second, 40'000);
    const QString breaks = repeatedTo(lines[5].second, 40'000);
    QTest::newRow("prose, 23 columns") << prose.left(30'000) << prose.mid(30'000) << 23;
    QTest::newRow("prose, 90 columns") << prose << prose.left(5'000) << 90;
    QTest::newRow("prose onto an empty line") << prose << QString() << 37;
    QTest::newRow("a sentence repeated") << sentence << sentence.left(3'000) << 37;
    QTest::newRow("Japanese") << japanese << japanese.left(2'000) << 37;
    QTest::newRow("Japanese and ASCII") << mixed << words.left(3'000) << 23;
    QTest::newRow("lone CR and LF") << breaks << prose.left(1'000) << 23;
    QTest::newRow("a long word at the join") << prose.left(30'000) + QString(3'000, u'x') << words.left(2'000) << 31;
}

void tst_windowedRows::joinOfLongLines()
{
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(int, columns);
    makeBox(columns);
    box->showText(lower);
    // As the document shows the join: the joined text, then the caret.
    const int at = int(upper.size());
    box->showText(upper + lower);
    box->setSelStart(at);
    Reference ref(*box, window);
    ref.setLine(upper + lower, *box);
    const QList<int> whole = ref.rows();
    QList<int> shown;
    QTextDocument* doc = box->document();
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
        doc->documentLayout()->blockBoundingRect(b);
        for (int i = 0; i < b.layout()->lineCount(); ++i)
            shown << box->windowStart() + b.position() + b.layout()->lineAt(i).textStart();
    }
    QList<int> expected;
    for (int start : whole) {
        if (start >= box->windowStart() && start < box->windowEnd())
            expected << start;
    }
    QVERIFY2(shown == expected, qPrintable(u"shown "_s + firstDifference(shown, expected)));
    const int row = int(std::upper_bound(whole.begin(), whole.end(), at) - whole.begin()) - 1;
    const int rowEnd = row + 1 < whole.size() ? whole[row + 1] : int(upper.size() + lower.size());
    QCOMPARE(
        box->inputMethodQuery(Qt::ImSurroundingText).toString(), (upper + lower).mid(whole[row], rowEnd - whole[row]));
    QCOMPARE(box->inputMethodQuery(Qt::ImCursorPosition).toInt(), at - whole[row]);

    typeText(box, u"q"_s);
    const QString joined = upper + u'q' + lower;
    QCOMPARE(box->Text(), joined);
    ref.setLine(joined, *box);
    const QList<int> want = ref.rows();
    const int caretRow = int(std::upper_bound(want.begin(), want.end(), at + 1) - want.begin()) - 1;
    QCOMPARE(box->editRowOf(at + 1), caretRow);
    QCOMPARE(box->editRowStart(caretRow), want[caretRow]);
    const QList<int> got = boxRows(*box);
    QVERIFY2(got == want, qPrintable(firstDifference(got, want)));
}

QTEST_MAIN(tst_windowedRows)
#include "tst_windowedRows.moc"
