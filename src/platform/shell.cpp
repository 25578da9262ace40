/*
 * Shows a file's properties and starts a text editor on a file. Properties go to the desktop's
 * file manager over the session bus through a chain of asynchronous calls, so the caller gets
 * control back before the outcome is known; the program's own window steps in when there is no
 * bus, no such service or a refusal. An editor runs detached, and its end is watched when a widget
 * is to get the focus back. While recording, both requests are appended to lists that tests read
 * through ShellScript.
 */
#include "platform/shell.h"

#include "platform/translations.h"
#include "platform/windowSystem.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

namespace {
bool g_recording = false;
QList<Launch> g_started;
// Entry i here and entry i of g_propertiesDetails come from the same request, so the two lists are
// appended to and cleared together.
QStringList g_properties;
QStringList g_propertiesDetails;

const QString kFileManager = u"org.freedesktop.FileManager1"_s;

// One asynchronous call; done gets the reply on the user-interface thread.
void callAsync(const QDBusMessage& message, int timeoutMs, std::function<void(const QDBusMessage&)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The watcher has no parent and frees itself after done has run. It uses deleteLater because
    // it is still emitting finished at that point. Errors and timeouts finish the call too, so
    // done has to check the type of the message it gets.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [watcher, done = std::move(done)](QDBusPendingCallWatcher*) {
            done(watcher->reply());
            watcher->deleteLater();
        });
}

// Addresses the bus daemon itself, which answers questions about the names on the bus.
QDBusMessage busCall(const QString& method, const QVariantList& args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s, method);
    m.setArguments(args);
    return m;
}

// The owner is held by a QPointer because the reply can come many seconds later, when the widget
// may be gone; the fallback window then simply has no parent.
void askFileManager(QPointer<QWidget> owner, const QString& path, const QString& details)
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        kFileManager, u"/org/freedesktop/FileManager1"_s, kFileManager, u"ShowItemProperties"_s);
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    m.setArguments({ QStringList { uri }, QString() });
    // A file manager being started can take a while; nothing waits for it.
    callAsync(m, 20000, [owner, path, details](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ErrorMessage)
            return;
        // A late answer may still show the sheet; any other refusal gets ours.
        if (reply.errorName() == u"org.freedesktop.DBus.Error.NoReply"_s
            || reply.errorName() == u"org.freedesktop.DBus.Error.Timeout"_s)
            return;
        showPropertiesWindow(owner, path, details);
    });
}

// Writes the nine permission bits in the order ls uses, then owner and group. A file of mode 0640
// gives "rw-r-----  (root / adm)" when those are its owner and group.
QString permissionsText(const QFileInfo& info)
{
    const QFileDevice::Permissions p = info.permissions();
    const std::pair<QFileDevice::Permission, char16_t> bits[] = {
        { QFileDevice::ReadOwner, u'r' },
        { QFileDevice::WriteOwner, u'w' },
        { QFileDevice::ExeOwner, u'x' },
        { QFileDevice::ReadGroup, u'r' },
        { QFileDevice::WriteGroup, u'w' },
        { QFileDevice::ExeGroup, u'x' },
        { QFileDevice::ReadOther, u'r' },
        { QFileDevice::WriteOther, u'w' },
        { QFileDevice::ExeOther, u'x' },
    };
    QString text;
    for (const auto& [bit, letter] : bits)
        text.append(p.testFlag(bit) ? QChar(letter) : u'-');
    return text + u"  ("_s + info.owner() + u" / "_s + info.group() + u')';
}

QLabel* valueLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // Selectable, so that a path or a name can be copied out of the window.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setText(text);
    return label;
}
} // namespace

