/*
 * Builds a bottom sheet that lists the user's devices and lets the user deactivate one. The
 * constructor sets up a fixed heading, and rebuild() fills the heading text and the rows from the
 * local copy of the list. A row's button starts _confirmDeactivate() as a detached task, which
 * asks the user, awaits the callback given at opening and, on success, edits the copy, rebuilds
 * and dismisses the sheet. Since the sheet can vanish during each wait, the task checks a QPointer
 * before it touches members again.
 */
#include "screens/me/devices_sheet.h"

#include "models/device.h"

#include "screens/me/account_styles.h"
#include "screens/me/device_text.h"
#include "utils/detached_task.h"
#include "widgets/app_toast.h"
#include "widgets/decision_dialog.h"
#include "widgets/divider.h"
#include "widgets/icon_view.h"
#include "widgets/text_label.h"
#include "widgets/theme/icons.h"
#include "widgets/theme/style_roles.h"
#include "widgets/ui_context.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// How a device type looks in its row. TypeBadge draws the icon in the colour and derives its
// background from the same colour.
struct TypeLook {
    icons::Icon icon;
    theme::ColorToken color;
};

TypeLook lookOf(const QString &type)
{
    static const QHash<QString, TypeLook> looks{
        {QStringLiteral("android"), {icons::Icon::Android, palette::deviceAndroid}},
        {QStringLiteral("ios"), {icons::Icon::Apple, palette::deviceIos}},
        {QStringLiteral("windows"), {icons::Icon::DesktopWindows, palette::deviceWindows}},
        {QStringLiteral("macos"), {icons::Icon::LaptopMac, palette::deviceMacos}},
        {QStringLiteral("linux"), {icons::Icon::Computer, palette::deviceLinux}},
        {QStringLiteral("web"), {icons::Icon::Globe, palette::deviceWeb}},
    };
    // An empty type or one outside the table gets the generic hub icon, so a row is drawn for it
    // as well. The match is exact, as in deviceTypeLabel().
    return looks.value(type, TypeLook{icons::Icon::DeviceHub, palette::deviceOther});
}

// The type's icon on a light tint of its colour.
class TypeBadge : public QWidget {
public:
    // The background is the icon's colour at a tenth of full opacity, worked out once here and
    // used by each repaint.
    TypeBadge(const TypeLook &look, QWidget *parent) : QWidget(parent), _tint(look.color.withOpacity(0.1))
    {
        setObjectName(QStringLiteral("deviceBadge"));
        setFixedSize(st::devicesSheet.badge, st::devicesSheet.badge);
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        auto *icon = new IconView(icons::glyph(look.icon), st::devicesSheet.badgeIcon, look.color, this);
        icon->setObjectName(QStringLiteral("deviceIcon"));
        box->addWidget(icon, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without a pen only the tint is filled, and the rounded square gets no outline.
        p.setPen(Qt::NoPen);
        p.setBrush(_tint);
        p.drawRoundedRect(rect(), theme::metrics::radiusSmall, theme::metrics::radiusSmall);
    }

private:
    QColor _tint;
};

// The small "当前" chip after the current device's title.
QLabel *currentChip(QWidget *parent)
{
    auto *chip = new QLabel(QStringLiteral("当前"), parent);
    chip->setTextFormat(Qt::PlainText);
    chip->setObjectName(QStringLiteral("currentChip"));
    chip->setFont(theme::font(theme::metrics::fontSmall, QFont::DemiBold));
    theme::setRole(chip, theme::Role::CurrentChip);
    return chip;
}

}  // namespace

