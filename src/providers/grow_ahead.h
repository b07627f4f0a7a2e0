#pragma once

#include <QtGlobal>

#include <algorithm>

// Grows a hash or a list before `rows` more that would take it past its
// capacity, to twice that: the rehash (or the move of every element) then
// happens in this call, not in the middle of taking the rows. True when it grew.
template <typename Container>
bool growAhead(Container &container, qsizetype rows)
{
    const qsizetype capacity = container.capacity();
    if (container.size() + rows <= capacity)
        return false;
    container.reserve(std::max(2 * capacity, container.size() + rows));
    return container.capacity() > capacity;
}
