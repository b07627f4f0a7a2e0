/*
 * Tests the sheet that lists the devices signed in to an account and can deactivate them. A test
 * loads the profile page with a device list, opens the sheet from the page's device row and looks
 * up tiles by device id. Deactivating goes through a decision dialog to the server, and only a
 * successful answer shortens the page's list. The sheet works on the list it was opened with, so
 * several tests compare the sheet and the page separately.
 */
#include "screens/me/devices_sheet.h"
#include "screens/me/profile_menu_row.h"
#include "utils/device_identity.h"
#include "widgets/decision_dialog.h"
#include "widgets/icon_view.h"

#include "support/dialog_window.h"
#include "support/fake_device_info.h"
#include "support/me_page_fixture.h"

#include <QLabel>
#include <QPushButton>

namespace {

class DevicesSheetTest : public MePageFixture {
protected:
    // Opens the sheet as a user would, through the row on the page, and returns null if it does
    // not appear in time.
    DevicesSheet *openSheet()
    {
        page->row("devices")->click();
        DevicesSheet *sheet = nullptr;
        test::spinUntil([&] { return (sheet = test::openDialog<DevicesSheet>(nav.get())) != nullptr; });
        return sheet;
    }

    static QList<QWidget *> tiles(DevicesSheet *sheet) { return sheet->findChildren<QWidget *>("deviceTile"); }

    // Finds a tile by the id kept in its dynamic property, so tests do not depend on the order of
    // the tiles. Returns null when no tile has that id.
    static QWidget *tile(DevicesSheet *sheet, const QString &id)
    {
        for (QWidget *t : tiles(sheet))
            if (t->property("deviceId").toString() == id)
                return t;
        return nullptr;
    }

    // Expects the label to exist: findChild() gives null for an unknown name, and that is
    // dereferenced here.
    static QString text(QWidget *tile, const char *name) { return tile->findChild<QLabel *>(name)->text(); }

    DecisionDialog *confirmDialog()
    {
        DecisionDialog *dialog = nullptr;
        test::spinUntil([&] { return (dialog = test::openDialog<DecisionDialog>(nav.get())) != nullptr; });
        return dialog;
    }
};

}  // namespace

TEST_F(DevicesSheetTest, RowsShowTypeTitleTimeAndTheCurrentDevice)
{
    // The current id is the text "7" while the list below holds the number 7, so the chip appears
    // only if both are compared as text.
    signIn(defaultUser(), QStringLiteral("7"));
    const QString created = QStringLiteral("2025-01-02T03:04:00Z");
    openPage(QJsonArray{
        QJsonObject{
            {"id", 7}, {"device_type", "windows"}, {"device_name", ""}, {"last_login_at", "2025-03-04T01:05:00Z"}},
        QJsonObject{{"id", "b"}, {"device_type", "Windows"}, {"device_name", "办公电脑"}, {"created_at", created}},
        QJsonObject{{"id", "c"}, {"last_login_at", "yesterday"}},
        QJsonObject{{"id", "d"}, {"device_type", "ios"}, {"last_login_at", "2025/03/04T01:05:00"}},
        QJsonObject{{"id", "e"}, {"device_type", "android"}, {"device_name", QJsonValue::Null}},
    });
    DevicesSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->heading()->text(), QStringLiteral("登录设备（5）"));
    // The sheet shows local time, so the expected text is converted in the same way and does not
    // depend on the zone of the machine.
    const QString localLogin =
        QDateTime(QDate(2025, 3, 4), QTime(1, 5), Qt::UTC).toLocalTime().toString("yyyy-MM-dd HH:mm");
    const QString localCreated =
        QDateTime(QDate(2025, 1, 2), QTime(3, 4), Qt::UTC).toLocalTime().toString("yyyy-MM-dd HH:mm");
    // The icon colour goes by the exact type text: "windows" is blue, while "Windows" gets the
    // same grey as a device without a type. Device e has a null name and no times, so it falls
    // back to its type label and to the text for never signed in.
    const struct {
        const char *id;
        const char *title;
        QString time;
        QColor iconColor;
        bool current;
    } rows[] = {
        {"7", "Windows", QStringLiteral("最后登录 ") + localLogin, QColor(0xFF2196F3), true},
        {"b", "办公电脑", QStringLiteral("创建于 ") + localCreated, QColor(0xFF9E9E9E), false},
        {"c", "Unknown", QStringLiteral("最后登录 yesterday"), QColor(0xFF9E9E9E), false},
        {"d", "iOS", QStringLiteral("最后登录 2025/03/04 01:05"), QColor(0xFF000000), false},
        {"e", "Android", QStringLiteral("尚未登录"), QColor(0xFF4CAF50), false},
    };
    ASSERT_EQ(tiles(sheet).size(), 5);
    for (const auto &r : rows) {
        QWidget *t = tile(sheet, QString::fromLatin1(r.id));
        ASSERT_NE(t, nullptr) << r.id;
        EXPECT_EQ(text(t, "deviceTitle"), QString::fromUtf8(r.title)) << r.id;
        EXPECT_EQ(text(t, "deviceTime"), r.time) << r.id;
        EXPECT_EQ(t->findChild<IconView *>("deviceIcon")->color(), r.iconColor) << r.id;
        // The chip and the deactivate button exclude each other: the current device has the chip
        // and no button, and the others have the button and no chip.
        EXPECT_EQ(t->findChild<QLabel *>("currentChip") != nullptr, r.current) << r.id;
        EXPECT_EQ(t->findChild<QPushButton *>("deactivateButton") == nullptr, r.current) << r.id;
    }
    sheet->dismiss();
}