// A missing list is stored as an empty one plus _listUnknown, which lets rebuild() tell "could not
// be loaded" from "no devices". The base class gets an empty title because the sheet puts its own
// heading, with icon and count, into the fixed area.
DevicesSheet::DevicesSheet(QWidget *page, std::optional<QList<Device>> devices, std::optional<QString> currentDeviceId,
                           Deactivate onDeactivate)
    : BottomSheet(page, QString(), st::devicesSheet.sheet),
      _page(page),
      _localDevices(devices.value_or(QList<Device>())),
      _listUnknown(!devices),
      _currentDeviceId(std::move(currentDeviceId)),
      _onDeactivate(std::move(onDeactivate))
{
    setObjectName(QStringLiteral("devicesSheet"));
    setWindowTitle(QStringLiteral("登录设备"));
    setFullHeight(true);
    const qreal scale = ui::fontScale(page);
    auto *headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(0, 0, 0, theme::metrics::space8);
    headingRow->setSpacing(theme::metrics::space8);
    headingRow->addWidget(
        new IconView(icons::glyph(icons::Icon::Devices), st::devicesSheet.headingIcon, palette::primary, panel()));
    _heading =
        textLabel(QString(), theme::font(st::devicesSheet.heading, scale), st::devicesSheet.heading.color, panel());
    _heading->setObjectName(QStringLiteral("devicesHeading"));
    headingRow->addWidget(_heading, 1);
    fixedArea()->addLayout(headingRow);
    // Has to come last: rebuild() writes to _heading, which must exist by then.
    rebuild();
}

// Brings the heading and the rows in line with _localDevices. It runs once from the constructor
// and again after a device was removed; the rows are made anew rather than patched. With an
// unknown list the heading carries no count, as a zero would be misleading.
void DevicesSheet::rebuild()
{
    _heading->setText(_listUnknown ? QStringLiteral("登录设备")
                                   : QStringLiteral("登录设备（%1）").arg(_localDevices.size()));
    // Null on the first call, where delete does nothing. Later it takes the old tiles, dividers
    // and buttons along, since they are children of _list.
    delete _list;
    _list = new QWidget(contentWidget());
    _list->setObjectName(QStringLiteral("deviceList"));
    auto *column = new QVBoxLayout(_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const qreal scale = ui::fontScale(_page);

    // Covers both an empty list and an unknown one; _addEmpty() picks the text.
    if (_localDevices.isEmpty())
        _addEmpty(column, scale);

    // as_const keeps the loop from detaching the implicitly shared list.
    for (const Device &device : std::as_const(_localDevices)) {
        column->addWidget(_makeTile(device, scale));
        column->addWidget(new Divider(_list));
    }
    content()->addWidget(_list);
}

// "暂无设备记录" (or that the list could not be loaded) under an info icon.
void DevicesSheet::_addEmpty(QVBoxLayout *column, qreal scale)
{
    column->addSpacing(theme::metrics::space24);
    column->addWidget(
        new IconView(icons::glyph(icons::Icon::InfoOutline), st::devicesSheet.emptyIcon, palette::greyLight, _list), 0,
        Qt::AlignHCenter);
    column->addSpacing(theme::metrics::space8);
    QLabel *empty = textLabel(_listUnknown ? unloadedText : QStringLiteral("暂无设备记录"),
                              theme::font(st::devicesSheet.empty, scale), st::devicesSheet.empty.color, _list);
    empty->setObjectName(QStringLiteral("devicesEmpty"));
    column->addWidget(empty, 0, Qt::AlignHCenter);
    column->addSpacing(theme::metrics::space24);
}

// A device: its type's badge, its title and last sign-in, and 注销 unless it
// is this device.
QWidget *DevicesSheet::_makeTile(const Device &device, qreal scale)
{
    // The click starts a detached task, which is not tied to the sheet's lifetime. The guard turns
    // null when the sheet is destroyed, and the task then ends without doing anything.
    const QPointer<DevicesSheet> guard(this);
    const QString id = device.id();
    const QString title = deviceTitle(device);
    // When a device has no id of its own and _currentDeviceId is none as well, the two count as
    // equal: the row shows the chip and offers no button.
    const bool current = isCurrentDevice(device, _currentDeviceId);

    auto *tile = new QWidget(_list);
    tile->setObjectName(QStringLiteral("deviceTile"));
    tile->setProperty("deviceId", id);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, theme::metrics::space12, 0, theme::metrics::space12);
    row->setSpacing(theme::metrics::space12);
    row->addWidget(new TypeBadge(lookOf(device.type()), tile), 0, Qt::AlignVCenter);

    row->addLayout(_makeTileLines(device, title, current, scale, tile), 1);

    if (!current) {
        auto *deactivate = new QPushButton(QStringLiteral("注销"), tile);
        deactivate->setObjectName(QStringLiteral("deactivateButton"));
        deactivate->setCursor(Qt::PointingHandCursor);
        theme::setButtonVariant(deactivate, theme::ButtonVariant::DangerText);
        // The id and title are captured by value, because `device` refers to an entry of
        // _localDevices that may be gone when the button is pressed.
        connect(deactivate, &QPushButton::clicked, this, [guard, id, title] {
            startDetached(
                [guard, id, title]() -> QCoro::Task<void> {
                    if (guard)
                        co_await guard->_confirmDeactivate(id, title);
                },
                QStringLiteral("DevicesSheet._confirmDeactivate"));
        });
        row->addWidget(deactivate, 0, Qt::AlignVCenter);
    }
    return tile;
}

