#pragma once

#include <optional>
#include <utility>

// One field of an edit: left as it is, cleared, or set to a value. An update
// sends a cleared field explicitly (null, or [] for a list) so that the server
// and the cache lose the old value; a field left as it is is not sent at all.
template <typename T>
class FieldEdit {
public:
    // Left as it is.
    FieldEdit() = default;
    // Set to the value.
    FieldEdit(T value) : _state(State::Set), _value(std::move(value)) {}

    static FieldEdit cleared()
    {
        FieldEdit edit;
        edit._state = State::Cleared;
        return edit;
    }
    // The value when there is one, cleared for none.
    static FieldEdit fromOptional(std::optional<T> value) { return value ? FieldEdit(std::move(*value)) : cleared(); }

    bool isGiven() const { return _state != State::Kept; }
    bool isCleared() const { return _state == State::Cleared; }
    bool isSet() const { return _state == State::Set; }
    // Only meaningful when isSet().
    const T &value() const { return *_value; }

private:
    enum class State { Kept, Cleared, Set };
    State _state = State::Kept;
    std::optional<T> _value;
};
