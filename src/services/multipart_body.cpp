/*
 * Collects file parts and joins them into one upload body, with a random boundary between them.
 * The constructor picks the boundary, and addFile replaces it whenever it turns up in the new
 * content or in a part already held. So contentType and body must both be read after the last
 * addFile: a boundary taken earlier may no longer match the body.
 */
#include "services/multipart_body.h"

#include "utils/header_safe_value.h"

#include <QRandomGenerator>

MultipartBody::MultipartBody() : _boundary(randomBoundary()) {}

QByteArray MultipartBody::randomBoundary()
{
    // 24 bytes become 48 hex digits; with the 21-character prefix the boundary has 69 characters,
    // within the 70 that MIME allows.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QByteArrayLiteral("----QuillMossBoundary") + bytes.toHex();
}

QString MultipartBody::headerParameter(const QString &name)
{
    QString out = headerSafeValue(name);
    out.remove(QLatin1Char('"'));
    out.remove(QLatin1Char('\\'));
    return out;
}

void MultipartBody::ensureBoundaryFree(const QByteArray &content)
{
    // With 192 random bits a clash is practically impossible; a new boundary is
    // still cheaper than a corrupt upload.
    auto clashes = [this, &content] {
        if (content.contains(_boundary))
            return true;
        // One boundary separates all parts, so a fresh one has to be checked against the earlier
        // contents too.
        for (const Part &p : _parts) {
            if (p.content.contains(_boundary))
                return true;
        }
        return false;
    };
    while (clashes())
        _boundary = randomBoundary();
}

void MultipartBody::addFile(const QString &fieldName, const QString &fileName, const QByteArray &contentType,
                            const QByteArray &content)
{
    ensureBoundaryFree(content);
    QByteArray type = headerSafeValue(QString::fromLatin1(contentType)).toLatin1();
    if (type.isEmpty())
        type = QByteArrayLiteral("application/octet-stream");
    const QByteArray header = QByteArrayLiteral("Content-Disposition: form-data; name=\"")
        + headerParameter(fieldName).toLatin1() + QByteArrayLiteral("\"; filename=\"")
        + headerParameter(fileName).toLatin1() + QByteArrayLiteral("\"\r\nContent-Type: ") + type
        + QByteArrayLiteral("\r\n");
    // The header ends with its own line break; the second one, which closes the header section, is
    // added in body().
    _parts.append({header, content});
}

QByteArray MultipartBody::contentType() const
{
    return QByteArrayLiteral("multipart/form-data; boundary=") + _boundary;
}

QByteArray MultipartBody::body() const
{
    QByteArray out;
    qsizetype size = 0;
    for (const Part &p : _parts)
        size += p.header.size() + p.content.size() + _boundary.size() + 10;
    out.reserve(size + _boundary.size() + 8);
    for (const Part &p : _parts) {
        out += "--" + _boundary + "\r\n";
        out += p.header;
        out += "\r\n";
        out += p.content;
        out += "\r\n";
    }
    out += "--" + _boundary + "--\r\n";
    return out;
}
