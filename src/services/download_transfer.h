#pragma once

#include "models/download_progress.h"
#include "services/network_pool.h"

#include <QFile>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

// One installer download streamed to its file, one progress value per chunk of
// the body. It ends with exactly one completed or one failed value and then
// deletes itself. A body over its stated length or the update's declared size
// fails, and so does one that states neither and runs over the job's ceiling.
class DownloadTransfer : public QObject {
    Q_OBJECT
public:
    // Far above any installer of this app, and far below a disk an endless body would fill.
    static constexpr qint64 unstatedCeilingBytes = qint64(2) << 30;

    struct Job {
        QString id;
        QUrl url;
        QString path;
        QString version;
        std::optional<qint64> expectedSize;
        // The most a body may hold when neither its reply nor the update says.
        qint64 unstatedCeiling = unstatedCeilingBytes;
    };
    using Publish = std::function<void(const DownloadProgress &)>;
    // Runs once the body is complete on disk, before completed is published;
    // throwing fails the download.
    using Finish = std::function<void(const QString &version, const QString &path)>;

    DownloadTransfer(Job job, Publish publish, Finish finish, QObject *parent = nullptr);
    ~DownloadTransfer() override;

    // On a network manager of its own (NetworkPool), never lent again after
    // it: a host whose headers never end holds back no later download and not
    // the close.
    void start();
    // Ends a running transfer as failed.
    void cancel(const QString &why);

    const Job &job() const { return _job; }
    bool isRunning() const { return !_done; }

    // What Qt's network thread holds of the body before this thread takes it: it
    // reads no further ahead, so a server that streams faster than the file is
    // written waits in its own buffers, not in this process.
    static constexpr qint64 readBufferBytes = qint64(1) << 20;
    static constexpr int maxRedirects = 5;

    // Percent of `received` of `total`: 0 without a total of at least 1, else
    // rounded half away from zero and held to 0..100.
    static int percentOf(qint64 received, std::optional<qint64> total);

private:
    void get(const QUrl &url);
    // True when the reply is a redirect: followed, or refused and failed.
    bool followRedirect(int status);
    bool acceptStatus();
    void onReadyRead();
    void onFinished();
    void fail(const QString &error);
    void end();

    Job _job;
    Publish _publish;
    Finish _finish;
    std::unique_ptr<NetworkPool::Lease> _lease;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> _reply;
    int _redirects = 0;
    QFile _file;
    std::optional<qint64> _total;
    std::optional<qint64> _contentLength;
    qint64 _maxBytes = 0;
    qint64 _received = 0;
    bool _accepted = false;
    bool _done = false;
};
