#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include "services/session.h"

#include <optional>

// The AI-written reviews of the user's own data. Each is one POST without a
// body; the reply object's "content" is the review text. A model can take
// minutes, so the wait is long and a time-out is its own failure (TimeoutError).
// Holds no state: the store that asks for the reviews keeps one.
class AiSummaryService {
public:
    // The whole exchange is abandoned after this long.
    int timeoutMs = 180000;

    // Each returns the review text, "" when the reply has no "content".
    // Throws TimeoutError, NetworkError, FormatError (a body that is not JSON)
    // and ApiFailure (any status but 200, or a reply that is not an object
    // with a text "content"). A 401 does not sign the user out.
    QCoro::Task<QString> dailySummary();
    QCoro::Task<QString> monthlyAnalysis(int month);  // 1..12
    QCoro::Task<QString> yearlyReport(int year);

private:
    // The signed-in session's token.
    static const std::optional<QString> &token() { return Session::current().token(); }
    QCoro::Task<QString> request(QString path, std::optional<QString> queryKey, QString queryValue);
};
