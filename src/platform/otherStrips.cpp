// The strips meet over local sockets, one per running program, named by its
// pid; a request is one line "SHOW\t<path>", the answer "SHOWN" or
// "PLACE\t<left>\t<top>". Peers are checked to be the user's own (the
// folder's owner and mode, SO_PEERCRED on every connection). Plain sockets
// and Qt Core's notifier: the network module and the libraries it brings
// would cost every start a few milliseconds and over a mebibyte.
#include "platform/otherStrips.h"

#include "platform/base/fileDescriptor.h"
#include "platform/base/stateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

constexpr int kAnswerMs = 3000;
// A request names one path; anything longer is not a strip's.
constexpr qsizetype kLongestLine = 64 * 1024;

StripAnswers g_answers;

bool peerIsUs(int fd)
{
    struct ucred cred { };
    socklen_t size = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::geteuid();
}

bool isOurSocket(const QString& path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

// The socket's address; none when the path does not fit one.
std::optional<sockaddr_un> addressOf(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return address;
}

bool sendAll(int fd, const QByteArray& data, int flags)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), flags | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// One running strip's answer; nullopt when it gave none. The socket blocks
// for at most kAnswerMs at each step (connecting to a full queue included).
std::optional<QByteArray> ask(const QString& socketPath, const QString& path)
{
    const std::optional<sockaddr_un> address = addressOf(socketPath);
    if (!address)
        return std::nullopt;
    const Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return std::nullopt;
    const timeval limit { kAnswerMs / 1000, (kAnswerMs % 1000) * 1000 };
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    int connected;
    do
        connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        // Nobody listens there any more: a strip that ended without closing.
        if (errno == ECONNREFUSED && isOurSocket(socketPath))
            QFile::remove(socketPath);
        return std::nullopt;
    }
    if (!peerIsUs(socket.get()) || !sendAll(socket.get(), "SHOW\t" + path.toUtf8() + '\n', 0))
        return std::nullopt;
    QByteArray answer;
    char chunk[256];
    while (!answer.contains('\n') && answer.size() < kLongestLine) {
        const ssize_t n = ::recv(socket.get(), chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(chunk, n);
    }
    if (!answer.contains('\n'))
        return std::nullopt;
    answer = answer.left(answer.indexOf('\n')).trimmed();
    if (answer.isEmpty())
        return std::nullopt;
    return answer;
}

// What this strip answers to a request line ("" to one that is none), and
// whether it is to show itself once the answer is sent.
struct Reply {
    QByteArray text;
    bool show = false;
};
Reply answerTo(const QByteArray& request)
{
    const QByteArray line = request.trimmed();
    if (!line.startsWith("SHOW\t") && line != "SHOW")
        return {};
    const QString path = QString::fromUtf8(line.mid(5));
    if (!path.isEmpty() && g_answers.hasOpen && g_answers.hasOpen(path))
        return { "SHOWN\n", true };
    const QPointF place = g_answers.place ? g_answers.place() : QPointF();
    return { "PLACE\t" + QByteArray::number(place.x()) + '\t' + QByteArray::number(place.y()) + '\n', false };
}

// One starting strip's connection: read up to its line, answered, closed.
// Nothing here blocks: a peer that sends nothing only holds its own
// connection.
class Connection : public QObject {
public:
    Connection(int fd, QObject* parent)
        : QObject(parent)
        , m_socket(fd)
        , m_readable(fd, QSocketNotifier::Read, this)
    {
        connect(&m_readable, &QSocketNotifier::activated, this, &Connection::read);
    }

private:
    void read()
    {
        char chunk[4096];
        ssize_t n;
        do
            n = ::recv(m_socket.get(), chunk, sizeof chunk, MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n > 0)
            m_line.append(chunk, n);
        const qsizetype end = m_line.indexOf('\n');
        if (end < 0 && n > 0 && m_line.size() <= kLongestLine)
            return;
        m_readable.setEnabled(false);
        if (end >= 0) {
            const Reply reply = answerTo(m_line.left(end));
            // A short answer to a fresh socket: its buffer has room.
            if (!reply.text.isEmpty())
                sendAll(m_socket.get(), reply.text, MSG_DONTWAIT);
            if (reply.show && g_answers.show)
                g_answers.show();
        }
        deleteLater();
    }

    Fd m_socket;
    QSocketNotifier m_readable;
    QByteArray m_line;
};

// This strip's socket; it is removed when the listener goes.
class Listener : public QObject {
public:
    Listener(int fd, QString path, QObject* parent)
        : QObject(parent)
        , m_socket(fd)
        , m_path(std::move(path))
        , m_incoming(fd, QSocketNotifier::Read, this)
    {
        connect(&m_incoming, &QSocketNotifier::activated, this, &Listener::accept);
    }
    ~Listener() override { QFile::remove(m_path); }

private:
    void accept()
    {
        for (;;) {
            const int fd = ::accept4(m_socket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }
            if (!peerIsUs(fd)) {
                ::close(fd);
                continue;
            }
            new Connection(fd, this);
        }
    }

    Fd m_socket;
    QString m_path;
    QSocketNotifier m_incoming;
};

QPointer<Listener> g_listener;

// Listens at path, readable and writable by the user only; null when it
// cannot.
Listener* listenAt(const QString& path)
{
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address)
        return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (::chmod(address->sun_path, 0600) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        QFile::remove(path);
        return nullptr;
    }
    return new Listener(fd, path, QCoreApplication::instance());
}

} // namespace

QString stripFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.startsWith('/') || !ownFolder(QFile::decodeName(runtime), S_IWGRP | S_IWOTH))
        return QString();
    const QByteArray folder = runtime + "/quillex";
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    if (!ownFolder(QFile::decodeName(folder), S_IRWXG | S_IRWXO))
        return QString();
    return QFile::decodeName(folder);
}

OtherStrips meetOtherStrips(const QString& path)
{
    OtherStrips out;
    const QString folder = stripFolder();
    if (folder.isEmpty())
        return out;
    // Two strips started on one file at once meet.
    const FileLock lock(QFile::encodeName(folder + u"/lock"_s), O_NOFOLLOW);
    const QString own = folder + u"/strip-"_s + QString::number(QCoreApplication::applicationPid());
    // Named by their start rather than a wildcard, which would load and
    // compile a regular expression on every start.
    for (const QString& name : QDir(folder).entryList(QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString socketPath = folder + u'/' + name;
        if (!name.startsWith(u"strip-"_s) || socketPath == own || !isOurSocket(socketPath))
            continue;
        const std::optional<QByteArray> reply = ask(socketPath, path);
        if (!reply)
            continue;
        if (*reply == "SHOWN") {
            out.shownThere = true;
            return out;
        }
        const QList<QByteArray> parts = reply->split('\t');
        bool okX = false, okY = false;
        if (parts.size() == 3 && parts[0] == "PLACE") {
            const double x = parts[1].toDouble(&okX), y = parts[2].toDouble(&okY);
            if (okX && okY)
                out.places.append(QPointF(x, y));
        }
    }
    QFile::remove(own); // a pid of ours reused from a strip that ended badly
    g_listener = listenAt(own);
    return out;
}

void answerOtherStrips(QObject* context, StripAnswers answers)
{
    g_answers = std::move(answers);
    // The answers speak for context, and go with it.
    QObject::connect(context, &QObject::destroyed, QCoreApplication::instance(), [] { g_answers = StripAnswers(); });
}

void leaveOtherStrips()
{
    delete g_listener;
    g_answers = StripAnswers();
}

} // namespace platform
