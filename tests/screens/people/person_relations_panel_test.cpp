/*
 * Drives the relations panel of a person's page against a fake server and checks both what is
 * shown and what is sent. The fixture registers default replies, a test replaces the ones it cares
 * about, and open() then builds the page and waits for its loads. The helpers read the page and
 * panel that open() stores, so it has to run before them. Opened without a record, the page holds
 * added relations as pending until the person is saved; opened with one, the dialogs post and
 * delete at once. The statistics test needs no page and calls the counting function directly.
 */
#include "models/relation_types.h"
#include "providers/person_provider.h"
#include "screens/people/person_detail_screen.h"
#include "screens/people/person_relations_panel.h"
#include "widgets/app_dialog.h"
#include "widgets/async_submit_button.h"
#include "widgets/field_combo_box_style.h"
#include "widgets/text_form_field.h"
#include "widgets/theme/control_style.h"

#include "support/app_look.h"
#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/painted_texts.h"
#include "support/person_page_fixture.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The total is taken from the items passed and 500 exceeds every list used here, so the reply
// reads as one complete page.
QJsonObject pageOf(const QJsonArray &items)
{
    return QJsonObject{{"items", items}, {"total", items.size()}, {"page", 1}, {"page_size", 500}};
}

QJsonObject person(const QString &id, const QString &name, bool active = true)
{
    return QJsonObject{{"id", id}, {"user_id", "u1"}, {"name", name}, {"is_active", active}};
}

// The type is a QJsonValue rather than a string so that a test can pass null as well as a wire
// value or a label.
QJsonObject relation(const QString &id, const QString &a, const QString &b, const QJsonValue &type,
                     const QJsonValue &importance = 1)
{
    return QJsonObject{{"id", id},
                       {"person_id", a},
                       {"related_person_id", b},
                       {"relation_type", type},
                       {"relation_label", ""},
                       {"importance", importance}};
}

class PersonRelationsPanelTest : public PersonPageFixture {
protected:
    // Defaults for every request the page makes. Registering the same method and path again in a
    // test replaces the reply, which has to happen before open() for it to affect the first load.
    // 赵六 is inactive, so he must never turn up among the people offered.
    PersonRelationsPanelTest()
    {
        ctx.server.onJson(
            "GET", "/persons/", 200,
            pageOf({person("p1", "张三"), person("p2", "李四"), person("p3", "王五"), person("p4", "赵六", false)}));
        ctx.server.onJson("GET", "/persons/p1", 200, person("p1", "张三"));
        // The id in this reply is the one that pending relations must carry as person_id once the
        // new person is saved.
        ctx.server.onJson("POST", "/persons/", 201, QJsonObject{{"id", "new1"}, {"name", "甲"}});
        ctx.server.onJson("POST", "/person-relations/", 201, QJsonObject{{"id", "r9"}});
        ctx.server.onJson("GET", "/person-relations/", 200, QJsonArray{});
        ctx.server.onJson("GET", "/tasks/*", 200, QJsonArray{});
        ctx.server.onJson("GET", "/transactions/*", 200, QJsonArray{});
    }
    // Passing nullopt opens the page for a new person, a record opens it for a saved one. The
    // person list is awaited first and the relations second, because names and candidates need
    // both. The first wait needs at least one person in the reply; an empty list would never
    // satisfy it.
    PersonRelationsPanel *open(std::optional<Person> record)
    {
        page = new PersonDetailScreen(*stores, std::move(record));
        nav->push(page);
        panel = page->relationsPanel();
        test::spinUntil([&] { return !page->allPersons().isEmpty(); });
        test::spinUntil([&] { return !panel->loadingRelations(); });
        EXPECT_TRUE(test::settle());
        return panel;
    }

    QStringList lines() const
    {
        QStringList out;
        for (QLabel *l : panel->findChildren<QLabel *>("relationText"))
            out << l->text();
        return out;
    }

    // Labels come first and buttons after them, so the order is not that of the screen. Use it
    // with contains() for headings, hints and button captions alike.
    QStringList texts() const
    {
        QStringList out;
        for (QLabel *l : panel->findChildren<QLabel *>())
            out << l->text();
        for (QPushButton *b : panel->findChildren<QPushButton *>())
            out << b->text();
        return out;
    }

