// Running out of memory: a child of this test limits its address space
// (RLIMIT_AS) just above what it uses, then pastes, copies, shows or opens
// more than fits. It must tell the user, keep the document as it was and
// go on taking keys.
#include "stripFixture.h"

#include "core/documentCommands.h"
#include "core/outOfMemory.h"
#include "menu/frmLine.h"
#include "menu/frmMenu.h"
#include "platform/application.h"
#include "platform/scriptedSeams.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMiB = 1024 * 1024;

// The address space mapped now, from /proc/self/status (VmSize, in kB).
qsizetype mappedBytes()
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// The document as the user sees it, its current line, name and flag.
QByteArray digest(const Strip& strip)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString& line : strip.document()) {
        h.addData(QByteArrayView(reinterpret_cast<const char*>(line.constData()), line.size() * 2));
        h.addData("\n");
    }
    h.addData(QByteArray::number(mdlPublic::intLine));
    h.addData(QByteArray::number(mdlPublic::blnChanged));
    h.addData(mdlPublic::strFileName.toUtf8());
    return h.result().toHex();
}

QStringList manyLines(int count, int length)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(QString(length, QChar(u'a' + i % 26)));
    return lines;
}

const QString kLongLine(4'000'000, QChar(0x3042)); // 8 MB; its layout needs 250 MB

class Failing : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::bad_alloc();
        return QObject::event(e);
    }
};

// One case, run in the child: the document, then the action under the
// limit. `file` is a file the parent wrote for the open cases.
struct Case {
    QStringList lines;
    int current = 0;
    qsizetype headroom = 0; // bytes the child may map beyond what it uses; 0: no limit
    std::function<void(Strip&, const QString& file)> act;
};

Case caseNamed(const QString& name)
{
    const auto paste = [](const QString& text) {
        return [text](Strip& s, const QString&) {
            QGuiApplication::clipboard()->setText(text);
            s.box->setSelStart(1);
            s.box->paste();
        };
    };
    const auto lastLine = [](Strip& s) { s.box->setSelStart(int(s.box->Text().size())); };
    if (name == u"paste of many lines")
        return { { u"first"_s, u"second"_s }, 0, 48 * kMiB, paste(u"ab\n"_s.repeated(10'000'000)) };
    if (name == u"paste of a line too long to lay out")
        return { { u"first"_s, u"second"_s }, 1, 160 * kMiB, paste(kLongLine) };
    if (name == u"copy all")
        return { manyLines(1'000'000, 50), 3, 64 * kMiB,
            [](Strip&, const QString&) { LineEditor::mnuMenuCopy_Click(); } };
    if (name == u"line-range copy")
        return { manyLines(1'000'000, 50), 999'999, 64 * kMiB, [](Strip& s, const QString&) {
                    mdlPublic::intAnchor = 0;
                    s.form->txtMain_MouseUp(1, 2, 0, 0);
                } };
    if (name == u"showing a long line")
        return { { u"short"_s, kLongLine }, 0, 160 * kMiB, [lastLine](Strip& s, const QString&) {
                    lastLine(s);
                    QTest::keyClick(s.box, Qt::Key_Right);
                } };
    if (name == u"going to a long line")
        return { { u"short"_s, kLongLine }, 0, 160 * kMiB, [](Strip& s, const QString&) {
                    frmLine dialog(s.form.get());
                    dialog.cmbLine->setEditText(u"2"_s);
                    dialog.cmdOK_Click();
                } };
    if (name == u"joining a long line")
        return { { u"short"_s, kLongLine }, 0, 160 * kMiB, [lastLine](Strip& s, const QString&) {
                    lastLine(s);
                    QTest::keyClick(s.box, Qt::Key_Delete);
                } };
    if (name.startsWith(u"an event's handler")) {
        // A handler with no care of its own: the application's last guard.
        const bool torn = name.endsWith(u"torn");
        return { { u"one"_s, u"two"_s }, 1, 0, [torn](Strip&, const QString&) {
                    if (torn)
                        outOfMemory::DocumentTorn();
                    Failing failing;
                    QEvent event(QEvent::User);
                    QCoreApplication::sendEvent(&failing, &event);
                } };
    }
    if (name == u"opening a large file" || name == u"opening a file with a long line")
        return { { u"keep"_s, u"these"_s }, 1, name.contains(u"large") ? 64 * kMiB : 160 * kMiB,
            [](Strip&, const QString& file) { documentCommands::Drop({ file }); } };
    return {};
}

