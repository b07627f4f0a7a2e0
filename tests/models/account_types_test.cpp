/*
 * Checks the labels of account types and the list of types offered for choice, which starts with
 * the built-in ones. A type outside that list is kept as the user's own and serves as its own
 * label.
 */
#include "models/account_types.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonObject>

TEST(AccountTypes, Labels)
{
    EXPECT_EQ(accountTypeLabel(""), QStringLiteral("现金"));
    EXPECT_EQ(accountTypeLabel("cash"), QStringLiteral("现金"));
    EXPECT_EQ(accountTypeLabel("bank"), QStringLiteral("银行卡"));
    EXPECT_EQ(accountTypeLabel("wallet"), QStringLiteral("电子钱包"));
    EXPECT_EQ(accountTypeLabel("credit"), QStringLiteral("信用卡"));
    EXPECT_EQ(accountTypeLabel("iou"), QStringLiteral("往来"));
    EXPECT_EQ(accountTypeLabel(QStringLiteral("投资")), QStringLiteral("投资"));
}

TEST(AccountTypes, OptionsAppendTheAccountsOwnTypesOnce)
{
    // Bank is already listed and the first 投资 is appended; its repeat, the empty type, the bare
    // number and the object without a type add nothing, which leaves six options.
    const QJsonArray accounts{QJsonObject{{"account_type", "bank"}}, QJsonObject{{"account_type", "投资"}},
                              QJsonObject{{"account_type", ""}},     QJsonValue(3),
                              QJsonObject{{"account_type", "投资"}}, QJsonObject{{"name", "no type"}}};
    EXPECT_EQ(accountTypeOptions(accounts),
              (QStringList{"cash", "bank", "wallet", "credit", "iou", QStringLiteral("投资")}));
    EXPECT_EQ(accountTypeOptions(QList<Account>{Account(QJsonObject{{"account_type", "股票"}})}),
              (QStringList{"cash", "bank", "wallet", "credit", "iou", QStringLiteral("股票")}));
}
