#pragma once

#include <QString>

// A tool tip that shows `text` exactly as written. Qt renders a tip as rich
// text when it looks like markup ("<b>…", "<img …>"); such text is escaped and
// wrapped so the markup shows as characters. Other text passes unchanged, but
// cut as ui::shownText cuts it.
QString plainToolTip(const QString &text);
