#pragma once

#include "screens/update/update_styles.h"

#include <QWidget>

class IconView;
class LinearProgress;
class QHBoxLayout;
class QLabel;
class QPushButton;
class UpdateProvider;

// The floating card at the top of every page that follows the installer
// download while the download dialog is closed: progress, "安装" when the
// installer is ready, or the failure. Hidden, taking no space, otherwise.
class UpdateProgressBanner : public QWidget {
    Q_OBJECT
public:
    explicit UpdateProgressBanner(UpdateProvider &updates, QWidget *parent = nullptr,
                                  const theme::UpdateBannerStyle &st = st::updateBanner);

    QString message() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QHBoxLayout *_makeRow();
    void refresh();
    void install();
    QRect cardRect() const;

    const theme::UpdateBannerStyle &_st;
    UpdateProvider &_updates;
    QWidget *_card;
    IconView *_icon;
    QLabel *_message;
    QPushButton *_install;
    QPushButton *_close;
    LinearProgress *_bar;
    bool _installing = false;
};
