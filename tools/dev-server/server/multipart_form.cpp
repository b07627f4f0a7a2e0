/*
 * Pulls one named part out of a form upload already held in memory. The boundary is read from the
 * content type, then the body is walked from delimiter to delimiter, and each part's headers are
 * read until the wanted name turns up. The walk ends with no result at the first piece that is out
 * of shape.
 */
#include "multipart_form.h"

#include <QList>

namespace {

// Only the comparisons are lowercased; the value is cut from the original bytes because boundaries
// are case-sensitive. Surrounding quotes are dropped, so boundary="abc" yields abc. An empty
// result stands for both a wrong type and a missing boundary.
QByteArray boundaryOf(const QByteArray &contentType)
{
    const QList<QByteArray> pieces = contentType.split(';');
    if (pieces.isEmpty() || pieces.first().trimmed().toLower() != "multipart/form-data")
        return {};
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces[i].trimmed();
        if (piece.toLower().startsWith("boundary=")) {
            QByteArray value = piece.mid(9);
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

// The value of `name="..."` in a Content-Disposition line.
QByteArray parameter(const QByteArray &line, const QByteArray &name)
{
    const QByteArray key = name + "=\"";
    qsizetype at = 0;
    while ((at = line.indexOf(key, at)) >= 0) {
        // A whole parameter name: "name" must not match inside "filename".
        if (at == 0 || line.at(at - 1) == ' ' || line.at(at - 1) == ';') {
            const qsizetype start = at + key.size();
            const qsizetype end = line.indexOf('"', start);
            return end < 0 ? QByteArray() : line.mid(start, end - start);
        }
        at += key.size();
    }
    return {};
}

}  // namespace

std::optional<MultipartFile> multipartField(const QByteArray &contentTypeHeader, const QByteArray &body,
                                            const QString &field)
{
    const QByteArray boundary = boundaryOf(contentTypeHeader);
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        qsizetype partStart = at + delimiter.size();
        if (body.mid(partStart, 2) == "--")
            return std::nullopt;  // closing delimiter
        if (body.mid(partStart, 2) != "\r\n")
            return std::nullopt;
        partStart += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", partStart);
        if (headersEnd < 0)
            return std::nullopt;
        // The line break before a delimiter belongs to the delimiter, not to the content. For an
        // empty part it sits right at headersEnd + 4, which makes the content zero bytes long.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            return std::nullopt;
        MultipartFile file;
        bool named = false;
        // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes.
        for (const QByteArray &line : body.mid(partStart, headersEnd - partStart).split('\n')) {
            const QByteArray l = line.trimmed();
            const QByteArray lower = l.toLower();
            if (lower.startsWith("content-disposition:")) {
                named = parameter(l, "name") == field.toUtf8();
                file.fileName = QString::fromUtf8(parameter(l, "filename"));
            } else if (lower.startsWith("content-type:")) {
                file.contentType = l.mid(13).trimmed();
            }
        }
        if (named) {
            file.content = body.mid(headersEnd + 4, next - headersEnd - 4);
            return file;
        }
        // Steps over the line break so that the loop starts on the delimiter's dashes again.
        at = next + 2;
    }
    return std::nullopt;
}
