#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running copy of the app per user data folder. The first start holds a
// lock file in the folder and listens on a local socket named after it; a
// later start finds the lock, asks the running copy to raise its window and
// must then exit without opening the database.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` is the per-user data folder: one instance per user (and per profile).
    explicit SingleInstance(QString folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the running copy now; false when another one
    // runs, which has then been asked to raise its window.
    bool claim();
    bool isPrimary() const { return _server != nullptr; }

    // The socket name for a data folder: the same for every start of one user's app.
    static QString socketNameFor(const QString &folder);

Q_SIGNALS:
    // A later start knocked: show the window and bring it to the front.
    void raiseRequested();

private:
    void listen();
    void askRunningToRaise();
    void readRequest(QLocalSocket *socket);

    QString _folder;
    QString _socketName;
    QLockFile _lock;
    QLocalServer *_server = nullptr;
};
