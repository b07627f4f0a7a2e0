#pragma once

#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

// Turns failures into the short Chinese texts the user sees.
class AppError {
public:
    AppError() = delete;

    static inline const QString defaultFallback = QStringLiteral("操作失败，请稍后重试");

    // First non-blank text under "detail", "error" or "message" of a JSON object, trimmed.
    static std::optional<QString> detail(const QJsonValue &body);
    static QString httpStatus(int status, const std::optional<QString> &detail = std::nullopt);
    static QString from(const std::exception &error, const QString &fallback = defaultFallback);
    static QString from(const std::exception_ptr &error, const QString &fallback = defaultFallback);
    // As from(), but a request the server rejected says the server's reason
    // (its detail, else its status's text): trying again will not help.
    static QString reason(const std::exception &error, const QString &fallback = defaultFallback);
    static QString reason(const std::exception_ptr &error, const QString &fallback = defaultFallback);
    // The request never had an answer: no connection, or no reply in time.
    // Only such a failure means the server cannot be reached.
    static bool isUnreachable(const std::exception &error);
    static bool isUnreachable(const std::exception_ptr &error);
};
