#pragma once

#include "widgets/theme/icons.h"

#include <QList>
#include <QString>

// A module tour the module page offers.
struct OnboardingModule {
    QString id;
    QString title;
    QString subtitle;
    icons::Icon icon;
};

// In the order the module page shows them.
inline const QList<OnboardingModule> &onboardingModules()
{
    static const QList<OnboardingModule> modules = {
        {QStringLiteral("person"), QStringLiteral("人脉"), QStringLiteral("导入联系人 · 看档案 · 人脉图谱"),
         icons::Icon::People},
        {QStringLiteral("transaction"), QStringLiteral("记账"), QStringLiteral("记一笔 · 收支统计 · 账户明细"),
         icons::Icon::Wallet},
        {QStringLiteral("task"), QStringLiteral("日程"), QStringLiteral("新建任务 · AI 总结 · 番茄钟"),
         icons::Icon::Today},
    };
    return modules;
}