    // Clicks the panel's button of that object name and waits for a dialog over the window. The
    // condition stores the dialog it finds, so the result is null if none appeared before the wait
    // ended.
    AppDialog *dialogFrom(const char *button)
    {
        panel->findChild<QPushButton *>(button)->click();
        AppDialog *dialog = nullptr;
        test::spinUntil([&] { return (dialog = test::openDialog<AppDialog>(nav->window())) != nullptr; });
        return dialog;
    }

    // Waiting until no dialog is left keeps the next dialogFrom() from picking up the one that is
    // still closing.
    void waitClosed()
    {
        test::spinUntil([&] { return !test::openDialog<AppDialog>(nav->window()); });
        EXPECT_TRUE(test::settle());
    }

    // Both are null until open() runs, and each further open() points them at the newest page.
    PersonDetailScreen *page = nullptr;
    PersonRelationsPanel *panel = nullptr;
};

}  // namespace

TEST(PersonRelationsStatsTest, CountsTheEightKindsInOrderAndNothingElse)
{
    // Of these eight records five are counted. The friend total stays at 2, so the one typed "朋友"
    // does not add to it, and of the five records that are neither friend nor colleague two count
    // as other and three are dropped.
    const QList<QJsonObject> list{
        relation("1", "a", "b", "colleague"),
        relation("2", "a", "b", "friend"),
        relation("3", "a", "b", "friend"),
        relation("4", "a", "b", "朋友"),
        relation("5", "a", "b", "my_relation"),
        relation("6", "a", "b", QJsonValue::Null),
        QJsonObject{{"id", "7"}},
        relation("8", "a", "b", ""),
    };
    QList<PersonRelation> records;
    for (const QJsonObject &r : list)
        records.append(PersonRelation(r));
    QStringList got;
    // The colleague record comes first in the input but friend comes first in the result, so the
    // order is that of the kinds and not of appearance. Kinds without a record yield no entry. The
    // two-argument arg() fills %1 and %2 together, which leaves %3 for the count.
    for (const auto &e : PersonRelationsPanel::buildRelationStats(records))
        got << QStringLiteral("%1=%2:%3").arg(e.type, e.label).arg(e.count);
    EXPECT_EQ(got, (QStringList{"friend=朋友:2", "colleague=同事:1", "other=其他:2"}));
}

TEST_F(PersonRelationsPanelTest, ANewPersonCollectsPendingRelationsAndTheFirstSaveCreatesThem)
{
    open(std::nullopt);
    EXPECT_TRUE(panel->isExpanded());
    EXPECT_TRUE(texts().contains("保存联系人后即可建立人脉关系，可在此先添加"));
    EXPECT_FALSE(texts().contains("查看图谱"));

    // The same person is added twice with the same type, and both entries must be kept: pending
    // relations are not merged.
    for (int round = 0; round < 2; ++round) {
        AppDialog *dialog = dialogFrom("addRelationButton");
        auto *who = dialog->findChild<QComboBox *>("relatedPersonBox");
        QStringList names;
        for (int i = 0; i < who->count(); ++i)
            names << who->itemText(i);
        // Everyone active, the same person again included.
        EXPECT_EQ(names, (QStringList{"张三", "李四", "王五"}));
        EXPECT_EQ(dialog->findChild<QComboBox *>("relationTypeBox")->currentText(), "朋友");
        // Row 1 of the three names is 李四, whose id p2 is expected in the pending record and later
        // in the request.
        who->setCurrentIndex(1);
        dialog->findChild<QPushButton *>("confirmAddButton")->click();
        waitClosed();
    }
    EXPECT_EQ(page->pendingRelations().size(), 2);
    EXPECT_TRUE(texts().contains("待建立关系 (2)"));
    EXPECT_EQ(lines(), (QStringList{"李四 · 朋友", "李四 · 朋友"}));
    EXPECT_TRUE(texts().contains("移除"));
    EXPECT_TRUE(bars.contains("已添加，保存后生效"));
    // A pending record has a local id with its own prefix and a null person_id, since the person
    // has no id before the first save. Its type is the label "朋友", not the wire value "friend".
    const QJsonObject pending = page->pendingRelations().first().toJson();
    EXPECT_TRUE(pending["id"].toString().startsWith("pending_"));
    EXPECT_TRUE(pending["person_id"].isNull());
    EXPECT_EQ(pending["related_person_id"], "p2");
    EXPECT_EQ(pending["relation_type"], "朋友");
    EXPECT_EQ(pending["relation_label"], "");

    // "移除" takes one away.
    AppDialog *manage = dialogFrom("manageRelationsButton");
    // Both entries name the same person and type, so a removal that matched on those would leave
    // none. One line remaining shows that a single record was taken.
    manage->findChildren<QToolButton *>("deleteRelationButton").first()->click();
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(manage->findChildren<QWidget *>("manageLine").size(), 1);
    manage->reject();
    waitClosed();
    EXPECT_EQ(page->pendingRelations().size(), 1);

    page->nameField()->setText("甲");
    page->saveButton()->click();
    // The person is posted first, because the relation needs the id from that reply. One of the
    // two pending relations was removed, so one relation request is due.
    test::spinUntil([&] { return ctx.server.count("POST", "/person-relations/") == 1; });
    const QJsonObject body = FakeServer::jsonBody(ctx.server.requestsTo("POST", "/person-relations/").first());
    EXPECT_EQ(body["person_id"], "new1");
    EXPECT_EQ(body["related_person_id"], "p2");
    EXPECT_EQ(body["relation_type"], "朋友");
    test::spinUntil([&] { return bars.contains("联系人及人脉关系已添加"); });
}

