#include "platform/single_instance.h"

#include "platform/private_files.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <utility>

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
constexpr int kConnectMs = 1000;

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent),
      _folder(std::move(folder)),
      _socketName(socketNameFor(_folder)),
      _lock(_folder + QStringLiteral("/instance.lock"))
{
    // Held for the whole run, so never stale by age; a lock whose process is
    // gone (a crashed run) is still taken over.
    _lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketNameFor(const QString &folder)
{
    // Short and free of path characters: socket paths have a small length limit.
    const QByteArray key = QDir::cleanPath(QDir(folder).absolutePath()).toUtf8();
    return QStringLiteral("quillmoss-")
        + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

bool SingleInstance::claim()
{
    if (_server)
        return true;
    PrivateFiles::makeFolder(_folder);
    if (_lock.tryLock(0)) {
        listen();
        return true;
    }
    askRunningToRaise();
    return false;
}

void SingleInstance::listen()
{
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket of that name is a crashed run's leftover.
    QLocalServer::removeServer(_socketName);
    if (!_server->listen(_socketName))
        qWarning().noquote() << "SingleInstance: a later start cannot reach this window:" << _server->errorString();
    connect(_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = _server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
            if (socket->bytesAvailable() > 0)
                readRequest(socket);
        }
    });
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    if (!socket->canReadLine())
        return;
    const QByteArray request = socket->readLine();
    socket->disconnectFromServer();
    if (request == kRaise)
        Q_EMIT raiseRequested();
}

void SingleInstance::askRunningToRaise()
{
    QLocalSocket socket;
    socket.connectToServer(_socketName);
    if (!socket.waitForConnected(kConnectMs)) {
        qWarning().noquote() << "SingleInstance: QuillMoss runs already, but its window cannot be reached:"
                             << socket.errorString();
        return;
    }
    socket.write(kRaise);
    socket.waitForBytesWritten(kConnectMs);
    socket.disconnectFromServer();
}
