#pragma once

#include <QtGlobal>

#include <algorithm>

// Whether `rows` more would take a hash or a list past its capacity.
template <typename Container>
bool wouldGrow(const Container &container, qsizetype rows)
{
    return container.size() + rows > container.capacity();
}

// The capacity to grow to ahead of `rows` more: twice the present one.
template <typename Container>
qsizetype grownCapacity(const Container &container, qsizetype rows)
{
    return std::max(2 * container.capacity(), container.size() + rows);
}

// Grows a hash or a list before `rows` more that would take it past its
// capacity, to twice that: the rehash (or the move of every element) then
// happens in this call, not in the middle of taking the rows. True when it grew.
template <typename Container>
bool growAhead(Container &container, qsizetype rows)
{
    const qsizetype capacity = container.capacity();
    if (!wouldGrow(container, rows))
        return false;
    container.reserve(grownCapacity(container, rows));
    return container.capacity() > capacity;
}
