#pragma once

#include "models/json_model.h"

#include <QRgb>
#include <QSharedData>
#include <QString>

// What a list shows of a person before it paints the row, read from the
// record once: the id, the relation it is grouped by, the initials and avatar
// colour, the number of relations and whether a second line shows. A list
// built again over the same records reads none of them again.
class Person;

struct PersonSummary : QSharedData {
    // The record it was read from: the summary holds while its person's record shares this one's data.
    JsonModel record;
    QString id;
    // "my_relation_type" trimmed; one string for all the people of a label.
    QString relation;
    // One string for all the names of an initial.
    QString initials;
    QRgb avatarColor = 0;
    // "relation_count" as a whole number, 0 when absent or unreadable.
    int relationCount = 0;
    // A company or a title to show under the name.
    bool hasSubtitle = false;

    explicit PersonSummary(const Person &person);
};
