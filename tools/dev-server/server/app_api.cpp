/*
 * Serves the version check and a generated installer whose size, speed and completeness follow the
 * current UpdateOffer. versionInfo announces an address ending in installerName, and download
 * accepts just that name. The reply then writes its own HTTP header to the socket and records a
 * Transfer, which pump advances until the body is sent and the connection closed. What drives pump
 * depends on the offer: one immediate call, a timer, or sendDownloadBytes.
 */
#include "app_api.h"

#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

QJsonObject AppApi::defaultVersionInfo()
{
    return QJsonObject{
        {QStringLiteral("latest"), QStringLiteral(QUILLMOSS_VERSION)},
        {QStringLiteral("min"), QStringLiteral("0.0.0")},
        {QStringLiteral("force"), false},
        {QStringLiteral("notes"), QString()},
        {QStringLiteral("url"), QJsonObject()},
    };
}

QString AppApi::installerName() const
{
    return QStringLiteral("QuillMoss-Setup-%1.exe").arg(_offer.latest);
}

QJsonObject AppApi::versionInfo(const QByteArray &host) const
{
    // An empty latest means no offer is set: the reply then names the built-in version with an
    // empty "url", and download answers 404.
    if (_offer.latest.isEmpty())
        return defaultVersionInfo();
    // The host is the request's own Host header, so the download address uses the name and port by
    // which the client already reached this server.
    const QString url = QStringLiteral("http://%1/downloads/%2").arg(QString::fromLatin1(host), installerName());
    return QJsonObject{
        {QStringLiteral("latest"), _offer.latest},
        {QStringLiteral("min"), _offer.min},
        {QStringLiteral("force"), _offer.force},
        {QStringLiteral("notes"), _offer.notes},
        {QStringLiteral("url"), QJsonObject{{QStringLiteral("windows"), url}}},
        {QStringLiteral("size"), QJsonObject{{QStringLiteral("windows"), _offer.installerSize}}},
    };
}

QByteArray AppApi::installer() const
{
    QByteArray bytes(_offer.installerSize, Qt::Uninitialized);
    // The pattern repeats every 251 bytes: byte 250 is 250, byte 251 is 0 again and byte 256 is 5.
    // A block lost or moved by a power of two therefore shows up in a comparison.
    for (qint64 i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

void AppApi::addRoutes(DevRouter &router)
{
    router.add(
        "GET", "/app/version",
        [this](const DevContext &c) { return devapi::json(200, versionInfo(c.request.header("Host"))); },
        DevRouter::Access::Public);
    router.add(
        "GET", "/downloads/{name}", [this](const DevContext &c) { return download(c); }, DevRouter::Access::Public);
}

RestReply AppApi::download(const DevContext &context)
{
    if (_offer.latest.isEmpty() || context.param(QStringLiteral("name")) != installerName())
        return devapi::error(404, QStringLiteral("no such installer"));
    RestReply reply;
    // The lambda reads _offer when it is called, not when download returns, so an offer set in
    // between decides what is sent.
    reply.raw = [this](QTcpSocket *socket) {
        const QByteArray whole = installer();
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
        if (_offer.sendLength)
            head += "Content-Length: " + QByteArray::number(whole.size()) + "\r\n";
        socket->write(head + "\r\n");
        // Content-Length above counts the whole installer, so a truncated download ends early for
        // the client: with truncateAt 1000 and the default size it announces 262144 bytes and gets
        // 1000. A truncateAt of 0 is still a value and gives an empty body.
        Transfer transfer{socket, _offer.truncateAt ? whole.left(*_offer.truncateAt) : whole, 0};
        _transfers.append(transfer);
        // Entries are never removed from _transfers, so the index stays valid for as long as the
        // transfer runs.
        const int index = static_cast<int>(_transfers.size()) - 1;
        if (_offer.manualPace)
            return;
        if (_offer.bytesPerSecond > 0)
            startTimedPace(index);
        else
            pump(_transfers[index], -1);
    };
    return reply;
}

void AppApi::pump(Transfer &transfer, qint64 bytes)
{
    // The QPointer is null once the transfer has finished or the socket has been destroyed; such a
    // transfer is skipped.
    if (!transfer.socket)
        return;
    const qint64 left = transfer.body.size() - transfer.sent;
    // A negative count means everything left. Otherwise the count is capped: with 30 bytes left, a
    // request for 100 sends 30.
    const qint64 n = bytes < 0 ? left : std::min(bytes, left);
    if (n > 0) {
        transfer.socket->write(transfer.body.mid(transfer.sent, n));
        transfer.sent += n;
    }
    if (transfer.sent >= transfer.body.size()) {
        // Closing after the queued bytes have gone ends a body without a length,
        // and cuts a truncated one short.
        transfer.socket->disconnectFromHost();
        // Clearing the pointer marks the transfer as finished, which openDownloads and the timer
        // rely on.
        transfer.socket = nullptr;
    }
}

void AppApi::startTimedPace(int index)
{
    constexpr int tickMs = 100;
    // At 50000 bytes per second each tick sends 5000. The minimum of 1 keeps a rate below 10 from
    // rounding down to 0 and never finishing.
    const qint64 perTick = std::max<qint64>(1, _offer.bytesPerSecond * tickMs / 1000);
    auto *timer = new QTimer(this);
    QPointer<QTcpSocket> socket = _transfers[index].socket;
    connect(timer, &QTimer::timeout, this, [this, timer, socket, perTick] {
        // The transfer is found by its socket on every tick. While it is still open the handler
        // returns and the timer goes on; once it is finished or its socket is gone, the loop falls
        // through and the timer deletes itself.
        for (Transfer &t : _transfers) {
            if (t.socket == socket && t.socket) {
                pump(t, perTick);
                if (t.socket)
                    return;
            }
        }
        timer->deleteLater();
    });
    timer->start(tickMs);
}

int AppApi::sendDownloadBytes(qint64 bytes)
{
    for (Transfer &t : _transfers)
        pump(t, bytes);
    return openDownloads();
}

int AppApi::openDownloads() const
{
    return static_cast<int>(
        std::count_if(_transfers.cbegin(), _transfers.cend(), [](const Transfer &t) { return !t.socket.isNull(); }));
}
