// What a screen reader is told through Qt's accessibility: the line shown
// replacing the last one (text and caret events), the text box's name and
// label, and the window's name.
#include "stripFixture.h"

#include <QAccessible>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

using namespace Qt::StringLiterals;
using namespace mdlPublic;

namespace {

// The events sent for the text box, each as one line of text.
QStringList g_events;
QObject* g_box = nullptr;

void record(QAccessibleEvent* e)
{
    if (!g_box || e->object() != g_box)
        return;
    switch (e->type()) {
    case QAccessible::TextUpdated: {
        auto* u = static_cast<QAccessibleTextUpdateEvent*>(e);
        g_events << u"update %1: %2 -> %3"_s.arg(u->changePosition()).arg(u->textRemoved(), u->textInserted());
        break;
    }
    case QAccessible::TextInserted: {
        auto* u = static_cast<QAccessibleTextInsertEvent*>(e);
        g_events << u"insert %1: %2"_s.arg(u->changePosition()).arg(u->textInserted());
        break;
    }
    case QAccessible::TextRemoved: {
        auto* u = static_cast<QAccessibleTextRemoveEvent*>(e);
        g_events << u"remove %1: %2"_s.arg(u->changePosition()).arg(u->textRemoved());
        break;
    }
    case QAccessible::TextCaretMoved:
        g_events << u"caret %1"_s.arg(static_cast<QAccessibleTextCursorEvent*>(e)->cursorPosition());
        break;
    case QAccessible::NameChanged:
        g_events << u"name "_s + e->accessibleInterface()->text(QAccessible::Name);
        break;
    default:
        break;
    }
}

} // namespace

class tst_accessibility : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init() { g_events.clear(); }
    void anotherLineIsAnnounced_data();
    void anotherLineIsAnnounced();
    void boxNamedAndLabelledByTheLineNumber();
    void windowNamedAfterTheDocument();
};

void tst_accessibility::initTestCase()
{
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QAccessible::installUpdateHandler(record);
    // As a screen reader on the session's accessibility bus would.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    QVERIFY(QAccessible::isActive());
}

// The line that goes and the line that comes, then the caret at its column,
// told last.
void tst_accessibility::anotherLineIsAnnounced_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("Down at the same column")
        << 0 << 2 << int(Qt::Key_Down) << QStringList { u"remove 0: abcde"_s, u"insert 0: fghij"_s, u"caret 2"_s };
    QTest::newRow("Down at column 0") << 0 << 0 << int(Qt::Key_Down)
                                      << QStringList { u"remove 0: abcde"_s, u"insert 0: fghij"_s, u"caret 0"_s };
    QTest::newRow("Up at the line's end")
        << 2 << 5 << int(Qt::Key_Up) << QStringList { u"remove 0: klmno"_s, u"insert 0: fghij"_s, u"caret 5"_s };
    QTest::newRow("Down into an empty line")
        << 2 << 3 << int(Qt::Key_Down) << QStringList { u"remove 0: klmno"_s, u"caret 0"_s };
}

void tst_accessibility::anotherLineIsAnnounced()
{
    QFETCH(int, line);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(QStringList, told);
    Strip s({ u"abcde"_s, u"fghij"_s, u"klmno"_s, QString() }, line);
    g_box = s.box;
    s.box->setSelStart(caret);
    QCoreApplication::processEvents();
    const QAccessible::Id was = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(s.box));
    g_events.clear();
    QTest::keyClick(s.box, Qt::Key(key));
    QCoreApplication::processEvents();
    g_box = nullptr;
    // Another line, another text: a reader that keys the caret on the object
    // and its offset hears the new line at the same column.
    QVERIFY(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(s.box)) != was);
    // Qt tells of the document's changes its own way first; what a reader
    // needs comes last, in this order.
    QVERIFY2(g_events.size() >= told.size(), qPrintable(g_events.join(u" / ")));
    QStringList last;
    for (const QString& e : std::as_const(g_events)) {
        if (!e.startsWith(u"name"_s) && (last.isEmpty() || last.last() != e))
            last << e;
    }
    QCOMPARE(last.mid(last.size() - told.size()), told);
    const QString name = u"name 行 "_s + QString::number(intLine + 1);
    QVERIFY2(g_events.contains(name), qPrintable(g_events.join(u" / ")));
}

void tst_accessibility::boxNamedAndLabelledByTheLineNumber()
{
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << QString::number(i);
    Strip s(lines, 10);
    QTest::keyClick(s.box, Qt::Key_Down);
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(s.box);
    QCOMPARE(box->role(), QAccessible::EditableText);
    QCOMPARE(box->text(QAccessible::Name), u"行 12"_s);
    const auto labels = box->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->object(), s.form->lblLine);
    QCOMPARE(labels.first().first->text(QAccessible::Name), u"行 12"_s);
}

void tst_accessibility::windowNamedAfterTheDocument()
{
    Strip s;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(s.form.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), u"(無題) - Quillex"_s);
    SetFileName(u"/home/user/text/memo.txt"_s);
    QCOMPARE(window->text(QAccessible::Name), u"memo.txt - Quillex"_s);
    QCOMPARE(s.form->windowTitle(), u"memo.txt - Quillex"_s);
}

QTEST_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
