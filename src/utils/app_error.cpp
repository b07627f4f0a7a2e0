/*
 * Turns a failure, whether an error reply's body, an HTTP status or a caught exception, into the
 * short text a user reads. Exceptions pass through classify(), which sorts them into a few kinds;
 * from() maps a kind to a fixed text or the caller's fallback, and isUnreachable() asks only
 * whether the kind is network or timeout. reason() puts a rejected request's own message first and
 * otherwise defers to from(). The exception_ptr overloads unwrap the pointer through onException()
 * and hand over to their std::exception twins. No state is kept between calls.
 */
#include "utils/app_error.h"

#include "utils/json/exceptions.h"

#include <QJsonObject>

#include <array>

std::optional<QString> AppError::detail(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject object = body.toObject();
    // The order is the precedence, and a blank or non-string value passes the turn on: {"detail":
    // [], "error": " Bad date "} gives "Bad date".
    for (const char *key : {"detail", "error", "message"}) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (!v.isString())
            continue;
        const QString text = v.toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

QString AppError::httpStatus(int status, const std::optional<QString> &detail)
{
    // The server's own words win over the status. Without them 422 gets the input text, 503 the
    // service text, and a status with no branch, such as 409, the default fallback.
    if (detail && !detail->trimmed().isEmpty())
        return detail->trimmed();
    if (status == 400 || status == 422)
        return QStringLiteral("输入内容有误，请检查后重试");
    if (status == 401)
        return QStringLiteral("登录状态已失效，请重新登录");
    if (status == 403)
        return QStringLiteral("没有权限执行该操作");
    if (status == 404)
        return QStringLiteral("请求的资源不存在");
    if (status >= 500)
        return QStringLiteral("服务暂时不可用，请稍后重试");
    return defaultFallback;
}

namespace {

// What a failure was, as far as the user is concerned.
enum class Failure { timeout, network, format, notSignedIn, rejected, diskFull, other };

// The first match decides: exception types are tested before any text, so wording counts only for
// errors that no type test has claimed.
Failure classify(const std::exception &error)
{
    if (dynamic_cast<const TimeoutError *>(&error))
        return Failure::timeout;
    if (dynamic_cast<const NetworkError *>(&error))
        return Failure::network;
    if (dynamic_cast<const FormatError *>(&error))
        return Failure::format;
    if (dynamic_cast<const NotSignedInError *>(&error))
        return Failure::notSignedIn;
    // A rejection's message may quote the server; it must not be mistaken for a transport failure.
    if (dynamic_cast<const ApiFailure *>(&error))
        return Failure::rejected;
    // Only a full disk has its own kind; other database errors go on to the text search below.
    if (const auto *cache = dynamic_cast<const DatabaseError *>(&error);
        cache && cache->kind() == DatabaseError::Kind::full)
        return Failure::diskFull;

    const QString text = QString::fromUtf8(error.what());
    static const std::array<const char *, 7> networkMarks = {"SocketException",
                                                             "ClientException",
                                                             "Connection refused",
                                                             "Connection reset",
                                                             "Failed host lookup",
                                                             "Network is unreachable",
                                                             "Software caused connection abort"};
    // Network marks are tried before the timeout mark, so a text holding both "ClientException"
    // and "TimeoutException" counts as network. The match is case-sensitive.
    for (const char *mark : networkMarks) {
        if (text.contains(QLatin1String(mark)))
            return Failure::network;
    }
    if (text.contains(QLatin1String("TimeoutException")))
        return Failure::timeout;
    if (text.contains(QLatin1String("FormatException")))
        return Failure::format;
    return Failure::other;
}

// Runs `read` on the exception a pointer holds; `otherwise` for none or a non-standard one.
template <typename T, typename Read>
T onException(const std::exception_ptr &error, T otherwise, Read read)
{
    if (!error)
        return otherwise;
    try {
        // An exception_ptr can only be inspected by rethrowing it. `read` runs inside the handler,
        // while the exception is certainly alive, and its result is returned by value.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return read(e);
    } catch (...) {
        return otherwise;
    }
}

}  // namespace

QString AppError::from(const std::exception &error, const QString &fallback)
{
    static const QString timeoutText = QStringLiteral("请求超时，请检查网络后重试");
    static const QString networkText = QStringLiteral("网络连接失败，请检查网络后重试");
    static const QString formatText = QStringLiteral("服务器返回数据异常，请稍后重试");
    static const QString diskFullText = QStringLiteral("磁盘空间不足，保存失败");
    static const QString notSignedInText = QStringLiteral("未登录");

    switch (classify(error)) {
    case Failure::timeout:
        return timeoutText;
    case Failure::network:
        return networkText;
    case Failure::format:
        return formatText;
    case Failure::notSignedIn:
        return notSignedInText;
    case Failure::diskFull:
        return diskFullText;
    case Failure::rejected:
    // Neither kind has a fixed text, so the caller's fallback, which can name the failed action,
    // is used.
    case Failure::other:
        break;
    }
    return fallback;
}

QString AppError::from(const std::exception_ptr &error, const QString &fallback)
{
    return onException(error, fallback, [&](const std::exception &e) { return from(e, fallback); });
}

QString AppError::reason(const std::exception &error, const QString &fallback)
{
    // A blank message falls through to from(), which returns the fallback for a rejection.
    if (const auto *rejected = dynamic_cast<const ApiFailure *>(&error);
        rejected && !rejected->message().trimmed().isEmpty())
        return rejected->message().trimmed();
    return from(error, fallback);
}

QString AppError::reason(const std::exception_ptr &error, const QString &fallback)
{
    return onException(error, fallback, [&](const std::exception &e) { return reason(e, fallback); });
}

bool AppError::isUnreachable(const std::exception &error)
{
    // A rejection does not count, even with status 503, because the server did answer.
    const Failure failure = classify(error);
    return failure == Failure::network || failure == Failure::timeout;
}

bool AppError::isUnreachable(const std::exception_ptr &error)
{
    // A null pointer or a non-standard exception gives false.
    return onException(error, false, [](const std::exception &e) { return isUnreachable(e); });
}
