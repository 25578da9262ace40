// The tray record, its 152-byte form, the icon's lifecycle, and the tray
// stand-in's notifications.
#include "platform/base/cp932.h"
#include "platform/tray.h"
#include "window/clsIconTray.h"

#include <QHelpEvent>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {
// Reads four bytes in little-endian order whatever the host's own. There is no range check, so
// offset + 4 must not exceed the size of the record.
quint32 at(const QByteArray& r, int offset)
{
    return qFromLittleEndian<quint32>(r.constData() + offset);
}

// Takes all 128 units of the field by length, not up to the NUL, so that the padding behind it can
// be compared too.
QString fieldText(const clsIconTray& t)
{
    return QString(reinterpret_cast<const QChar*>(t.szTip.data()), 128);
}
} // namespace

class tst_trayIcon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs init and cleanup around each test function and each data row, so recorded calls
    // and tray icons do not carry over from one to the next.
    void init() { platform::TrayScript::enable(); }
    void cleanup() { platform::TrayScript::reset(); }

    void initializeSendsNothing()
    {
        {
            clsIconTray tray;
            QCOMPARE(tray.tipText(), u"default"_s);
            QCOMPARE(tray.hWnd, 0u);
            QCOMPARE(tray.hIcon, 0u);
            QVERIFY(platform::TrayScript::calls().isEmpty());
        }
        // Class_Terminate still sends its removal.
        QCOMPARE(platform::TrayScript::calls().size(), 1);
        QCOMPARE(platform::TrayScript::calls().at(0).message, platform::NIM_DELETE);
    }

    void recordLayout()
    {
        clsIconTray tray;
        tray.AddIconTray(0x12345678, 0xCAFEBABE, u"memo.txt"_s);
        const QByteArray r = platform::TrayScript::calls().at(0).record;
        QCOMPARE(r.size(), 152);
        QCOMPARE(at(r, 0), 152u);
        QCOMPARE(at(r, 4), 0x12345678u);
        QCOMPARE(at(r, 8), 0u);
        QCOMPARE(at(r, 12), 7u);
        QCOMPARE(at(r, 16), 0x200u);
        QCOMPARE(at(r, 20), 0xCAFEBABEu);
        // The tip field starts at 24 and fills the record: 24 + 128 = 152. The explicit length 9
        // keeps the NUL in the expected bytes, and the 119 bytes from 33 on are blanks.
        QCOMPARE(r.mid(24, 9), QByteArray("memo.txt\0", 9));
        QCOMPARE(r.mid(33), QByteArray(152 - 33, ' '));
        QCOMPARE(r, tray.record());
    }

    void tipField_data()
    {
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("kept"); // the part of the tip in the field

        const QString a127(127, u'a');
        // 63 characters take 126 bytes. A 64th would need 128 and leave no room for the NUL, so
        // one byte remains and is filled with a blank.
        const QString kana70 = QString(70, u'あ'); // 140 bytes in CP932
        QTest::newRow("127 single-byte: NUL last, no blank") << a127 << a127;
        QTest::newRow("empty: NUL and 127 blanks") << QString() << QString();
        QTest::newRow("128 single-byte: the last one goes") << QString(128, u'b') << QString(127, u'b');
        QTest::newRow("Japanese cut between characters") << kana70 << QString(63, u'あ');
        // The odd byte in front lets the text fill the field exactly: 1 + 63 * 2 = 127 bytes, then
        // the NUL.
        QTest::newRow("double-byte character straddling the end")
            << (u"a"_s + QString(64, u'漢')) << (u"a"_s + QString(63, u'漢'));
        QTest::newRow("half-width kana are one byte each") << QString(130, u'ｱ') << QString(127, u'ｱ');
        // The limit holds for UTF-16 units as well: 125 and the pair's two make 127, so z is
        // dropped. In the next row 126 and two would make 128, and the pair goes as a whole.
        QTest::newRow("pair outside CP932 never split")
            << (QString(125, u'x') + u"😀z"_s) << (QString(125, u'x') + u"😀"_s);
        QTest::newRow("pair that would leave no room for the NUL")
            << (QString(126, u'x') + u"😀"_s) << QString(126, u'x');
    }

    void tipField()
    {
        QFETCH(QString, tip);
        QFETCH(QString, kept);
        clsIconTray tray;
        tray.AddIconTray(1, 2, tip);

        QCOMPARE(tray.tipText(), kept);
        // The padding is counted in units here and in bytes below. For 63 kana the string field
        // has 64 blanks after the NUL, the record only one, since each kana takes two bytes there.
        QCOMPARE(fieldText(tray), kept + QChar(0) + QString(127 - kept.size(), u' '));

        const QByteArray bytes = platform::TrayScript::calls().at(0).record.mid(24);
        const QByteArray text = platform::toCp932(kept);
        QVERIFY(text.size() <= 127);
        QCOMPARE(bytes.size(), 128);
        QCOMPARE(bytes.left(text.size()), text);
        QCOMPARE(bytes.at(text.size()), '\0');
        QCOMPARE(bytes.mid(text.size() + 1), QByteArray(127 - text.size(), ' '));
    }

    void lifecycle()
    {
        // A reference to the live list, so calls made later show up in it without fetching it
        // again.
        QList<platform::TrayCall>& calls = platform::TrayScript::calls();
        {
            clsIconTray tray;
            tray.AddIconTray(7, 100, u"(無題)"_s);
            QCOMPARE(platform::trayIconState(7).tip, u"(無題)"_s);

            // Without arguments: the same record again.
            tray.ChangeIconTray();
            QCOMPARE(calls.size(), 2);
            QCOMPARE(calls.at(1).message, platform::NIM_MODIFY);
            QCOMPARE(calls.at(1).record, calls.at(0).record);

            // A tip alone keeps the icon.
            tray.ChangeIconTray(std::nullopt, u"memo.txt"_s);
            QCOMPARE(at(calls.at(2).record, 20), 100u);
            QCOMPARE(platform::trayIconState(7).tip, u"memo.txt"_s);
            QCOMPARE(platform::trayIconState(7).hIcon, 100u);

            // An icon alone keeps the tip.
            tray.ChangeIconTray(200u);
            QCOMPARE(platform::trayIconState(7).hIcon, 200u);
            QCOMPARE(platform::trayIconState(7).tip, u"memo.txt"_s);

            tray.DeleteIconTray();
            QVERIFY(!platform::trayIconState(7).present);
        }
        // One add, three changes, the explicit removal, and a second removal sent by the
        // destructor although the icon was already gone.
        QCOMPARE(calls.size(), 6);
        QCOMPARE(calls.last().message, platform::NIM_DELETE);
    }

    void trayRefusals()
    {
        const QByteArray good = [] {
            clsIconTray t;
            t.hWnd = 9;
            return t.record();
        }();
        // The temporary object in the lambda sent its removal when it was destroyed; that call is
        // dropped here.
        platform::TrayScript::calls().clear();
        QVERIFY(!platform::Shell_NotifyIconA(platform::NIM_MODIFY, good)); // not added
        QVERIFY(!platform::Shell_NotifyIconA(platform::NIM_DELETE, good));
        QVERIFY(!platform::Shell_NotifyIconA(platform::NIM_ADD, good.left(100)));
        // The calls build on each other: this add works because the short record before it left
        // nothing behind, and the last removal works because the refused calls in between did not
        // touch the icon.
        QVERIFY(platform::Shell_NotifyIconA(platform::NIM_ADD, good));
        QVERIFY(!platform::Shell_NotifyIconA(platform::NIM_ADD, good)); // twice
        QVERIFY(!platform::Shell_NotifyIconA(7, good));
        QVERIFY(platform::Shell_NotifyIconA(platform::NIM_DELETE, good));
    }

    void notificationsReachTheWindow()
    {
        QWidget window;
        QList<std::pair<quint32, int>> got;
        const quint32 h = platform::registerWindow(&window, [&](quint32 m, int b) { got.append({ m, b }); });
        QVERIFY(h != 0);
        QCOMPARE(platform::windowFromHandle(h), &window);

        platform::TrayScript::activate(h, 1); // no icon yet: nothing
        QVERIFY(got.isEmpty());
        clsIconTray tray;
        tray.AddIconTray(h, 0, u"x"_s);
        for (int b : { 1, 2, 0, 4 })
            platform::TrayScript::activate(h, b);
        const QList<std::pair<quint32, int>> want = { { 0x200u, 1 }, { 0x200u, 2 }, { 0x200u, 0 }, { 0x200u, 4 } };
        QCOMPARE(got, want);
        platform::unregisterWindow(h);
        // The tray object is still alive, but its window is no longer registered, so nothing more
        // arrives and the count stays at four.
        platform::TrayScript::activate(h, 1);
        QCOMPARE(got.size(), 4);
    }

    // Qt's XEmbed tray sends the icon a ToolTip event when the pointer rests
    // on it, before the tip shows: the window hears of the pointer (no
    // button) in time to change the tip.
    void hoverReachesTheWindowBeforeTheTip()
    {
        platform::TrayScript::reset(); // the real icon
        QWidget window;
        clsIconTray tray;
        QList<int> buttons;
        const quint32 h = platform::registerWindow(&window, [&](quint32, int button) {
            buttons << button;
            // The tip is changed from inside the notification. sendEvent returns only after
            // delivery, so the new tip must already be set when it is compared below.
            tray.ChangeIconTray(std::nullopt, u"memo.txt"_s);
        });
        QPixmap pm(16, 16);
        pm.fill(Qt::red);
        tray.AddIconTray(h, platform::registerIcon(QIcon(pm)), u"(無題)"_s);
        // Made from the event loop, as after a start's first frame.
        QTRY_VERIFY(platform::trayIconObject(h));
        auto* icon = qobject_cast<QSystemTrayIcon*>(platform::trayIconObject(h));
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), u"(無題)"_s);
        QHelpEvent hover(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QCoreApplication::sendEvent(icon, &hover);
        QCOMPARE(buttons, QList<int> { 0 });
        QCOMPARE(icon->toolTip(), u"memo.txt"_s);
        // The callback refers to buttons and tray, so it is unregistered before these locals are
        // destroyed.
        platform::unregisterWindow(h);
    }

    void iconHandles()
    {
        QPixmap pm(16, 16);
        pm.fill(Qt::red);
        const quint32 h = platform::registerIcon(QIcon(pm));
        QVERIFY(h != 0);
        QVERIFY(!platform::iconFromHandle(h).isNull());
        QVERIFY(platform::iconFromHandle(h + 1000).isNull());
    }
};

// QWidget and QPixmap need a full QApplication, which the guiless main does not create.
QTEST_MAIN(tst_trayIcon)
#include "tst_trayIcon.moc"