// The child's side: prints what the parent checks, one item a line.
int runChild(const QString& name, const QString& file)
{
    platform::ScriptedSeams seams;
    Case c = caseNamed(name);
    Strip strip(c.lines, c.current);
    c.lines = QStringList();
    const QByteArray before = digest(strip);

    rlimit was {};
    getrlimit(RLIMIT_AS, &was);
    const rlimit limited { rlim_t(mappedBytes() + c.headroom), was.rlim_max };
    if (c.headroom > 0)
        setrlimit(RLIMIT_AS, &limited);
    c.act(strip, file);
    QCoreApplication::processEvents();
    setrlimit(RLIMIT_AS, &was);

    std::printf("before %s\nafter %s\n", before.constData(), digest(strip).constData());
    for (const platform::ShownMessage& m : platform::MessageBoxScript::shown())
        std::printf("message %s\n", m.text.toUtf8().replace('\n', "\\n").constData());
    // Still taking keys.
    strip.box->setSelStart(0);
    QTest::keyClicks(strip.box, u"z"_s);
    std::printf("typed %s\n", strip.box->Text().startsWith(u'z') ? "yes" : "no");
    std::fflush(stdout);
    return 0;
}

} // namespace

class tst_outOfMemory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void failsWhole_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("what");
        QTest::newRow("paste of many lines") << QString() << u"貼り付けできませんでした。"_s;
        QTest::newRow("paste of a line too long to lay out") << QString() << u"貼り付けできませんでした。"_s;
        QTest::newRow("copy all") << QString() << u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰできませんでした。"_s;
        QTest::newRow("line-range copy") << QString() << u"ｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰできませんでした。"_s;
        QTest::newRow("showing a long line") << QString() << u"行を表示できませんでした。"_s;
        QTest::newRow("going to a long line") << QString() << u"行を表示できませんでした。"_s;
        QTest::newRow("joining a long line") << QString() << u"行をつなげられませんでした。"_s;
        // 100 MB of short lines; 12 MB of UTF-8 in one line.
        QTest::newRow("opening a large file") << u"large.txt"_s << u"large.txt を開けませんでした。"_s;
        QTest::newRow("opening a file with a long line") << u"long.txt"_s << u"long.txt を開けませんでした。"_s;
    }

    void failsWhole()
    {
#ifdef QUILLEX_SANITIZE
        QSKIP("AddressSanitizer reserves terabytes of address space, so no address-space limit can be set");
#endif
        QFETCH(QString, file);
        QFETCH(QString, what);
        QTemporaryDir dir;
        QString path;
        if (!file.isEmpty()) {
            path = dir.filePath(file);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (file == u"large.txt") {
                const QByteArray line = QByteArray(98, 'x') + "\r\n";
                for (int i = 0; i < 1'000'000; ++i)
                    f.write(line);
            } else {
                f.write(kLongLine.toUtf8());
            }
        }
        const QMap<QString, QStringList> said = runCase(QString::fromLatin1(QTest::currentDataTag()), path);
        QVERIFY(!said.isEmpty());
        QCOMPARE(said.value(u"after"_s), said.value(u"before"_s));
        const QString message = u"メモリが不足しています。\n"_s + (path.isEmpty() ? what : dir.filePath(what));
        QCOMPARE(said.value(u"message"_s), QStringList { message });
        QCOMPARE(said.value(u"typed"_s), QStringList { u"yes"_s });
    }

    // A failure that passes every handler's own care reaches the
    // application's guard: it goes on while the document is known intact,
    // and ends the program rather than let a broken document be edited.
    void pastEveryHandler()
    {
        const QMap<QString, QStringList> said = runCase(u"an event's handler"_s, QString());
        QVERIFY(!said.isEmpty());
        QCOMPARE(said.value(u"after"_s), said.value(u"before"_s));
        QCOMPARE(said.value(u"message"_s), QStringList { u"メモリが不足しています。\n操作を完了できませんでした。"_s });
        QCOMPARE(said.value(u"typed"_s), QStringList { u"yes"_s });

        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
            { u"--child"_s, u"an event's handler, document torn"_s, QString() });
        QVERIFY(child.waitForFinished(60'000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY(!child.readAllStandardOutput().contains("after"));
    }

private:
    // Runs the case in a child: what it printed, one list a key; empty when
    // it did not end normally.
    static QMap<QString, QStringList> runCase(const QString& name, const QString& path)
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), { u"--child"_s, name, path });
        if (!child.waitForFinished(240'000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            qWarning() << "child" << name << child.exitStatus() << child.exitCode();
            return {};
        }
        QMap<QString, QStringList> said;
        for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype blank = line.indexOf(u' ');
            said[line.left(blank)].append(line.mid(blank + 1).replace(u"\\n"_s, u"\n"_s));
        }
        return said;
    }
};

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        // The program's own application, with its guard of every event; the
        // child's arguments are the test's, not a file's.
        const std::unique_ptr<QApplication> app = platform::createApplication(1, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QFile::decodeName(argv[3]));
    }
    QApplication app(argc, argv);
    tst_outOfMemory test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_outOfMemory.moc"
