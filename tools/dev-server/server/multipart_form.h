#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One file part of a multipart/form-data body.
struct MultipartFile {
    QString fileName;
    QByteArray contentType;
    QByteArray content;
};

// The first part named `field` of a multipart/form-data body, read with the
// boundary of the request's Content-Type; none when the type is not multipart,
// the body is malformed or no part has that name.
std::optional<MultipartFile> multipartField(const QByteArray &contentTypeHeader, const QByteArray &body,
                                            const QString &field);
