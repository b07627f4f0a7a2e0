#pragma once

#include "dev_router.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class QTcpSocket;

// What "/app/version" offers and how the installer download is served.
struct UpdateOffer {
    QString latest;  // empty: the app's own version, no download address
    QString min = QStringLiteral("0.0.0");
    bool force = false;
    QString notes;
    qint64 installerSize = 256 * 1024;
    bool sendLength = true;  // false: no Content-Length, the body ends with the connection
    std::optional<qint64> truncateAt;  // close after this many bytes of the body
    qint64 bytesPerSecond = 0;  // 0: as fast as possible
    bool manualPace = false;  // bytes go out only through AppApi::sendDownloadBytes
};

// The version check and the installer download. By default the server offers
// the app's own version, so the app finds nothing to update; the command line
// or a test offers a newer one, whose Windows address is this server's own
// "/downloads/QuillMoss-Setup-<version>.exe".
class AppApi : public QObject {
    Q_OBJECT
public:
    void addRoutes(DevRouter &router);

    static QJsonObject defaultVersionInfo();
    void setOffer(UpdateOffer offer) { _offer = std::move(offer); }
    const UpdateOffer &offer() const { return _offer; }
    QJsonObject versionInfo(const QByteArray &host) const;
    QString installerName() const;
    // The installer's bytes: a fixed pattern of the offered size.
    QByteArray installer() const;

    // With a manual pace: sends up to `bytes` more of the body on every open
    // download (a negative count: all of it). Returns how many are open.
    int sendDownloadBytes(qint64 bytes);
    int openDownloads() const;

private:
    struct Transfer {
        QPointer<QTcpSocket> socket;
        QByteArray body;  // what this reply will send before it closes
        qint64 sent = 0;
    };
    RestReply download(const DevContext &context);
    void pump(Transfer &transfer, qint64 bytes);
    void startTimedPace(int index);

    UpdateOffer _offer;
    QList<Transfer> _transfers;
};
