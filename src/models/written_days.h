#pragma once

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>

// The calendar days that date texts name as written, without conversion to
// local time ("2024-03-05T23:30:00Z" is 5 March). Records share their date
// texts, so each text is parsed once.
class WrittenDays {
public:
    // None when the text is no ISO 8601 date.
    std::optional<QDate> dayOf(const QString &text);

private:
    QHash<QString, std::optional<QDate>> _days;
};
