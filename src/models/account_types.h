#pragma once

#include "models/account.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// The account-type vocabulary: "account_type" is free text, with five
// built-in values that carry a Chinese label.

// "现金" for an empty type, the built-in label, else the type itself.
QString accountTypeLabel(const QString &type);

// The five built-in values in order, then every distinct non-empty
// "account_type" of the given accounts in the order first met (entries that
// are not objects are skipped).
QStringList accountTypeOptions(const QJsonArray &accounts);
QStringList accountTypeOptions(const QList<Account> &accounts);

inline const QString kIouAccountType = QStringLiteral("iou");