// The title (with the "当前" chip on this device) over the last sign-in.
QVBoxLayout *DevicesSheet::_makeTileLines(const Device &device, const QString &title, bool current, qreal scale,
                                          QWidget *tile)
{
    auto *lines = new QVBoxLayout;
    lines->setSpacing(theme::metrics::space2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(theme::metrics::space8);
    QLabel *titleLabel =
        textLabel(title, theme::font(st::devicesSheet.title, scale), st::devicesSheet.title.color, tile);
    titleLabel->setObjectName(QStringLiteral("deviceTitle"));
    titleRow->addWidget(titleLabel);
    if (current)
        titleRow->addWidget(currentChip(tile));
    // Takes up the spare width, which keeps the chip right beside the title.
    titleRow->addStretch(1);
    lines->addLayout(titleRow);
    // Unlike the title, this line is made without the page's font scale.
    QLabel *time = textLabel(formatDeviceTime(device.lastLoginAt(), device.createdAt()),
                             theme::font(st::devicesSheet.time), st::devicesSheet.time.color, tile);
    time->setObjectName(QStringLiteral("deviceTime"));
    lines->addWidget(time);
    return lines;
}

// Takes its texts by value: the coroutine is suspended twice, and references to the caller's
// strings could dangle by then.
QCoro::Task<void> DevicesSheet::_confirmDeactivate(QString id, QString title)
{
    const QPointer<DevicesSheet> self(this);
    DecisionDialog::Options question{
        .title = QStringLiteral("注销设备"),
        .content = QStringLiteral("确定要注销 \"%1\" 吗？注销后该设备将无法同步数据。").arg(title),
        .confirmLabel = QStringLiteral("注销"),
        .confirmVariant = theme::ButtonVariant::Danger};
    const bool confirmed = co_await askDecision(this, std::move(question));
    // `self` is tested first, because the sheet may have been closed while the question was open.
    // Declining leaves everything as it was.
    if (!self || !confirmed)
        co_return;
    // The callback outlives the sheet: a deactivation that ends after the sheet
    // closed still reaches the page's list.
    const Deactivate callback = _onDeactivate;
    const bool done = co_await callback(id);
    // A failed deactivation keeps the sheet open with its row in place, so the user can press the
    // button again. No message is shown from here.
    if (!self || !done)
        co_return;
    // Drops all entries with this id. With three devices and one match, the rebuilt heading reads
    // "登录设备（2）".
    _localDevices.removeIf([&id](const Device &d) { return d.id() == id; });
    rebuild();
    // Copied before dismiss(), since the sheet and its _page member may not outlast that call. The
    // snack bar belongs to the page, which stays visible; `title` lives in the coroutine's own
    // frame.
    const QPointer<QWidget> page = _page;
    dismiss();
    if (page)
        showSnackBar(page, QStringLiteral("已注销设备：") + title);
}

// The optional arguments are passed on as they are, so "no list" stays distinct from an empty list
// up to the constructor.
QCoro::Task<void> DevicesSheet::open(QWidget *page, std::optional<QList<Device>> devices,
                                     std::optional<QString> currentDeviceId, Deactivate onDeactivate)
{
    auto *sheet = new DevicesSheet(page, std::move(devices), std::move(currentDeviceId), std::move(onDeactivate));
    co_await BottomSheet::run(sheet);
}