TEST_F(DevicesSheetTest, ThisComputerIsListedUnderTheSystemItRunsOn)
{
    // These values are set before initDeviceInfo() runs. Version parts 6, 18 and 44 end up in the
    // name as "Linux 6.18.44".
    ctx.device->name = QStringLiteral("dev-box");
    ctx.device->os = QStringLiteral("Linux");
    ctx.device->major = 6;
    ctx.device->minor = 18;
    ctx.device->build = 44;
    initDeviceInfo();
    signIn(defaultUser(), QStringLiteral("7"));
    // The server lists the device under the name the sign-in sent.
    openPage(QJsonArray{QJsonObject{{"id", 7}, {"device_type", "windows"}, {"device_name", getDeviceNameHeader()}}});
    DevicesSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(tile(sheet, QStringLiteral("7")), nullptr);
    // The device type says windows, yet the title names Linux, because a device name takes
    // precedence over the type label.
    EXPECT_EQ(text(tile(sheet, QStringLiteral("7")), "deviceTitle"), QStringLiteral("dev-box - Linux 6.18.44"));
    sheet->dismiss();
}

TEST_F(DevicesSheetTest, EmptyListAndAMissingIdWithoutCurrentDevice)
{
    openPage();
    DevicesSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->heading()->text(), QStringLiteral("登录设备（0）"));
    // With nothing to list, the sheet shows a line of text in place of tiles, under a heading that
    // counts 0.
    EXPECT_EQ(sheet->findChild<QLabel *>("devicesEmpty")->text(), QStringLiteral("暂无设备记录"));
    sheet->dismiss();
    EXPECT_TRUE(test::settle());

    // Without a current device id, a device without an id is this one.
    stores.reset();
    // The first page and its stores are dropped so that the second half begins with a sign-in and
    // a page of its own.
    nav.reset();
    signIn();
    openPage(QJsonArray{QJsonObject{{"device_type", "web"}}});
    sheet = openSheet();
    ASSERT_EQ(tiles(sheet).size(), 1);
    EXPECT_NE(tiles(sheet).first()->findChild<QLabel *>("currentChip"), nullptr);
    sheet->dismiss();
}

TEST_F(DevicesSheetTest, ConfirmedDeactivationRemovesTheDeviceAndClosesTheSheet)
{
    signIn(defaultUser(), QStringLiteral("cur"));
    openPage(QJsonArray{QJsonObject{{"id", "cur"}, {"device_type", "linux"}},
                        QJsonObject{{"id", "a b"}, {"device_type", "android"}, {"device_name", "旧手机"}}});
    EXPECT_EQ(page->row("devices")->subtitle(), QStringLiteral("2 台设备"));
    // The wildcard stands for the rest of the path, so this one reply serves the deactivation of
    // whichever device is chosen.
    ctx.server.onJson("POST", "/auth/devices/*", 200, QJsonObject{});

    // "取消" sends nothing and keeps the sheet.
    DevicesSheet *sheet = openSheet();
    tile(sheet, "a b")->findChild<QPushButton *>("deactivateButton")->click();
    DecisionDialog *dialog = confirmDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("注销设备"));
    EXPECT_EQ(dialog->findChild<QLabel *>("dialogContent")->text(),
              QStringLiteral("确定要注销 \"旧手机\" 吗？注销后该设备将无法同步数据。"));
    dialog->cancelButton()->click();
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(ctx.server.count("POST", "/auth/devices/a b/deactivate"), 0);
    // Comparing with the same pointer shows that the sheet stayed open, and was not closed and
    // opened anew.
    ASSERT_EQ(test::openDialog<DevicesSheet>(nav.get()), sheet);

    tile(sheet, "a b")->findChild<QPushButton *>("deactivateButton")->click();
    confirmDialog()->confirmButton()->click();
    // The sheet closes itself after a successful deactivation, so its pointer is not used from
    // here on.
    ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<DevicesSheet>(nav.get()) == nullptr; }));
    const RestRequest request = ctx.server.requestsTo("POST", "/auth/devices/a b/deactivate").first();
    // The id "a b" holds a space, which must be escaped in the raw path. The server's lookups
    // above use the decoded form.
    EXPECT_EQ(request.rawPath, QByteArray("/auth/devices/a%20b/deactivate"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok"));
    EXPECT_TRUE(request.body.isEmpty());
    // The page drops the device from its own list, and the subtitle of the row follows from 2 to
    // 1.
    EXPECT_EQ(page->devices().size(), 1);
    EXPECT_EQ(page->row("devices")->subtitle(), QStringLiteral("1 台设备"));
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars, QStringList{"已注销设备：旧手机"});
}

