#pragma once

#include "models/json_model.h"

#include <QStringList>

// The people a task or a transaction links, as the lists that name people show
// them: the non-empty ids of "person_ids" in order, then "person_id" when it is
// not empty, each once. The forms open with the stored choice instead
// (`Task::personIds()`, `Transaction::personIds()`), where the list, when
// there is one, stands for the single id.
QStringList linkedPersonIds(const JsonModel &record);
