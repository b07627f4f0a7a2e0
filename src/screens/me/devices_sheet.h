#pragma once

#include "models/device.h"
#include "widgets/bottom_sheet.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// "登录设备（n）": one row per sign-in registration of the user. Every device
// but this one offers "注销"; a confirmed, successful deactivation removes the
// row, closes the sheet and names the device in a snack bar. The list is a copy
// made at opening: the sheet never fetches. A list that could not be loaded
// (none) is said so, not shown as no devices.
class DevicesSheet : public BottomSheet {
    Q_OBJECT
public:
    // True when the device with that id was deactivated.
    using Deactivate = std::function<QCoro::Task<bool>(QString id)>;

    DevicesSheet(QWidget *page, std::optional<QList<Device>> devices, std::optional<QString> currentDeviceId,
                 Deactivate onDeactivate);

    // Opens a sheet over `page` and completes when it has closed.
    static QCoro::Task<void> open(QWidget *page, std::optional<QList<Device>> devices,
                                  std::optional<QString> currentDeviceId, Deactivate onDeactivate);

    // Said where the count would stand when the list could not be loaded.
    static inline const QString unloadedText = QStringLiteral("设备列表加载失败");

    const QList<Device> &localDevices() const { return _localDevices; }
    QLabel *heading() const { return _heading; }

private:
    void rebuild();
    void _addEmpty(QVBoxLayout *column, qreal scale);
    QWidget *_makeTile(const Device &device, qreal scale);
    QVBoxLayout *_makeTileLines(const Device &device, const QString &title, bool current, qreal scale, QWidget *tile);
    QCoro::Task<void> _confirmDeactivate(QString id, QString title);

    QPointer<QWidget> _page;
    QList<Device> _localDevices;
    bool _listUnknown;
    std::optional<QString> _currentDeviceId;
    Deactivate _onDeactivate;
    QLabel *_heading;
    QWidget *_list = nullptr;
};
