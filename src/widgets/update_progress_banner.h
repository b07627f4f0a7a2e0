#pragma once

#include <QWidget>

// The strip above every page that shows a background installer download.
// Hidden while no download runs.
class UpdateProgressBanner : public QWidget {
    Q_OBJECT
public:
    explicit UpdateProgressBanner(QWidget *parent = nullptr);
    QSize sizeHint() const override;
};
