#pragma once

#include "widgets/offline_banner_style.h"

#include <QWidget>

class QLabel;
class QPushButton;

// The full-width notice that a list shows cached data, with a "刷新" button.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    // No style record: the button is a sheet rule built from st::offlineBanner.
    explicit OfflineBanner(const QString &message = QStringLiteral("离线模式 - 显示缓存数据"),
                           QWidget *parent = nullptr);

    QString message() const;
    QPushButton *refreshButton() const { return _refresh; }

Q_SIGNALS:
    void refreshRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyFontScale();

    const theme::OfflineBannerStyle &_st;
    QLabel *_message;
    QPushButton *_refresh;
    double _appliedScale = 0;
};