TEST_F(DevicesSheetTest, RefusedOrFailedDeactivationChangesNothing)
{
    signIn(defaultUser(), QStringLiteral("cur"));
    openPage(QJsonArray{QJsonObject{{"id", "x"}}});
    RestReply dropped;
    dropped.drop = true;
    // One reply refuses with a detail, the other drops the connection. Both must leave the two
    // lists as they were and show no bar, not even the detail.
    const RestReply replies[] = {RestReply::json(404, R"({"detail":"设备不存在"})"), dropped};
    DevicesSheet *sheet = openSheet();
    for (const RestReply &reply : replies) {
        ctx.server.on("POST", "/auth/devices/x/deactivate", reply);
        // Both rounds use the same path and the count keeps growing, so each round waits for it to
        // pass its own starting value.
        const int before = ctx.server.count("POST", "/auth/devices/x/deactivate");
        tile(sheet, "x")->findChild<QPushButton *>("deactivateButton")->click();
        confirmDialog()->confirmButton()->click();
        ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("POST", "/auth/devices/x/deactivate") > before; }));
        EXPECT_TRUE(test::settle());
        EXPECT_EQ(test::openDialog<DevicesSheet>(nav.get()), sheet);
        // The sheet holds a local copy of the list besides the page's, and neither may lose the
        // device before the server agrees.
        EXPECT_EQ(sheet->localDevices().size(), 1);
        EXPECT_EQ(page->devices().size(), 1);
        EXPECT_TRUE(bars.isEmpty());
    }
    sheet->dismiss();
}

TEST_F(DevicesSheetTest, DeactivationEndingAfterTheSheetClosedStillUpdatesThePage)
{
    signIn(defaultUser(), QStringLiteral("cur"));
    openPage(QJsonArray{QJsonObject{{"id", "x"}}, QJsonObject{{"id", "y"}}});
    RestReply slow = RestReply::json(200, "{}");
    // Leaves time to close the sheet between the arrival of the request and its answer.
    slow.delayMs = 150;
    ctx.server.on("POST", "/auth/devices/x/deactivate", slow);
    DevicesSheet *sheet = openSheet();
    tile(sheet, "x")->findChild<QPushButton *>("deactivateButton")->click();
    confirmDialog()->confirmButton()->click();
    // The request must be under way before the sheet is dismissed, or this would not test an
    // answer that comes too late for the sheet.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("POST", "/auth/devices/x/deactivate") == 1; }));
    sheet->dismiss();
    // The update of the page must not depend on the sheet, which is already dismissed when the
    // answer comes.
    ASSERT_TRUE(test::spinUntil([&] { return page->devices().size() == 1; }));
    EXPECT_EQ(page->row("devices")->subtitle(), QStringLiteral("1 台设备"));
    EXPECT_TRUE(test::settle());
    // With the sheet gone the deactivation ends silently, unlike the case above where a bar names
    // the device.
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(DevicesSheetTest, TheSheetKeepsTheListItWasOpenedWith)
{
    // Opened before the list arrived: empty until opened again.
    signIn();
    RestReply slow = RestReply::json(200, R"([{"id":"a"}])");
    // Holds the list back so that the sheet can be opened while the page still has no devices.
    slow.delayMs = 200;
    ctx.server.on("GET", "/auth/devices", slow);
    // The page is set up by hand here, with no wait for the device list, because the sheet has to
    // open while that request is unanswered.
    nav = std::make_unique<Navigator>([this](const QString &) { return new ProfileScreen(*stores); });
    nav->resize(800, 760);
    nav->show();
    nav->pushNamed("/home");
    page = qobject_cast<ProfileScreen *>(nav->currentPage());
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/auth/devices") == 1; }));  // answer to come
    DevicesSheet *sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The page now has its device, but the open sheet still counts 0: it took the list when it was
    // opened and does not follow the page.
    ASSERT_TRUE(test::spinUntil([&] { return page->devices().size() == 1; }));
    EXPECT_EQ(sheet->heading()->text(), QStringLiteral("登录设备（0）"));
    sheet->dismiss();
    // The first sheet must be gone before the row is clicked again, or openSheet() could find the
    // old one and read its heading.
    ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<DevicesSheet>(nav.get()) == nullptr; }));
    sheet = openSheet();
    EXPECT_EQ(sheet->heading()->text(), QStringLiteral("登录设备（1）"));
    sheet->dismiss();
}
