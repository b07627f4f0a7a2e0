#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>

class QSslSocket;

// One loopback port that speaks HTTPS (with the loopback test certificate) and
// plain HTTP alike, told apart by the first byte a client sends. Over HTTPS it
// sends every request on to the same path over plain HTTP on this same port;
// over plain HTTP it answers 200 {"ok":true}. It keeps the request lines it
// took each way, so a test sees whether anything went out in clear.
class SchemeDowngradePort : public QTcpServer {
public:
    explicit SchemeDowngradePort(QObject *parent = nullptr);

    QString url(const QString &scheme) const;
    const QList<QByteArray> &tlsRequests() const { return _tls; }
    const QList<QByteArray> &plainRequests() const { return _plain; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void _take(qintptr descriptor, bool tls);
    void _answer(QSslSocket *socket, bool tls);

    QList<QByteArray> _tls;
    QList<QByteArray> _plain;
};
