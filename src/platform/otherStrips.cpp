// The strips meet over local sockets, one per running program, named by its
// pid; a request is one line "SHOW\t<path>", the answer "SHOWN" or
// "PLACE\t<left>\t<top>". Peers are checked to be the user's own (the
// folder's owner and mode, SO_PEERCRED on every connection).
#include "platform/otherStrips.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace platform {

namespace {

constexpr int kAnswerMs = 3000;

QPointer<QLocalServer> g_server;
StripAnswers g_answers;

// A real folder (no link) of the user's that nobody else can write into.
bool ownedAndPrivate(const QByteArray& path, mode_t forbidden)
{
    struct stat st { };
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & forbidden) == 0;
}

bool peerIsUs(const QLocalSocket& socket)
{
    struct ucred cred { };
    socklen_t size = sizeof cred;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0
        && cred.uid == ::geteuid();
}

bool isOurSocket(const QString& path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

// Holds the folder's lock: two strips started on one file at once meet.
struct FolderLock {
    int fd = -1;
    explicit FolderLock(const QString& folder)
    {
        fd = ::open(
            QFile::encodeName(folder + u"/lock"_s).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
    }
    ~FolderLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

QByteArray readLine(QLocalSocket& socket)
{
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerMs))
            return QByteArray();
    }
    return socket.readLine().trimmed();
}

// One running strip's answer; nullopt when it gave none.
std::optional<QByteArray> ask(const QString& socketPath, const QString& path)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kAnswerMs)) {
        // Nobody listens there any more: a strip that ended without closing.
        if (socket.error() == QLocalSocket::ConnectionRefusedError && isOurSocket(socketPath))
            QFile::remove(socketPath);
        return std::nullopt;
    }
    if (!peerIsUs(socket))
        return std::nullopt;
    socket.write("SHOW\t" + path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kAnswerMs))
        return std::nullopt;
    QByteArray answer = readLine(socket);
    if (answer.isEmpty())
        return std::nullopt;
    return answer;
}

void answer(QLocalSocket* socket)
{
    if (!socket->canReadLine())
        return;
    const QByteArray line = socket->readLine().trimmed();
    if (!line.startsWith("SHOW\t") && line != "SHOW") {
        socket->disconnectFromServer();
        return;
    }
    const QString path = QString::fromUtf8(line.mid(5));
    if (!path.isEmpty() && g_answers.hasOpen && g_answers.hasOpen(path)) {
        socket->write("SHOWN\n");
        socket->flush();
        if (g_answers.show)
            g_answers.show();
    } else {
        const QPointF place = g_answers.place ? g_answers.place() : QPointF();
        socket->write("PLACE\t" + QByteArray::number(place.x()) + '\t' + QByteArray::number(place.y()) + '\n');
        socket->flush();
    }
    socket->disconnectFromServer();
}

} // namespace

QString stripFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.startsWith('/') || !ownedAndPrivate(runtime, S_IWGRP | S_IWOTH))
        return QString();
    const QByteArray folder = runtime + "/quillex";
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    if (!ownedAndPrivate(folder, S_IRWXG | S_IRWXO))
        return QString();
    return QFile::decodeName(folder);
}

OtherStrips meetOtherStrips(const QString& path)
{
    OtherStrips out;
    const QString folder = stripFolder();
    if (folder.isEmpty())
        return out;
    FolderLock lock(folder);
    const QString own = folder + u"/strip-"_s + QString::number(QCoreApplication::applicationPid());
    for (const QFileInfo& entry : QDir(folder).entryInfoList({ u"strip-*"_s }, QDir::System | QDir::Hidden)) {
        if (entry.absoluteFilePath() == own || !isOurSocket(entry.absoluteFilePath()))
            continue;
        const std::optional<QByteArray> reply = ask(entry.absoluteFilePath(), path);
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
    auto* server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(own)) {
        delete server;
        return out;
    }
    g_server = server;
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!peerIsUs(*socket)) {
                socket->disconnectFromServer();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] { answer(socket); });
            answer(socket);
        }
    });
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
    if (g_server)
        g_server->close();
    g_answers = StripAnswers();
}

} // namespace platform
