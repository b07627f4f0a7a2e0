#pragma once

#include "models/json_model.h"

// A budget record; all its fields are read by key.
class Budget : public JsonModel {
public:
    using JsonModel::JsonModel;
};
