#pragma once

#include <QList>
#include <QtGlobal>

// What one change of the people store did to the people it shows
// (PersonProvider::persons()), so that a list can follow it instead of reading
// every person again. Every kind but a reset leaves each shown id non-empty
// and unlike the others, before the change and after it.
struct PersonsChange {
    enum class Kind {
        // The people shown are the same records in the same places.
        None,
        // Anything else: read them all again.
        Reset,
        // The people at `rows` took new records, each with the id it had.
        Replaced,
        // `count` people came in at `first`.
        Inserted,
        // The people that stood at `rows` before the change went.
        Removed,
    };

    Kind kind = Kind::Reset;
    // Places in the list, ascending.
    QList<qsizetype> rows;
    qsizetype first = 0;
    qsizetype count = 0;

    static PersonsChange none() { return {Kind::None, {}, 0, 0}; }
    static PersonsChange reset() { return {}; }
    static PersonsChange replaced(QList<qsizetype> rows) { return {Kind::Replaced, std::move(rows), 0, 0}; }
    static PersonsChange inserted(qsizetype first, qsizetype count) { return {Kind::Inserted, {}, first, count}; }
    static PersonsChange removed(QList<qsizetype> rows) { return {Kind::Removed, std::move(rows), 0, 0}; }
};
