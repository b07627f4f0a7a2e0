#pragma once

#include <QString>

// A new password's strength, 0 to 3: empty is 0; otherwise one point each for
// at least 6 and at least 10 UTF-16 units, for an ASCII letter together with an
// ASCII digit, and for any character that is neither; capped at 3.
int passwordStrengthScore(const QString &password);
