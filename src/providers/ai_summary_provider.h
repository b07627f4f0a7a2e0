#pragma once

#include "services/ai_summary_service.h"

#include <QCoro/QCoroTask>
#include <QString>

// The AI-written reviews of the user's own data, as the review page asks for
// them. Holds no state: each call is one request, and its failures reach the
// caller as the service's do (a time-out is a TimeoutError).
class AiSummaryProvider {
public:
    QCoro::Task<QString> dailySummary();
    QCoro::Task<QString> monthlyAnalysis(int month);  // 1..12
    QCoro::Task<QString> yearlyReport(int year);

private:
    AiSummaryService _service;
};