TEST_F(PersonRelationsPanelTest, ASavedPersonListsTenOfItsRelationsAndTheDialogAll)
{
    QJsonArray relations;
    // Odd numbers have p1 on the related side and even numbers on the person side, so the list
    // must read both directions: r0 links p1 to x0, r1 links y1 to p1. None of the x and y ids is
    // in the person list, which is why such lines show a deleted contact.
    for (int i = 0; i < 12; ++i)
        relations.append(relation(QString("r%1").arg(i), i % 2 ? QString("y%1").arg(i) : "p1",
                                  i % 2 ? "p1" : QString("x%1").arg(i),
                                  i < 3 ? QJsonValue("friend") : QJsonValue("同事"), 3));
    // The thirteenth relation is the one with a known person, and it takes 王五 out of the
    // candidates.
    relations.append(relation("r20", "p1", "p3", "colleague", 2));
    ctx.server.onJson("GET", "/person-relations/", 200, relations);
    // The record given to open() has no introduced_by, so the sentence about 王五 can only come from
    // this reply, with the name looked up by the id p3.
    ctx.server.onJson("GET", "/persons/p1", 200, QJsonObject{{"id", "p1"}, {"name", "张三"}, {"introduced_by", "p3"}});
    open(Person(person("p1", "张三")));
    EXPECT_FALSE(panel->isExpanded());
    EXPECT_EQ(ctx.server.requestsTo("GET", "/person-relations/").first().queryValue("person_id"), "p1");
    const int count = int(panel->relations().size());
    ASSERT_EQ(count, 13);
    EXPECT_TRUE(texts().contains("直接关联 (13)"));
    EXPECT_EQ(lines().size(), 10);
    EXPECT_TRUE(texts().contains("通过「王五」认识"));
    EXPECT_TRUE(texts().contains("查看图谱"));
    EXPECT_TRUE(texts().contains("查找链路"));
    EXPECT_TRUE(texts().contains("管理关系"));
    EXPECT_TRUE(texts().contains("关系分布"));
    EXPECT_TRUE(lines().contains("已删除联系人 · 同事"));
    // Everyone related in either direction is left out of the candidates.
    EXPECT_EQ(panel->candidateIds(), QList<QString>{"p2"});

    AppDialog *manage = dialogFrom("manageRelationsButton");
    // The dialog has no limit of ten: it shows all 13 lines where the panel shows 10.
    EXPECT_EQ(manage->findChildren<QWidget *>("manageLine").size(), count);
    manage->reject();
    waitClosed();
}

