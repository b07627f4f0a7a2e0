/*
 * Notes in one pass which kinds of character occur, then adds points for length and mix.
 */
#include "utils/password_strength.h"

#include <algorithm>

int passwordStrengthScore(const QString &password)
{
    if (password.isEmpty())
        return 0;
    bool letter = false;
    bool digit = false;
    bool other = false;
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
            letter = true;
        else if (u >= u'0' && u <= u'9')
            digit = true;
        else
            other = true;
    }
    int score = 0;
    if (password.size() >= 6)
        ++score;
    if (password.size() >= 10)
        ++score;
    if (letter && digit)
        ++score;
    if (other)
        ++score;
    // Four points can be earned: "abcdefgh1!" has 10 units, a letter with a digit, and a sign, so
    // its 4 is cut to 3.
    return std::min(score, 3);
}
