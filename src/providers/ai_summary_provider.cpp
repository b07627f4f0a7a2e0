/*
 * Passes each request for a review straight to the service and catches nothing, so the caller sees
 * its exceptions.
 */
#include "providers/ai_summary_provider.h"

QCoro::Task<QString> AiSummaryProvider::dailySummary()
{
    co_return co_await _service.dailySummary();
}

QCoro::Task<QString> AiSummaryProvider::monthlyAnalysis(int month)
{
    co_return co_await _service.monthlyAnalysis(month);
}

QCoro::Task<QString> AiSummaryProvider::yearlyReport(int year)
{
    co_return co_await _service.yearlyReport(year);
}
