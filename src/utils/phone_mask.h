#pragma once

#include <QString>

// An 11-character phone with its middle four hidden ("138****5678"); any other
// text unchanged.
QString maskPhone(const QString &phone);