TEST_F(PersonRelationsPanelTest, AddAndDeleteReportSuccessOnlyWhenTheServerAccepted)
{
    // With p2 already related and p4 inactive, p3 is the one candidate, so the dialog can be
    // confirmed without choosing anybody.
    ctx.server.onJson("GET", "/person-relations/", 200, QJsonArray{relation("r1", "p1", "p2", "friend")});
    open(Person(person("p1", "张三")));
    panel->setExpanded(true);
    EXPECT_EQ(panel->candidateIds(), QList<QString>{"p3"});

    // A rejected create keeps the dialog open and the button usable again.
    ctx.server.enqueueJson("POST", "/person-relations/", 500, QJsonObject{{"detail", "boom"}});
    AppDialog *dialog = dialogFrom("addRelationButton");
    // The spaces around the label must be gone in the request body checked below.
    dialog->findChild<QLineEdit *>("relationLabelEdit")->setText("  大学室友 ");
    auto *add = dialog->findChild<QPushButton *>("confirmAddButton");
    add->click();
    // Disabled while the request is under way, so a second click cannot post the relation twice.
    EXPECT_FALSE(add->isEnabled());
    test::spinUntil([&] { return add->isEnabled(); });
    ASSERT_EQ(bars.size(), 1);
    EXPECT_TRUE(bars.first().startsWith("添加失败: ")) << bars.first().toStdString();
    EXPECT_TRUE(dialog->isVisible());
    const QJsonObject body = FakeServer::jsonBody(ctx.server.requestsTo("POST", "/person-relations/").first());
    EXPECT_EQ(body["person_id"], "p1");
    EXPECT_EQ(body["related_person_id"], "p3");
    EXPECT_EQ(body["relation_label"], "大学室友");
    EXPECT_EQ(body["relation_type"], "朋友");
    EXPECT_EQ(body["importance"], 0);

    // Taken before the retry, so that a higher count proves the panel loaded its relations again
    // after the create.
    const int loads = ctx.server.count("GET", "/person-relations/");
    add->click();
    waitClosed();
    test::spinUntil([&] { return bars.contains("关系已添加"); });
    test::spinUntil([&] { return ctx.server.count("GET", "/person-relations/") > loads; });

    // Delete: a failure keeps the line, a success removes it.
    ctx.server.enqueueJson("DELETE", "/person-relations/r1", 500, QJsonObject{{"detail", "boom"}});
    ctx.server.onJson("DELETE", "/person-relations/r1", 200, QJsonObject{{"id", "r1"}});
    // The reload after the create has to finish before the dialog opens. The reply still holds r1
    // alone, so the dialog starts with one line even though a relation was just added.
    test::spinUntil([&] { return !panel->loadingRelations(); });
    AppDialog *manage = dialogFrom("manageRelationsButton");
    auto *remove = manage->findChildren<QToolButton *>("deleteRelationButton").first();
    remove->click();
    EXPECT_FALSE(remove->isEnabled());
    // The failed add, the successful add and this failed delete make three notices.
    test::spinUntil([&] { return bars.size() >= 3; });
    EXPECT_TRUE(bars.last().startsWith("删除失败: "));
    EXPECT_EQ(manage->findChildren<QWidget *>("manageLine").size(), 1);
    EXPECT_TRUE(remove->isEnabled());
    // Emptied before the second click; otherwise a reload after the delete would bring r1 back and
    // the hint for an empty list would not appear.
    ctx.server.onJson("GET", "/person-relations/", 200, QJsonArray{});
    remove->click();
    test::spinUntil([&] { return bars.contains("关系已删除"); });
    test::spinUntil([&] { return manage->findChildren<QWidget *>("manageLine").isEmpty(); });
    EXPECT_EQ(ctx.server.count("DELETE", "/person-relations/r1"), 2);
    manage->reject();
    waitClosed();
    test::spinUntil([&] { return texts().contains("暂无关联人脉，点击上方添加关系"); });
}

TEST_F(PersonRelationsPanelTest, WithNoOneElseToRelateANoticeOffersToGoBack)
{
    // p1 is the person being edited and p4 is inactive, so nobody is left to offer and the button
    // brings up the notice instead of the form.
    ctx.server.onJson("GET", "/persons/", 200, pageOf({person("p1", "张三"), person("p4", "赵六", false)}));
    open(Person(person("p1", "张三")));
    panel->setExpanded(true);
    AppDialog *notice = dialogFrom("addRelationButton");
    EXPECT_EQ(notice->objectName(), "noCandidateDialog");
    int closes = 0;
    QObject::connect(page, &PersonDetailScreen::closed, [&] { ++closes; });
    notice->findChild<QPushButton *>("goAddPersonButton")->click();
    test::spinUntil([&] { return closes == 1; });
}

