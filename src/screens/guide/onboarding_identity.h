#pragma once

#include "widgets/theme/icons.h"

#include <QList>
#include <QString>

// An identity the start page offers; choosing one stores its id and starts its scenario.
struct OnboardingIdentity {
    QString id;
    QString title;
    QString subtitle;
    icons::Icon icon;
};

// In the order the start page shows them.
inline const QList<OnboardingIdentity> &onboardingIdentities()
{
    static const QList<OnboardingIdentity> identities = {
        {QStringLiteral("business"), QStringLiteral("客户 / 接单"),
         QStringLiteral("销售 · 老板 · 律师 · 顾问 · 自由职业"), icons::Icon::Handshake},
        {QStringLiteral("office"), QStringLiteral("工作 / 事务"), QStringLiteral("任务 · 协作 · 报销记账"),
         icons::Icon::Badge},
        {QStringLiteral("family"), QStringLiteral("亲友 / 人情"), QStringLiteral("随礼份子 · 纪念日 · 共同开销"),
         icons::Icon::FavoriteBorder},
    };
    return identities;
}
