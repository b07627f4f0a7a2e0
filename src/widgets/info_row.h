#pragma once

#include "widgets/info_row_style.h"

#include <QIcon>
#include <QWidget>

class QLabel;

// A small grey icon before a wrapping line of text, top-aligned.
class InfoRow : public QWidget {
    Q_OBJECT
public:
    InfoRow(const QIcon &icon, const QString &text, QWidget *parent = nullptr,
            const theme::InfoRowStyle &st = st::infoRow);

    QString text() const { return _text; }

private:
    QString _text;
    QLabel *_label;
};