TEST_F(PersonRelationsPanelTest, TwoPeopleOfOneNameAreToldApartInTheListsThatOfferThem)
{
    // One 张三 has a company and a phone, the other a phone alone. The second line joins what is
    // there, so the missing company must leave no stray separator.
    QJsonObject first = person("p2", "张三");
    first.insert("company", "青苔科技");
    first.insert("phone", "138 0000 1111");
    QJsonObject second = person("p3", "张三");
    second.insert("phone", "139 0000 2222");
    ctx.server.onJson("GET", "/persons/", 200, pageOf({person("p1", "李四"), first, second, person("p4", "王五")}));
    open(std::nullopt);
    AppDialog *dialog = dialogFrom("addRelationButton");
    auto *who = dialog->findChild<QComboBox *>("relatedPersonBox");
    ASSERT_NE(who, nullptr);

    // The drop-down's list, then the popup that filters while the name is typed.
    who->showPopup();
    EXPECT_TRUE(test::spinUntil([&] { return who->view()->isVisible(); }));
    // Read from what is painted, because the item text holds the name alone while the details
    // appear as a second line under it.
    EXPECT_EQ(test::paintedTexts(who->view()->viewport()),
              (QStringList{"李四", "张三", "青苔科技 · 138 0000 1111", "张三", "139 0000 2222", "王五"}));
    who->hidePopup();
    QAbstractItemView *popup = who->completer()->popup();
    // As typing does it: the text, then the completer's popup of its matches.
    who->lineEdit()->setText(QStringLiteral("张"));
    // Setting the text from code does not open the completer's popup, so the prefix and complete()
    // are called by hand. The prefix 张 keeps both 张三 and drops 李四 and 王五.
    who->completer()->setCompletionPrefix(QStringLiteral("张"));
    who->completer()->complete();
    ASSERT_TRUE(test::spinUntil([&] { return popup->isVisible(); }));
    EXPECT_EQ(test::paintedTexts(popup->viewport()),
              (QStringList{"张三", "青苔科技 · 138 0000 1111", "张三", "139 0000 2222"}));
    popup->hide();
    dialog->reject();
    waitClosed();
}

TEST_F(PersonRelationsPanelTest, TheDialogsDropDownsDrawTheirArrowInsideTheField)
{
    const test::AppLook look;
    open(std::nullopt);
    AppDialog *dialog = dialogFrom("addRelationButton");
    EXPECT_TRUE(test::settle());
    // Each channel may differ by 24, which allows for blending at the edges of thin shapes.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24
            && std::abs(a.blue() - b.blue()) <= 24;
    };
    for (const char *name : {"relatedPersonBox", "relationTypeBox"}) {
        SCOPED_TRACE(name);
        auto *box = dialog->findChild<QComboBox *>(name);
        ASSERT_NE(box, nullptr);
        const QImage image = box->grab().toImage();
        const int room = st::fieldComboBox.arrowBox;
        bool arrow = false;
        // Searches the strip at the right end that is reserved for the arrow, without the outline.
        // A single pixel close to the arrow's colour is enough.
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() - room; x < image.width() - st::controls.outline; ++x)
                arrow = arrow || near(image.pixelColor(x, y), palette::textSecondary.color());
        // Between the rounded corners, the outline down the right edge, then the field's own fill: no
        // button face stands over the edge.
        for (int y = st::controls.fieldRadius; y < image.height() - st::controls.fieldRadius; ++y) {
            const QColor edge = image.pixelColor(image.width() - 1, y);
            // Either outline colour is accepted, so the check holds whichever of the two states
            // the field is drawn in.
            ASSERT_TRUE(near(edge, palette::inputBorder.color()) || near(edge, palette::primary.color()))
                << y << " " << edge.name().toStdString();
            // Checks the three columns just inside the outline. For a width of 200 and an outline
            // of 1 these are x = 198, 197 and 196.
            for (int x = image.width() - 1 - st::controls.outline; x > image.width() - 4 - st::controls.outline; --x)
                ASSERT_TRUE(near(image.pixelColor(x, y), palette::inputFill.color()))
                    << x << "," << y << " " << image.pixelColor(x, y).name().toStdString();
        }
        EXPECT_TRUE(arrow);
    }
    dialog->reject();
    waitClosed();
}

