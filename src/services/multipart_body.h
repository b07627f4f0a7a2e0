#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A multipart/form-data body (RFC 7578) built in memory, for requests that go
// through HttpClient as raw bytes. The boundary is random and never occurs in
// the parts' content.
class MultipartBody {
public:
    MultipartBody();

    // A file part. The field and file names are reduced to printable ASCII with
    // quotes and backslashes dropped, so they cannot break the part's header.
    void addFile(const QString &fieldName, const QString &fileName, const QByteArray &contentType,
                 const QByteArray &content);

    QByteArray boundary() const { return _boundary; }
    // "multipart/form-data; boundary=..." for the request's Content-Type.
    QByteArray contentType() const;
    // The whole body, closing delimiter included.
    QByteArray body() const;

    // A name as it may stand inside a quoted header parameter.
    static QString headerParameter(const QString &name);

private:
    struct Part {
        QByteArray header;
        QByteArray content;
    };
    static QByteArray randomBoundary();
    void ensureBoundaryFree(const QByteArray &content);

    QByteArray _boundary;
    QList<Part> _parts;
};
