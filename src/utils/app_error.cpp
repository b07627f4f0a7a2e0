#include "utils/app_error.h"

#include "utils/json/exceptions.h"

#include <QJsonObject>

#include <array>

std::optional<QString> AppError::detail(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject object = body.toObject();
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

QString AppError::from(const std::exception &error, const QString &fallback)
{
    static const QString timeoutText = QStringLiteral("请求超时，请检查网络后重试");
    static const QString networkText = QStringLiteral("网络连接失败，请检查网络后重试");
    static const QString formatText = QStringLiteral("服务器返回数据异常，请稍后重试");
    static const QString diskFullText = QStringLiteral("磁盘空间不足，保存失败");
    static const QString notSignedInText = QStringLiteral("未登录");

    if (dynamic_cast<const TimeoutError *>(&error))
        return timeoutText;
    if (dynamic_cast<const NetworkError *>(&error))
        return networkText;
    if (dynamic_cast<const FormatError *>(&error))
        return formatText;
    if (dynamic_cast<const NotSignedInError *>(&error))
        return notSignedInText;
    // A rejection's message may quote the server; it must not be mistaken for a transport failure.
    if (dynamic_cast<const ApiFailure *>(&error))
        return fallback;
    if (const auto *cache = dynamic_cast<const DatabaseError *>(&error);
        cache && cache->kind() == DatabaseError::Kind::full)
        return diskFullText;

    const QString text = QString::fromUtf8(error.what());
    static const std::array<const char *, 7> networkMarks = {"SocketException",
                                                             "ClientException",
                                                             "Connection refused",
                                                             "Connection reset",
                                                             "Failed host lookup",
                                                             "Network is unreachable",
                                                             "Software caused connection abort"};
    for (const char *mark : networkMarks) {
        if (text.contains(QLatin1String(mark)))
            return networkText;
    }
    if (text.contains(QLatin1String("TimeoutException")))
        return timeoutText;
    if (text.contains(QLatin1String("FormatException")))
        return formatText;
    return fallback;
}

QString AppError::from(const std::exception_ptr &error, const QString &fallback)
{
    if (!error)
        return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return from(e, fallback);
    } catch (...) {
        return fallback;
    }
}
