#pragma once

#include <QIcon>
#include <QString>

// The glyph for a relation type: the drawn icon nearest to the type's
// Material icon name (relationTypeIcon), people for names without one.
QIcon relationTypeGlyph(const QString &relationType);