QWidget* showPropertiesWindow(QWidget* owner, const QString& path, const QString& details)
{
    const QFileInfo info(path);
    // The file can have vanished while the bus calls were under way, so existence is checked here
    // again and null returned.
    if (!info.exists())
        return nullptr;
    loadTranslations();
    auto* dialog = new QDialog(owner);
    dialog->setObjectName(u"quillexProperties"_s);
    // The dialog deletes itself when closed, so a caller must not hold on to the returned pointer
    // beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->setWindowTitle(info.fileName() + u" のプロパティ"_s);

    // A fixed locale keeps the number format in step with the Japanese labels whatever the system
    // locale is: 1234567 is shown as "1,234,567".
    const QLocale ja(QLocale::Japanese, QLocale::Japan);
    auto* form = new QFormLayout;
    form->addRow(u"名前:"_s, valueLabel(info.fileName(), dialog));
    form->addRow(u"場所:"_s, valueLabel(info.absolutePath(), dialog));
    form->addRow(u"サイズ:"_s, valueLabel(ja.toString(info.size()) + u" バイト"_s, dialog));
    form->addRow(u"更新日時:"_s, valueLabel(info.lastModified().toString(u"yyyy/MM/dd HH:mm:ss"_s), dialog));
    form->addRow(u"アクセス権:"_s, valueLabel(permissionsText(info), dialog));
    if (!details.isEmpty())
        form->addRow(valueLabel(details, dialog));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    // The standard Close button has the reject role, so its click arrives as rejected.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Closed, it leaves the focus to no one on window managers that keep the
    // taskbar-less strip out of their focus order.
    QObject::connect(dialog, &QObject::destroyed, [owner = QPointer<QWidget>(owner)] { returnFocus(owner); });
    dialog->show();
    return dialog;
}

void ShowItemProperties(QWidget* owner, const QString& path, const QString& details)
{
    // Recording comes before the checks below, so a test also sees requests for an empty path or a
    // missing file.
    if (g_recording) {
        g_properties.append(path);
        g_propertiesDetails.append(details);
        return;
    }
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        showPropertiesWindow(owner, path, details);
        return;
    }
    const QPointer<QWidget> guardedOwner(owner);
    // Two questions settle whether a file manager can be asked: first whether one is running, then
    // whether the bus could start one. An error or a timeout on the first counts as "not running"
    // and leads to the second; on the second it leads to our own window.
    callAsync(busCall(u"NameHasOwner"_s, { kFileManager }), 5000, [guardedOwner, path, details](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool()) {
            askFileManager(guardedOwner, path, details);
            return;
        }
        callAsync(busCall(u"ListActivatableNames"_s, {}), 5000, [guardedOwner, path, details](const QDBusMessage& names) {
            if (names.type() == QDBusMessage::ReplyMessage
                && names.arguments().value(0).toStringList().contains(kFileManager))
                askFileManager(guardedOwner, path, details);
            else
                showPropertiesWindow(guardedOwner, path, details);
        });
    });
}

namespace {
// How an editor is told the file's character set: not at all, or one
// "--encoding=NAME" argument (gedit, its forks and mousepad; Kate and KWrite).
enum class EncodingOption { None, Gtk, Kde };

// "cp932" gives "--encoding=SHIFT_JIS" for Gtk and "--encoding=Shift_JIS" for Kde, while "UTF-8"
// passes through unchanged. An empty result means that no argument is to be added.
QString encodingArgument(EncodingOption option, const QString& encoding)
{
    if (option == EncodingOption::None || encoding.isEmpty())
        return QString();
    QString name = encoding;
    // gedit's family and mousepad know code page 932 only by its Shift_JIS
    // name (their own tables of encodings); ICU,
    // under Kate, reads Shift_JIS as Windows' form, which is CP932.
    if (encoding.compare(u"CP932"_s, Qt::CaseInsensitive) == 0)
        name = option == EncodingOption::Gtk ? u"SHIFT_JIS"_s : u"Shift_JIS"_s;
    return u"--encoding="_s + name;
}
} // namespace

