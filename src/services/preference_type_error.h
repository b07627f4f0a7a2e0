#pragma once

#include "utils/json/exceptions.h"

// A preference read as a type other than the one it was stored with.
class PreferenceTypeError : public QuillMossError {
public:
    explicit PreferenceTypeError(const QString &message) : QuillMossError("PreferenceTypeError", message) {}
};
