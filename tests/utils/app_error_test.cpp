/*
 * Pins how failures become the Chinese texts shown to a user. detail() pulls a server's own words
 * out of a JSON body, and httpStatus() prefers such words over a text chosen by status code.
 * from() and reason() both classify an exception and otherwise return the caller's fallback, but
 * only reason() passes on the text of an ApiFailure. isUnreachable() separates failures without an
 * answer from those where something did reply.
 */
#include "utils/app_error.h"
#include "utils/json/exceptions.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

TEST(AppErrorDetail, FirstNonBlankTextInKeyOrder)
{
    // A non-string detail and a blank error are passed over, so message is used, with its
    // surrounding spaces trimmed. When detail and message both hold text, detail wins.
    const QJsonObject body{{"detail", 5}, {"error", "  "}, {"message", " 用户名已存在 "}};
    EXPECT_EQ(AppError::detail(body), QStringLiteral("用户名已存在"));
    EXPECT_EQ(AppError::detail(QJsonObject{{"detail", "a"}, {"message", "b"}}), QStringLiteral("a"));
    EXPECT_FALSE(AppError::detail(QJsonArray{"detail"}));
    EXPECT_FALSE(AppError::detail(QJsonObject{{"other", "x"}}));
}

TEST(AppErrorHttpStatus, TextsByStatus)
{
    // A blank detail counts as none, and a usable one replaces the status text after trimming.
    // Codes without a text of their own, such as 418 and 302, share the general failure message.
    const struct {
        int status;
        std::optional<QString> detail;
        const char *expected;
    } cases[] = {
        {400, std::nullopt, "输入内容有误，请检查后重试"},
        {422, std::nullopt, "输入内容有误，请检查后重试"},
        {400, QStringLiteral("   "), "输入内容有误，请检查后重试"},
        {401, std::nullopt, "登录状态已失效，请重新登录"},
        {403, std::nullopt, "没有权限执行该操作"},
        {404, std::nullopt, "请求的资源不存在"},
        {500, std::nullopt, "服务暂时不可用，请稍后重试"},
        {503, std::nullopt, "服务暂时不可用，请稍后重试"},
        {418, std::nullopt, "操作失败，请稍后重试"},
        {302, std::nullopt, "操作失败，请稍后重试"},
        {404, QStringLiteral("  没有这个人 "), "没有这个人"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppError::httpStatus(c.status, c.detail), QString::fromUtf8(c.expected)) << c.status;
}

TEST(AppErrorFrom, ClassifiesFailures)
{
    const QString fallback = QStringLiteral("更新失败，请稍后重试");
    EXPECT_EQ(AppError::from(TimeoutError("x"), fallback), QStringLiteral("请求超时，请检查网络后重试"));
    EXPECT_EQ(AppError::from(NetworkError("x"), fallback), QStringLiteral("网络连接失败，请检查网络后重试"));
    EXPECT_EQ(AppError::from(FormatError("x"), fallback), QStringLiteral("服务器返回数据异常，请稍后重试"));
    // The type decides before the text does: "Connection refused" inside an ApiFailure is not
    // taken for a network failure, because the server did answer. Only the plain runtime_error
    // cases below are recognised by their wording.
    EXPECT_EQ(AppError::from(ApiFailure(500, "Connection refused by upstream"), fallback), fallback);
    EXPECT_EQ(AppError::from(std::runtime_error("Failed host lookup: api"), fallback),
              QStringLiteral("网络连接失败，请检查网络后重试"));
    EXPECT_EQ(AppError::from(std::runtime_error("TimeoutException after 5s"), fallback),
              QStringLiteral("请求超时，请检查网络后重试"));
    EXPECT_EQ(AppError::from(std::runtime_error("FormatException: bad"), fallback),
              QStringLiteral("服务器返回数据异常，请稍后重试"));
    EXPECT_EQ(AppError::from(std::runtime_error("something else")), QStringLiteral("操作失败，请稍后重试"));
    EXPECT_EQ(AppError::from(DatabaseError("x", DatabaseError::Kind::full), fallback),
              QStringLiteral("磁盘空间不足，保存失败"));
    // The disk-full text depends on Kind::full alone; the same words in the message of another
    // kind still give the fallback.
    for (const DatabaseError::Kind kind :
         {DatabaseError::Kind::other, DatabaseError::Kind::locked, DatabaseError::Kind::broken})
        EXPECT_EQ(AppError::from(DatabaseError("database or disk is full", kind), fallback), fallback);
    EXPECT_EQ(AppError::from(std::make_exception_ptr(TimeoutError("x"))), QStringLiteral("请求超时，请检查网络后重试"));
}

TEST(AppErrorReason, ARejectionSaysTheServersReasonAndOnlyNoAnswerIsUnreachable)
{
    const QString fallback = QStringLiteral("创建失败，请稍后重试");
    // A rejection shows its own text unless that is blank, as with the 409, which gets the
    // fallback. Timeouts and connection failures count as unreachable, including one known only by
    // its wording, whereas a malformed reply does not, since something was received. A null
    // exception_ptr must also yield the fallback; passing it to std::rethrow_exception would be
    // undefined behaviour.
    const struct {
        const char *name;
        std::exception_ptr error;
        const char *reason;
        bool unreachable;
    } cases[] = {
        {"422 with a detail", std::make_exception_ptr(ApiFailure(422, QStringLiteral("金额超出可合计的范围"))),
         "金额超出可合计的范围", false},
        {"500 by its status text", std::make_exception_ptr(ApiFailure(500, AppError::httpStatus(500))),
         "服务暂时不可用，请稍后重试", false},
        {"a rejection without text", std::make_exception_ptr(ApiFailure(409, QStringLiteral(" "))),
         "创建失败，请稍后重试", false},
        {"no connection", std::make_exception_ptr(NetworkError("refused")), "网络连接失败，请检查网络后重试", true},
        {"no reply in time", std::make_exception_ptr(TimeoutError("x")), "请求超时，请检查网络后重试", true},
        {"a failure known by its text", std::make_exception_ptr(std::runtime_error("Connection reset by peer")),
         "网络连接失败，请检查网络后重试", true},
        {"a bad reply", std::make_exception_ptr(FormatError("x")), "服务器返回数据异常，请稍后重试", false},
        {"the cache", std::make_exception_ptr(DatabaseError("locked", DatabaseError::Kind::locked)),
         "创建失败，请稍后重试", false},
        {"nothing", std::exception_ptr(), "创建失败，请稍后重试", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppError::reason(c.error, fallback), QString::fromUtf8(c.reason));
        EXPECT_EQ(AppError::isUnreachable(c.error), c.unreachable);
    }
    // from() keeps the caller's words for a rejection.
    EXPECT_EQ(AppError::from(ApiFailure(422, QStringLiteral("金额超出可合计的范围")), fallback), fallback);
}