// Tries the user's chosen editor, then the table from top to bottom, then xdg-open. A chosen
// editor that cannot be found falls through to the table instead of failing. The result is nullopt
// when nothing suitable is installed.
std::optional<Launch> textEditorLaunch(const QString& path, const QString& encoding)
{
    static const struct {
        QString name;
        EncodingOption option;
    } editors[] = {
        { u"gnome-text-editor"_s, EncodingOption::None },
        { u"gedit"_s, EncodingOption::Gtk },
        { u"kwrite"_s, EncodingOption::Kde },
        { u"kate"_s, EncodingOption::Kde },
        { u"mousepad"_s, EncodingOption::Gtk },
        { u"pluma"_s, EncodingOption::Gtk },
        { u"xed"_s, EncodingOption::Gtk },
        { u"featherpad"_s, EncodingOption::None },
    };
    // The option goes by the program that really runs: Debian makes
    // gnome-text-editor an alternatives link, which may lead to gedit.
    const auto optionOf = [](const QString& program) {
        const QString real = QFileInfo(program).canonicalFilePath();
        // The canonical path is empty when the file cannot be resolved; the name as given is used
        // then.
        const QString name = QFileInfo(real.isEmpty() ? program : real).fileName();
        for (const auto& editor : editors) {
            if (editor.name == name)
                return editor.option;
        }
        return EncodingOption::None;
    };
    QStringList arguments;
    // A relative path gets "./" in front, so that a file called "-notes.txt" is not read as an
    // option.
    if (!path.isEmpty())
        arguments.append(QDir::isRelativePath(path) ? u"./"_s + path : path);
    // Changes the shared arguments by putting the option before the path. That is sound because
    // every use returns its result at once, so the option cannot be added twice.
    const auto launch = [&](const QString& program) {
        const QString option = path.isEmpty() ? QString() : encodingArgument(optionOf(program), encoding);
        if (!option.isEmpty())
            arguments.prepend(option);
        return Launch { program, arguments };
    };
    // The user's choice of editor, and the seam the end-to-end scripts use
    // so that their stand-in runs whatever the machine has installed.
    const QString chosen = qEnvironmentVariable("QUILLEX_TEXT_EDITOR");
    if (!chosen.isEmpty()) {
        const QString program = QStandardPaths::findExecutable(chosen);
        if (!program.isEmpty())
            return launch(program);
    }
    for (const auto& editor : editors) {
        const QString program = QStandardPaths::findExecutable(editor.name);
        if (!program.isEmpty())
            return launch(program);
    }
    // xdg-open needs something to open, so without a path there is no last resort.
    if (path.isEmpty())
        return std::nullopt;
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (opener.isEmpty())
        return std::nullopt;
    // Built without launch(), because xdg-open takes no encoding option.
    return Launch { opener, arguments };
}

void StartTextEditor(const QString& path, const QString& encoding, QWidget* focusAfter)
{
    const std::optional<Launch> launch = textEditorLaunch(path, encoding);
    if (!launch)
        return;
    // The editor is looked up even while recording, so the recorded entry depends on what is
    // installed, and nothing is recorded when none is found.
    if (g_recording) {
        g_started.append(*launch);
        return;
    }
    qint64 pid = 0;
    if (!QProcess::startDetached(launch->program, launch->arguments, QString(), &pid) || !focusAfter || pid <= 0)
        return;
    // Detached, so it outlives us; a pidfd tells when it ends (kernels
    // without one just leave the focus where the window manager puts it).
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0)
        return;
    // A pidfd becomes readable when its process ends, which is what makes a read notifier fire
    // here.
    auto* ended = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(ended, &QSocketNotifier::activated, ended, [ended, fd, owner = QPointer<QWidget>(focusAfter)] {
        // The notifier is switched off before the descriptor is closed, so the event loop does not
        // go on polling a number that may be reused. Its deletion waits until its own signal has
        // returned.
        ended->setEnabled(false);
        ::close(fd);
        ended->deleteLater();
        returnFocusIfNoneHasIt(owner);
    });
}

namespace ShellScript {
void enable()
{
    g_recording = true;
}
// Hands out the live list, so a test can also clear or take entries between steps.
QList<Launch>& started()
{
    return g_started;
}
QStringList& propertiesShown()
{
    return g_properties;
}
QStringList& propertiesDetails()
{
    return g_propertiesDetails;
}
void reset()
{
    g_recording = false;
    g_started.clear();
    g_properties.clear();
    g_propertiesDetails.clear();
}
} // namespace ShellScript

} // namespace platform
