#pragma once

#include <QString>

// A phone number for display: of exactly 11 characters the middle four are
// hidden ("138****5678"); any other text is shown as it is.
QString maskPhone(const QString &phone);
