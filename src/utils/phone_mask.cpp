/*
 * Hides characters 4 to 7 by position, whatever characters they are.
 */
#include "utils/phone_mask.h"

QString maskPhone(const QString &phone)
{
    if (phone.size() != 11)
        return phone;
    return phone.left(3) + QStringLiteral("****") + phone.mid(7);
}
