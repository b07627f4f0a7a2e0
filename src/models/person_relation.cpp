#include "models/person_relation.h"

#include "utils/json/json_value.h"

QString PersonRelation::id() const
{
    return jStr((*this)["id"]);
}
