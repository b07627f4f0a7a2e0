#include "services/download_transfer.h"

#include "services/http_client.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

void deleteLaterReply(QNetworkReply *reply)
{
    if (reply)
        reply->deleteLater();
}

// The most the body may hold: the smaller of the stated length and the
// update's declared size, where either is known, else the ceiling. A coded
// body's length is that of the coded bytes, and Qt hands on the decoded ones.
qint64 bodyLimit(const QNetworkReply &reply, std::optional<qint64> contentLength, std::optional<qint64> expectedSize,
                 qint64 ceiling)
{
    const QByteArray coding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    if (!coding.isEmpty() && coding != "identity")
        contentLength.reset();
    if (contentLength && expectedSize)
        return std::min(*contentLength, *expectedSize);
    return contentLength ? *contentLength : expectedSize.value_or(ceiling);
}

}  // namespace

DownloadTransfer::DownloadTransfer(Job job, Publish publish, Finish finish, QObject *parent)
    : QObject(parent),
      _job(std::move(job)),
      _publish(std::move(publish)),
      _finish(std::move(finish)),
      _reply(nullptr, &deleteLaterReply),
      _file(_job.path)
{}

DownloadTransfer::~DownloadTransfer()
{
    if (_reply) {
        _reply->disconnect(this);
        if (_reply->isRunning())
            _reply->abort();
    }
}

int DownloadTransfer::percentOf(qint64 received, std::optional<qint64> total)
{
    if (!total || *total < 1)
        return 0;
    const long percent = std::lround(static_cast<double>(received) * 100.0 / static_cast<double>(*total));
    return static_cast<int>(std::clamp<long>(percent, 0, 100));
}

void DownloadTransfer::start()
{
    if (QFile::exists(_job.path) && !QFile::remove(_job.path)) {
        fail(QStringLiteral("cannot delete %1").arg(_job.path));
        return;
    }
    _lease = std::make_unique<NetworkPool::Lease>();
    get(_job.url);
}

// No headers of our own: no token, no range. So, unlike the server's requests,
// it may follow a redirect to another host (a mirror), but never from https to
// http and at most five times; the installer's signature is checked before it
// runs. Each hop is a reply of its own: a reply that Qt redirects keeps the
// headers of every hop, a redirect's Content-Length among them.
void DownloadTransfer::get(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    _reply.reset(_lease->manager().get(request));
    _reply->setReadBufferSize(readBufferBytes);
    // The status and the file are settled with the headers, before any body arrives.
    connect(_reply.get(), &QNetworkReply::metaDataChanged, this, [this] {
        const int status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!_done && status != 0 && !followRedirect(status))
            acceptStatus();
    });
    connect(_reply.get(), &QNetworkReply::readyRead, this, &DownloadTransfer::onReadyRead);
    connect(_reply.get(), &QNetworkReply::finished, this, &DownloadTransfer::onFinished);
}

bool DownloadTransfer::followRedirect(int status)
{
    const QUrl from = _reply->url();
    const std::optional<QUrl> target = HttpClient::redirectTarget(status, from, _reply->rawHeader("Location"));
    if (!target)
        return false;
    const QUrl &next = *target;
    const QString scheme = next.scheme().toLower();
    const bool allowed = scheme == QLatin1String("https")
        || (scheme == QLatin1String("http") && from.scheme().toLower() != QLatin1String("https"));
    if (!next.isValid() || next.host().isEmpty() || !allowed) {
        fail(QStringLiteral("refused a redirect to %1")
                 .arg(next.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    } else if (_redirects == maxRedirects) {
        fail(QStringLiteral("more than %1 redirects").arg(maxRedirects));
    } else {
        ++_redirects;
        _reply->disconnect(this);
        _reply->abort();
        get(next);
    }
    return true;
}

void DownloadTransfer::cancel(const QString &why)
{
    if (!_done)
        fail(why);
}

bool DownloadTransfer::acceptStatus()
{
    if (_accepted)
        return true;
    const QVariant statusValue = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid()) {
        fail(_reply->errorString());
        return false;
    }
    const int status = statusValue.toInt();
    if (status != 200 && status != 206) {
        fail(QStringLiteral("HTTP %1").arg(status));
        return false;
    }
    const QVariant length = _reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        _contentLength = length.toLongLong();
    _total = _contentLength ? _contentLength : _job.expectedSize;
    _maxBytes = bodyLimit(*_reply, _contentLength, _job.expectedSize, _job.unstatedCeiling);
    if (!_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(QStringLiteral("cannot write %1: %2").arg(_job.path, _file.errorString()));
        return false;
    }
    _received = 0;
    _accepted = true;
    return true;
}

void DownloadTransfer::onReadyRead()
{
    if (_done || !acceptStatus())
        return;
    const QByteArray chunk = _reply->readAll();
    if (chunk.isEmpty())
        return;
    // More than was stated or offered is not the installer asked for, and would
    // fill the disk for as long as the server sends.
    if (_received + chunk.size() > _maxBytes) {
        fail(QStringLiteral("the body ran over %1 bytes").arg(_maxBytes));
        return;
    }
    if (_file.write(chunk) != chunk.size()) {
        fail(QStringLiteral("cannot write %1: %2").arg(_job.path, _file.errorString()));
        return;
    }
    _received += chunk.size();
    _publish(DownloadProgress{_job.id, DownloadStatus::downloading, percentOf(_received, _total), _received, _total});
}

void DownloadTransfer::onFinished()
{
    if (_done)
        return;
    if (!acceptStatus())
        return;
    if (_reply->bytesAvailable() > 0)
        onReadyRead();
    if (_done)
        return;
    // A transfer that broke off is a failure, even when Qt got part of the body.
    if (_reply->error() != QNetworkReply::NoError) {
        fail(_reply->errorString());
        return;
    }
    // Qt may take an early close for the body's end and report no error at all
    // (always so without a length): the stated length is what tells then.
    if (_contentLength && _received < *_contentLength) {
        fail(QStringLiteral("the body ended after %1 of %2 bytes").arg(_received).arg(*_contentLength));
        return;
    }
    if (!_file.flush()) {
        fail(QStringLiteral("cannot write %1: %2").arg(_job.path, _file.errorString()));
        return;
    }
    _file.close();
    try {
        _finish(_job.version, _job.path);
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
        return;
    }
    _done = true;
    _publish(DownloadProgress{_job.id, DownloadStatus::completed, 100, _received, _received});
    end();
}

void DownloadTransfer::fail(const QString &error)
{
    _done = true;
    qWarning().noquote() << "DownloadService download error:" << error;
    if (_file.isOpen())
        _file.close();
    if (_reply) {
        _reply->disconnect(this);
        if (_reply->isRunning())
            _reply->abort();
    }
    _publish(DownloadProgress{_job.id, DownloadStatus::failed, 0, 0, _job.expectedSize});
    end();
}

void DownloadTransfer::end()
{
    _reply.reset();
    deleteLater();
}