TEST_F(PersonRelationsPanelTest, OfTwoPeopleWithOneNameThePickedOneIsLinked)
{
    ctx.server.onJson("GET", "/persons/", 200,
                      pageOf({person("p1", "张三"), person("p2", "李四"), person("p5", "张三"), person("p6", "张三")}));
    // One way of choosing a person and the id it must link. The text in how is shown on failure,
    // and its beginning is also tested below to prepare one case, so rewording it can change what
    // is run.
    struct Pick {
        const char *how;
        std::function<void(QComboBox *)> pick;
        QString linked;  // "" when nobody is chosen
    };
    // The row is captured by value because the returned function runs after pickRow has ended.
    const auto pickRow = [](int row) { return [row](QComboBox *box) { box->setCurrentIndex(row); }; };
    // The match counts rows of the filtered completion model, not of the box. Emitting activated
    // with that model's index stands for the user's click on the row.
    const auto typeAndPick = [](const QString &typed, int match) {
        return [typed, match](QComboBox *box) {
            // The filtered popup offers the matches; the user takes one of them.
            box->lineEdit()->setText(typed);
            box->completer()->setCompletionPrefix(typed);
            Q_EMIT box->completer()->activated(box->completer()->completionModel()->index(match, 0));
        };
    };
    // No completer signal follows, so the person has to be found from the text alone. That works
    // for a name held by one person and must link nobody when several share it.
    const auto typeOnly = [](const QString &typed) {
        return [typed](QComboBox *box) { box->lineEdit()->setText(typed); };
    };
    for (const bool isNew : {true, false}) {
        // A new person may link anyone; the saved 张三 (p1) only the others.
        const QStringList ids = isNew ? QStringList{"p1", "p2", "p5", "p6"} : QStringList{"p2", "p5", "p6"};
        // The last row is p6 in both runs: row 3 of four for a new person, row 2 of three for a
        // saved one.
        const int lastZhang = int(ids.size()) - 1;
        // The filtered popup for 张三 lists p1, p5 and p6 for a new person, so match 1 is p5. For
        // the saved p1 it lists p5 and p6, so match 1 is p6.
        const Pick picks[] = {
            {"the last 张三 picked in the menu", pickRow(lastZhang), "p6"},
            {"the second 张三 of the filtered popup", typeAndPick("张三", 1), isNew ? "p5" : "p6"},
            {"a unique name typed in full", typeOnly("李四"), "p2"},
            {"a shared name typed without a pick", typeOnly("张三"), ""},
        };
        for (const Pick &p : picks) {
            SCOPED_TRACE(std::string(isNew ? "new person: " : "saved person: ") + p.how);
            // Notices and requests pile up across rounds. Without clearing them, a wait could be
            // met by an earlier round's notice and first() could return an earlier request.
            bars.clear();
            ctx.server.clearRequests();
            if (isNew) {
                open(std::nullopt);
            } else {
                ctx.server.onJson("GET", "/person-relations/", 200, QJsonArray{});
                open(Person(person("p1", "张三")));
                panel->setExpanded(true);
            }
            // A QPointer turns null if the dialog is deleted, which lets the checks below test it
            // before use.
            QPointer<AppDialog> dialog = dialogFrom("addRelationButton");
            auto *who = dialog->findChild<QComboBox *>("relatedPersonBox");
            QList<QString> offered;
            for (int i = 0; i < who->count(); ++i)
                offered << who->itemData(i).toString();
            // The item data carries the person's id, the one thing that tells the rows named 张三
            // apart. The same order makes a position in ids a row of the box.
            ASSERT_EQ(offered, ids);
            // A choice left over from before the typing would link p2 here, so the text must
            // override the earlier row.
            if (QString(p.how).startsWith("a shared"))
                who->setCurrentIndex(int(ids.indexOf("p2")));  // 李四 was chosen, then the field says 张三
            p.pick(who);
            dialog->findChild<QPushButton *>("confirmAddButton")->click();
            // Nothing may be stored or sent when the name is ambiguous: the notice appears, the
            // dialog stays open, and both the pending list and the requests are empty.
            if (p.linked.isEmpty()) {
                test::spinUntil([&] { return bars.contains("请选择关联人"); });
                EXPECT_TRUE(dialog && dialog->isVisible());
                EXPECT_TRUE(page->pendingRelations().isEmpty());
                EXPECT_EQ(ctx.server.count("POST", "/person-relations/"), 0);
                if (dialog)
                    dialog->reject();
                waitClosed();
            } else {
                waitClosed();
                if (isNew) {
                    // Each round opens a fresh page, so exactly one pending relation is expected
                    // however many rounds came before.
                    ASSERT_EQ(page->pendingRelations().size(), 1);
                    EXPECT_EQ(page->pendingRelations().first().toJson()["related_person_id"], p.linked);
                } else {
                    test::spinUntil([&] { return bars.contains("关系已添加"); });
                    const QJsonObject body =
                        FakeServer::jsonBody(ctx.server.requestsTo("POST", "/person-relations/").first());
                    EXPECT_EQ(body["related_person_id"], p.linked);
                }
            }
            // The page is taken off before the next round pushes its own, so pages do not stack up
            // under the dialogs.
            nav->pop();
            EXPECT_TRUE(test::settle());
        }
    }
}
