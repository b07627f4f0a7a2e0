#include "models/person_relation.h"

#include "utils/json_value.h"

QString PersonRelation::id() const
{
    return jStr((*this)["id"]);
}
