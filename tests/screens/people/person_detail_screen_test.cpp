/*
 * Drives the contact form from opening to saving against a scripted server and checks both what
 * the page shows and the exact JSON it sends. The fixture's constructor sets default replies, a
 * test replaces those it needs, and open() then builds the page, whose first requests go out
 * straight away. Edits go through the page's own widgets, save() presses the button and waits, and
 * lastBody() reads the request back. The later tests cover relations created along with a person,
 * the related records card, dialling, tags and the result that the static open() hands to its
 * caller.
 */
#include "models/relation_types.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/relation_type_store.h"
#include "screens/people/contact_editor.h"
#include "screens/people/person_detail_screen.h"
#include "screens/people/phone_dialer.h"
#include "screens/people/related_records_card.h"
#include "screens/people/relation_type_field.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/task_service.h"
#include "services/transaction_service.h"
#include "widgets/async_submit_button.h"
#include "widgets/chip_row.h"
#include "widgets/navigator.h"
#include "widgets/page_app_bar.h"
#include "widgets/tag_editor.h"
#include "widgets/text_form_field.h"
#include "widgets/toast_host.h"
#include "widgets/type_field.h"

#include "support/async_test.h"
#include "support/person_page_fixture.h"
#include "support/qt_printers.h"
#include "support/settle.h"
#include "support/shown_text.h"
#include "support/table_dump.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

// Wraps items in the reply format of a paged list. The page size matches the 500 the form asks
// for, so one page holds everyone.
QJsonObject pageOf(const QJsonArray &items)
{
    return QJsonObject{{"items", items}, {"total", items.size()}, {"page", 1}, {"page_size", 500}};
}

// A full record as the server stores it. The single phone field repeats the first entry of the
// contacts list, so a test that clears the contacts can see whether the old field is cleared with
// them.
const QJsonObject kSaved{
    {"id", "p1"},
    {"user_id", "u1"},
    {"name", "张三"},
    {"company", "Moss"},
    {"title", "工程师"},
    {"notes", "老同学"},
    {"phone", "138"},
    {"contacts",
     QJsonArray{QJsonObject{{"type", "phone"}, {"value", "138"}}, QJsonObject{{"type", "qq"}, {"value", "7"}}}},
    {"tags", QJsonArray{"a", "b"}},
    {"value_score", 80},
    {"my_relation_type", "朋友"},
};

// The form stands on the navigator's placeholder page, so a test can open it
// anew; the navigator takes it when it goes.
class PersonFormPageTest : public PersonPageFixture {
protected:
    PersonFormPageTest()
    {
        ctx.server.onJson("GET", "/persons/", 200,
                          pageOf({kSaved, QJsonObject{{"id", "p2"}, {"user_id", "u1"}, {"name", "李四"}}}));
        // Any person id gets this record, so a test that opens somebody else has to replace the
        // reply first, or the reload would fill the form with 张三.
        ctx.server.onJson("GET", "/persons/*", 200, kSaved);
        ctx.server.onJson("POST", "/persons/", 201, QJsonObject{{"id", "new1"}, {"name", "x"}});
        // Answers an update with the body that was sent, plus the ids a stored record has. For
        // /persons/p1 the text before the first slash is section 0 and persons is section 1, so
        // section 2 is p1.
        ctx.server.onHandler("PUT", "/persons/*", [](const RestRequest &r) {
            QJsonObject reply = FakeServer::jsonBody(r);
            reply.insert("id", r.path.section('/', 2, 2));
            reply.insert("user_id", "u1");
            return RestReply::json(200, toJsonBytes(reply));
        });
        ctx.server.onJson("POST", "/person-relations/", 201, QJsonObject{{"id", "r1"}});
        ctx.server.onJson("GET", "/tasks/*", 200, QJsonArray{});
        ctx.server.onJson("GET", "/transactions/*", 200, QJsonArray{});
    }

    // `settled`: wait for the page's first requests to be answered.
    PersonDetailScreen *open(std::optional<Person> person = std::nullopt, bool settled = true)
    {
        // Removes the form left by an earlier call, so a test can open several in turn. The page
        // is a plain child of the placeholder and not pushed on the navigator, so it outlives its
        // closed signal and can still be read after a save.
        delete page;
        closes = 0;
        page = new PersonDetailScreen(*stores, std::move(person), nav->currentPage());
        page->resize(nav->size());
        page->show();
        // Counts the signal, so a test can tell a form that closed once from one that stayed open
        // or closed twice.
        QObject::connect(page, &PersonDetailScreen::closed, [this] { ++closes; });
        if (settled) {
            EXPECT_TRUE(test::settle());
        }
        return page;
    }

    // Presses save and waits until the button stops loading. A press that is refused at once, as
    // with an empty name, passes the wait immediately. Settling then lets messages and follow-up
    // requests through.
    void save()
    {
        page->saveButton()->click();
        test::spinUntil([&] { return !page->saveButton()->isLoading(); });
        EXPECT_TRUE(test::settle());
    }

    // Returns the JSON of the newest matching request, or an empty object if none was sent, so a
    // missing request shows up as a failed comparison and not as a crash.
    QJsonObject lastBody(const QByteArray &method, const QString &path)
    {
        const QList<RestRequest> sent = ctx.server.requestsTo(method, path);
        return sent.isEmpty() ? QJsonObject() : FakeServer::jsonBody(sent.last());
    }

    // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand to
    // make the editor take the text as user input.
    void typeValue(int row, const QString &text)
    {
        QLineEdit *edit = page->contactEditor()->valueEdit(row);
        edit->setText(text);
        Q_EMIT edit->textEdited(text);
    }

    // QComboBox emits activated for a user's choice and not for setCurrentIndex, hence the signal
    // by hand. The type must be one the menu offers, because findData returns -1 for others and
    // that clears the selection.
    void pickKind(int row, const QString &type)
    {
        QComboBox *box = page->contactEditor()->kindBox(row);
        const int index = box->findData(type);
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
        EXPECT_TRUE(test::settle());
    }

    // A cache whose people table is gone, so every write of a person fails.
    void breakCache() { test::dropTable(ctx.database().path(), QStringLiteral("persons")); }

    PersonDetailScreen *page = nullptr;
    int closes = 0;
};

TEST_F(PersonFormPageTest, ANewPersonOpensEmptyAndLoadsOnlyThePeople)
{
    open();
    EXPECT_TRUE(page->isNew());
    EXPECT_EQ(page->title(), QStringLiteral("新增联系人"));
    EXPECT_EQ(page->nameField()->text(), "");
    EXPECT_EQ(page->valueScoreField()->text(), "0");
    // A new person starts with this relation type, which is also what a blank choice falls back to
    // on saving.
    EXPECT_EQ(page->myRelationType(), QStringLiteral("我的联系人"));
    EXPECT_EQ(page->relationField()->typeField()->value(), QStringLiteral("我的联系人"));
    EXPECT_EQ(page->contactEditor()->rowCount(), 0);
    EXPECT_TRUE(page->contactEditor()->emptyHint()->isVisible());
    EXPECT_TRUE(page->tagEditor()->tags().isEmpty());
    EXPECT_EQ(page->relatedCard(), nullptr);

    ASSERT_TRUE(test::spinUntil([&] { return page->allPersons().size() == 2; }));
    const QList<RestRequest> lists = ctx.server.requestsTo("GET", "/persons/");
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first().queryValue("page_size"), "500");
    EXPECT_EQ(stores->persons().loadedPersons().size(), 2);
    EXPECT_EQ(page->personNameById(QStringLiteral("p2")), QStringLiteral("李四"));
    EXPECT_EQ(page->personNameById(QStringLiteral("nobody")), std::nullopt);
    EXPECT_EQ(page->personNameById(QStringLiteral("")), std::nullopt);
    // Without an id there is nothing to reload and nothing to relate to, so the person, task and
    // transaction requests are all left out.
    EXPECT_EQ(ctx.server.count("GET", "/persons/p1"), 0);
    EXPECT_EQ(ctx.server.count("GET", "/tasks/"), 0);
    EXPECT_EQ(ctx.server.count("GET", "/transactions/"), 0);

    // A record without an id is a new person too.
    open(Person(QJsonObject{{"name", "无号"}}));
    EXPECT_TRUE(page->isNew());
    // The title depends on whether a record was handed in, while isNew() depends on its id. A
    // record without an id therefore counts as new under the detail title.
    EXPECT_EQ(page->title(), QStringLiteral("联系人详情"));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("无号"));
    EXPECT_EQ(page->relatedCard(), nullptr);
}

TEST_F(PersonFormPageTest, ACreateSendsTheFormAsTyped)
{
    open();
    // Two spaces count as a name, because just a truly empty one is refused. The text fields are
    // sent untrimmed, unlike the contact values and tags below.
    page->nameField()->setText(QStringLiteral("  "));
    page->companyField()->setText(QStringLiteral(" Acme "));
    page->titleField()->setText(QStringLiteral(" CTO"));
    page->notesEdit()->setPlainText(QStringLiteral("备注 "));
    page->valueScoreField()->setText(QStringLiteral(" 150 "));
    // New rows start as phone, so rows 0 and 1 need no kind picked.
    for (int i = 0; i < 5; ++i)
        page->contactEditor()->addContact();
    typeValue(0, QStringLiteral(" 138 "));
    typeValue(1, QStringLiteral("139"));
    pickKind(2, QStringLiteral("landline"));
    typeValue(2, QStringLiteral("010"));
    pickKind(3, QStringLiteral("wechat"));
    // A row holding just spaces is dropped, which is why five rows give four contacts and an empty
    // wechat field.
    typeValue(3, QStringLiteral("  "));
    pickKind(4, QStringLiteral("email"));
    typeValue(4, QStringLiteral("a@b "));
    page->tagEditor()->showInput();
    page->tagEditor()->addTag(QStringLiteral(" 同学 "));
    page->tagEditor()->showInput();
    page->tagEditor()->addTag(QStringLiteral("x,y"));
    save();

    ASSERT_EQ(ctx.server.count("POST", "/persons/"), 1);
    const QJsonObject body = lastBody("POST", "/persons/");
    EXPECT_EQ(body["name"], "  ");
    EXPECT_EQ(body["company"], " Acme ");
    EXPECT_EQ(body["title"], " CTO");
    EXPECT_EQ(body["notes"], "备注 ");
    EXPECT_EQ(body["value_score"], 150);
    // The single fields are filled from the rows: phone takes the first phone row, 138 and not
    // 139, with its spaces trimmed. A kind without a usable row, such as address, is sent as an
    // empty string.
    EXPECT_EQ(body["phone"], "138");
    EXPECT_EQ(body["email"], "a@b");
    EXPECT_EQ(body["wechat"], "");
    EXPECT_EQ(body["address"], "");
    EXPECT_EQ(
        body["contacts"],
        (QJsonArray{QJsonObject{{"type", "phone"}, {"value", "138"}}, QJsonObject{{"type", "phone"}, {"value", "139"}},
                    QJsonObject{{"type", "landline"}, {"value", "010"}},
                    QJsonObject{{"type", "email"}, {"value", "a@b"}}}));
    // A tag typed with a comma reaches the server as two.
    EXPECT_EQ(body["tags"], (QJsonArray{"同学", "x", "y"}));
    EXPECT_EQ(body["my_relation_type"], "我的联系人");
    EXPECT_EQ(body["category"], "other");

    EXPECT_TRUE(bars.contains(QStringLiteral("添加成功")));
    EXPECT_EQ(closes, 1);
    // The people list is reloaded from its first page.
    EXPECT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/persons/") == 2; }));
}

TEST_F(PersonFormPageTest, ValueScoresAndABlankRelation)
{
    // The score is read as a whole number or not at all: 85.5 becomes 0 and not 85. Values outside
    // 0 to 100 are sent as they are.
    const struct {
        QString typed;
        qint64 sent;
    } cases[] = {{"", 0}, {"abc", 0}, {"85.5", 0}, {"150", 150}, {"-5", -5}};
    for (const auto &c : cases) {
        open();
        page->nameField()->setText(QStringLiteral("甲"));
        page->valueScoreField()->setText(c.typed);
        // Emits the field's signal with just spaces, which has to end up as the default type in
        // the request.
        Q_EMIT page->relationField()->typeField()->changed(QStringLiteral("  "));
        save();
        EXPECT_EQ(lastBody("POST", "/persons/")["value_score"], c.sent) << c.typed.toStdString();
        EXPECT_EQ(lastBody("POST", "/persons/")["my_relation_type"], "我的联系人");
    }
}

TEST_F(PersonFormPageTest, AnEmptyNameOrNoTokenSendsNothing)
{
    open();
    save();
    EXPECT_EQ(page->nameField()->errorText(), QStringLiteral("请输入姓名"));
    EXPECT_EQ(ctx.server.count("POST", "/persons/"), 0);
    EXPECT_EQ(closes, 0);

    // The name is filled in this time, so the save gets past the name check and reaches the one
    // for the sign-in.
    test::await(stores->auth().logout());
    open();
    page->nameField()->setText(QStringLiteral("甲"));
    save();
    EXPECT_TRUE(bars.contains(QStringLiteral("请先登录")));
    EXPECT_EQ(ctx.server.count("POST", "/persons/"), 0);
    EXPECT_EQ(closes, 0);
}

TEST_F(PersonFormPageTest, AFailedCreateKeepsTheFormOpen)
{
    open();
    // Failing the server alone is not enough to make a create fail: with an unreachable server a
    // person still counts as added, as the pending relations test shows. The cache is broken after
    // open(), so the form loads normally.
    breakCache();
    ctx.server.onJson("POST", "/persons/", 500, QJsonObject{{"detail", "boom"}});
    page->nameField()->setText(QStringLiteral("甲"));
    page->companyField()->setText(QStringLiteral("Moss"));
    save();
    EXPECT_TRUE(bars.contains(QStringLiteral("添加失败，请稍后重试")));
    EXPECT_FALSE(bars.contains(QStringLiteral("添加成功")));
    EXPECT_EQ(closes, 0);
    // What was typed stays and the button works again, so the user can press save once more.
    EXPECT_EQ(page->companyField()->text(), "Moss");
    EXPECT_TRUE(page->saveButton()->isEnabled());
}

TEST_F(PersonFormPageTest, AFailedUpdateKeepsTheFormOpen)
{
    // With the reload refused, the form keeps the partial record it was opened with. This has to
    // be set before open(), which sends that request.
    ctx.server.onJson("GET", "/persons/*", 404, QJsonObject{{"detail", "not found"}});
    open(Person(QJsonObject{{"id", "gone"}, {"name", "某人"}}));
    breakCache();
    ctx.server.onJson("PUT", "/persons/*", 500, QJsonObject{{"detail", "boom"}});
    save();
    EXPECT_FALSE(bars.contains(QStringLiteral("保存成功")));
    EXPECT_TRUE(bars.contains(QStringLiteral("更新失败，请稍后重试")));
    EXPECT_EQ(closes, 0);
}

TEST_F(PersonFormPageTest, ADoublePressCreatesOnce)
{
    ctx.server.on("POST", "/persons/",
                  RestReply{201, toJsonBytes(QJsonObject{{"id", "new1"}}), "application/json", 200});
    open();
    page->nameField()->setText(QStringLiteral("甲"));
    page->saveButton()->click();
    EXPECT_FALSE(page->saveButton()->isEnabled());
    // The first press disables the button and click() does nothing on a disabled button, so the
    // second press sends no request.
    page->saveButton()->click();
    test::spinUntil([&] { return closes == 1; });
    EXPECT_EQ(ctx.server.count("POST", "/persons/"), 1);
}

TEST_F(PersonFormPageTest, AnEditSendsClearedFieldsExplicitly)
{
    open(Person(kSaved));
    EXPECT_EQ(page->title(), QStringLiteral("联系人详情"));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("张三"));
    EXPECT_EQ(page->valueScoreField()->text(), "80");
    EXPECT_EQ(page->tagEditor()->tags(), (QStringList{"a", "b"}));
    EXPECT_EQ(page->relationField()->typeField()->value(), QStringLiteral("朋友"));
    ASSERT_EQ(page->contactEditor()->rowCount(), 2);
    // Wait for the reload before editing, so that the cleared fields are compared with the full
    // record from the server.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/persons/p1") == 1; }));
    EXPECT_TRUE(test::settle());

    page->companyField()->setText(QString());
    page->notesEdit()->setPlainText(QString());
    // Removed from the end, because taking out row 0 first would turn row 1 into row 0.
    page->contactEditor()->removeContact(1);
    page->contactEditor()->removeContact(0);
    page->tagEditor()->removeTag(QStringLiteral("a"));
    page->tagEditor()->removeTag(QStringLiteral("b"));
    save();

    ASSERT_EQ(ctx.server.count("PUT", "/persons/p1"), 1);
    const QJsonObject body = lastBody("PUT", "/persons/p1");
    EXPECT_EQ(body["name"], QStringLiteral("张三"));
    EXPECT_EQ(body["company"], "");
    EXPECT_EQ(body["title"], QStringLiteral("工程师"));
    EXPECT_EQ(body["notes"], "");
    EXPECT_EQ(body["contacts"], QJsonArray());
    // The record had a phone of 138, so leaving these keys out could keep the old number on the
    // server. They are sent as empty strings to clear it.
    for (const char *key : {"phone", "email", "wechat", "address"})
        EXPECT_EQ(body[key], "") << key;
    EXPECT_EQ(body["tags"], QJsonArray());
    EXPECT_EQ(body["value_score"], 80);
    EXPECT_EQ(body["my_relation_type"], QStringLiteral("朋友"));
    EXPECT_EQ(body["category"], "other");
    // The 13 keys are the four text fields, contacts, its four single fields, tags, value_score,
    // my_relation_type and category. The id travels in the path and is not repeated in the body.
    EXPECT_EQ(body.size(), 13);
    EXPECT_TRUE(bars.contains(QStringLiteral("保存成功")));
    EXPECT_EQ(closes, 1);
}

TEST_F(PersonFormPageTest, APartialRecordWhoseReloadFailsKeepsTheServersOtherFields)
{
    ctx.server.onJson("GET", "/persons/*", 404, QJsonObject{{"detail", "not found"}});
    open(Person(QJsonObject{{"id", "g1"}, {"name", "图谱人"}}));
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/persons/g1") == 1; }));
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("图谱人"));
    page->titleField()->setText(QStringLiteral("经理"));
    save();
    const QJsonObject body = lastBody("PUT", "/persons/g1");
    EXPECT_EQ(body["name"], QStringLiteral("图谱人"));
    EXPECT_EQ(body["title"], QStringLiteral("经理"));
    // These fields were neither in the record nor touched, and the reload that would have supplied
    // them failed. The form cannot know their values, so it leaves them out; sending its blanks
    // would wipe what the server holds.
    for (const char *key : {"company", "notes", "contacts", "phone", "tags", "value_score", "my_relation_type"})
        EXPECT_FALSE(body.contains(key)) << key;
}

TEST_F(PersonFormPageTest, TheFreshCopyRefillsTheForm)
{
    // The reply carries awkward values on purpose: an empty contacts list next to a phone, a blank
    // tag, a blank relation type and no score.
    ctx.server.onJson("GET", "/persons/*", 200,
                      QJsonObject{{"id", "p1"},
                                  {"user_id", "u1"},
                                  {"name", "新名"},
                                  {"contacts", QJsonArray{}},
                                  {"phone", "139"},
                                  {"tags", QJsonArray{"a", " ", "b"}},
                                  {"my_relation_type", "   "},
                                  {"introduced_by", "p2"},
                                  {"company", "新公司"}});
    // Not settled, so the next checks still see the old record.
    open(Person(QJsonObject{{"id", "p1"}, {"name", "旧名"}, {"value_score", 5}, {"my_relation_type", "同事"}}), false);
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("旧名"));
    EXPECT_EQ(page->myRelationType(), QStringLiteral("同事"));
    EXPECT_EQ(page->introducedBy(), std::nullopt);

    // The first record has no introducer, so its appearance marks the moment the fresh copy is in.
    ASSERT_TRUE(test::spinUntil([&] { return page->introducedBy().has_value(); }));
    EXPECT_EQ(page->introducedBy(), QStringLiteral("p2"));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("新名"));
    EXPECT_EQ(page->companyField()->text(), QStringLiteral("新公司"));
    // The fresh copy has no score, so the 5 from the older record gives way to 0 and does not
    // linger.
    EXPECT_EQ(page->valueScoreField()->text(), "0");
    EXPECT_EQ(page->tagEditor()->tags(), (QStringList{"a", "b"}));
    EXPECT_EQ(page->myRelationType(), QStringLiteral("我的联系人"));
    // The empty contacts list falls back to the single phone field, which becomes one row.
    ASSERT_EQ(page->contactEditor()->rowCount(), 1);
    EXPECT_EQ(page->contactEditor()->contacts().first(), (ContactEntry{"phone", "139"}));

    // Its first save sends the rows made from the legacy fields as the list.
    save();
    EXPECT_EQ(lastBody("PUT", "/persons/p1")["contacts"],
              (QJsonArray{QJsonObject{{"type", "phone"}, {"value", "139"}}}));
}

TEST_F(PersonFormPageTest, TheFreshCopyKeepsWhatWasTypedBeforeItArrived)
{
    RestReply late = RestReply::json(200,
                                     toJsonBytes(QJsonObject{{"id", "p1"},
                                                             {"user_id", "u1"},
                                                             {"name", "服务器名"},
                                                             {"company", "新公司"},
                                                             {"title", "服务器职位"},
                                                             {"notes", "服务器备注"},
                                                             {"my_relation_type", "客户"}}));
    // The delay leaves time to type before the fresh copy arrives.
    late.delayMs = 300;
    ctx.server.on("GET", "/persons/*", late);
    open(Person(QJsonObject{{"id", "p1"}, {"name", "旧名"}, {"title", "旧职位"}, {"my_relation_type", "同事"}}), false);
    page->nameField()->setText(QStringLiteral("我打的名字"));
    page->notesEdit()->setPlainText(QStringLiteral("我打的备注"));

    // The company was neither in the opened record nor typed, so its arrival shows that the reply
    // has been applied.
    ASSERT_TRUE(test::spinUntil([&] { return page->companyField()->text() == QStringLiteral("新公司"); }));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("我打的名字"));
    EXPECT_EQ(page->notesEdit()->toPlainText(), QStringLiteral("我打的备注"));
    // The title was filled in when the form opened but not edited, so the server's value replaces
    // it. What protects a field is an edit, not the fact that it holds text.
    EXPECT_EQ(page->titleField()->text(), QStringLiteral("服务器职位"));
    EXPECT_EQ(page->myRelationType(), QStringLiteral("客户"));

    save();
    const QJsonObject body = lastBody("PUT", "/persons/p1");
    // The request mixes both sources: typed name and notes, and the server's company and relation
    // type.
    EXPECT_EQ(body["name"], QStringLiteral("我打的名字"));
    EXPECT_EQ(body["notes"], QStringLiteral("我打的备注"));
    EXPECT_EQ(body["company"], QStringLiteral("新公司"));
    EXPECT_EQ(body["my_relation_type"], QStringLiteral("客户"));
}

TEST_F(PersonFormPageTest, AStoredTypeOutsideTheListIsOfferedAndKept)
{
    QJsonObject supplier = kSaved;
    supplier["my_relation_type"] = QStringLiteral("供应商");
    // The reload has to return the same type; the default reply would put 朋友 in its place.
    ctx.server.onJson("GET", "/persons/*", 200, supplier);
    open(Person(supplier));
    const QStringList names = page->relationField()->optionNames();
    EXPECT_EQ(names.last(), QStringLiteral("供应商"));
    // The unknown type is added once, behind the defaults, so the field can show it and a save
    // does not change it.
    EXPECT_EQ(names.size(), RelationTypeStore::defaults().size() + 1);
    EXPECT_EQ(page->relationField()->typeField()->value(), QStringLiteral("供应商"));
    save();
    EXPECT_EQ(lastBody("PUT", "/persons/p1")["my_relation_type"], QStringLiteral("供应商"));
}

TEST_F(PersonFormPageTest, PendingRelationsAreCreatedAfterTheNewPerson)
{
    // Builds a relation still without a person_id. An Undefined type leaves the key out, and the
    // label has spaces around it to show whether it is trimmed.
    const auto relation = [](const QString &related, const QJsonValue &type) {
        QJsonObject r{{"related_person_id", related}, {"relation_label", " 表哥 "}};
        if (!type.isUndefined())
            r.insert("relation_type", type);
        return r;
    };
    struct Case {
        const char *name;
        bool firstFails;
        bool offline;
        QString message;
    };
    const Case cases[] = {
        {"all created", false, false, QStringLiteral("联系人及人脉关系已添加")},
        {"one rejected", true, false, QStringLiteral("联系人已添加，但有 1 条关系保存失败：")},
        {"server unreachable", false, true, QStringLiteral("联系人已添加，但有 2 条关系保存失败：")},
    };
    for (const Case &c : cases) {
        // The message list and the request log outlive a round, so both are emptied for the counts
        // below to belong to this case.
        bars.clear();
        ctx.server.clearRequests();
        const RestReply unreachable{0, {}, {}, 0, true};
        ctx.server.on("POST", "/persons/",
                      c.offline ? unreachable : RestReply::json(201, toJsonBytes(QJsonObject{{"id", "new1"}})));
        ctx.server.on("POST", "/person-relations/",
                      c.offline ? unreachable : RestReply::json(201, toJsonBytes(QJsonObject{{"id", "r1"}})));
        // The queued reply is used up by the first relation, and the standing reply then answers
        // the second. That makes exactly one failure.
        if (c.firstFails)
            ctx.server.enqueueJson("POST", "/person-relations/", 500, QJsonObject{{"detail", "boom"}});
        open();
        page->nameField()->setText(QStringLiteral("甲"));
        page->addPendingRelation(PersonRelation(relation(QStringLiteral("p2"), QStringLiteral("朋友"))));
        page->addPendingRelation(PersonRelation(relation(QString(), QStringLiteral("同事"))));  // passed over
        page->addPendingRelation(PersonRelation(relation(QStringLiteral("p3"), QJsonValue::Undefined)));
        save();
        // The form closes even if relations fail, because the person exists by then and a second
        // save would create another one.
        ASSERT_EQ(closes, 1) << c.name;
        ASSERT_EQ(bars.size(), 1) << c.name;
        // Compares just the beginning, since the failure messages go on after the colon.
        EXPECT_TRUE(bars.first().startsWith(c.message)) << c.name << " " << bars.first().toStdString();
        if (c.offline)
            continue;
        const QList<RestRequest> sent = ctx.server.requestsTo("POST", "/person-relations/");
        // Both relations with a related person are sent even when the first is rejected, so one
        // failure does not hold back the next.
        ASSERT_EQ(sent.size(), 2) << c.name;
        const QJsonObject second = FakeServer::jsonBody(sent.last());
        // This id comes from the reply to the create, so the relations cannot be sent until that
        // reply is in.
        EXPECT_EQ(second["person_id"], "new1");
        EXPECT_EQ(second["related_person_id"], "p3");
        // A relation without a type is sent as friend, and its label goes out with its spaces.
        EXPECT_EQ(second["relation_type"], "friend");
        EXPECT_EQ(second["relation_label"], QStringLiteral(" 表哥 "));
    }
}

TEST_F(PersonFormPageTest, RelatedTasksAndTransactionsAreShown)
{
    ctx.server.onJson("GET", "/tasks/*", 200,
                      QJsonArray{QJsonObject{{"id", "t1"}, {"title", "寄书"}, {"status", "completed"}},
                                 QJsonObject{{"id", "t2"}, {"title", "约饭"}, {"status", "cancelled"}},
                                 QJsonObject{{"id", "t3"}, {"title", "回电"}, {"status", "pending"}}});
    // The first transaction has no description, so its line takes its title from the type, here
    // 其他. The direction decides the sign, and amounts are shown with two decimals: 12.5 becomes
    // -¥12.50.
    ctx.server.onJson(
        "GET", "/transactions/*", 200,
        QJsonArray{QJsonObject{{"id", "x1"}, {"type", "other"}, {"direction", "expense"}, {"amount", 12.5}},
                   QJsonObject{{"id", "x2"}, {"description", "还款"}, {"direction", "income"}, {"amount", 100}}});
    open(Person(kSaved));
    RelatedRecordsCard *card = page->relatedCard();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->isExpanded());
    ASSERT_TRUE(test::spinUntil([&] { return page->relatedTransactions().size() == 2; }));
    EXPECT_FALSE(page->loadingRelated());
    EXPECT_FALSE(card->isLoading());
    EXPECT_EQ(ctx.server.requestsTo("GET", "/tasks/").first().queryValue("person_id"), "p1");
    EXPECT_EQ(ctx.server.requestsTo("GET", "/transactions/").first().queryValue("person_id"), "p1");

    // Of three tasks just the completed one counts as done, so the cancelled and the pending one
    // give 未完成2. One of the two transactions is an expense, hence 支出1. The lines can be read while
    // the card is still collapsed.
    const QStringList lines = card->shownLines();
    for (const QString &line :
         {QStringLiteral("3 项"), QStringLiteral("关联任务 · 未完成2"), QStringLiteral("2 笔"),
          QStringLiteral("关联记账 · 支出1"), QStringLiteral("相关任务"), QStringLiteral("寄书|已完成"),
          QStringLiteral("相关记账"), QStringLiteral("其他|-¥12.50"), QStringLiteral("还款|+¥100.00")})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " in " << lines.join(" / ").toStdString();

    card->header()->click();
    EXPECT_TRUE(card->isExpanded());
}

TEST_F(PersonFormPageTest, RelatedTitlesThatLookLikeMarkupAreShownAsWritten)
{
    // A QLabel may take such text for rich text. Shown as markup, the tags would vanish, &amp;
    // would shrink to a single character and the image tag would leave no text at all.
    const QStringList titles{"<b>寄书</b>", "a &amp; <i>b</i>", "<img src=x>"};
    ctx.server.onJson("GET", "/tasks/*", 200,
                      QJsonArray{QJsonObject{{"id", "t1"}, {"title", titles[0]}, {"status", "pending"}}});
    ctx.server.onJson("GET", "/transactions/*", 200,
                      QJsonArray{QJsonObject{{"id", "x1"}, {"description", titles[1]}, {"amount", 1}},
                                 QJsonObject{{"id", "x2"}, {"description", titles[2]}, {"amount", 2}}});
    open(Person(kSaved));
    ASSERT_TRUE(test::spinUntil([&] { return page->relatedTransactions().size() == 2; }));
    RelatedRecordsCard *card = page->relatedCard();
    card->header()->click();
    EXPECT_TRUE(test::settle());
    QStringList shown;
    for (QLabel *label : card->findChildren<QLabel *>(QStringLiteral("relatedTitle")))
        shown << test::shownText(label);
    // The task's title comes first and the two transactions follow in the order of the reply, so
    // the list can be compared as a whole.
    EXPECT_EQ(shown, titles);
}

TEST_F(PersonFormPageTest, NoRelatedRecordsShowsTheEmptyLine)
{
    open(Person(kSaved));
    // The default replies are empty lists, so this waits for the transaction request to be sent,
    // which is earlier than its reply.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/transactions/") == 1; }));
    // The line follows once both replies are in.
    EXPECT_TRUE(test::spinUntil([&] {
        return page->relatedCard()->shownLines().contains(QStringLiteral("暂无关联数据，可在任务或记账时关联此人"));
    }));
}

TEST_F(PersonFormPageTest, ContactRowsAndDialling)
{
    QList<QUrl> dialled;
    bool canOpen = true;
    // The record has no id, so no reload can replace these rows. They cover a kind outside the
    // menu, a number with punctuation and a blank landline.
    open(Person(QJsonObject{{"name", "甲"},
                            {"contacts",
                             QJsonArray{QJsonObject{{"type", "fax"}, {"value", "9"}},
                                        QJsonObject{{"type", "phone"}, {"value", "+86 (138) 00-1"}},
                                        QJsonObject{{"type", "landline"}, {"value", "  "}}}}}));
    // Takes the place of the system dialler. canOpen is captured by reference, so the test can
    // later switch to a dialler that refuses.
    page->dialLauncher = [&](const QUrl &url) {
        dialled << url;
        return canOpen;
    };
    ContactEditor *editor = page->contactEditor();
    // A kind the menu lacks shows as 手机 with the generic hint, and keeps its kind.
    EXPECT_EQ(editor->kindBox(0)->currentText(), QStringLiteral("手机"));
    EXPECT_EQ(editor->valueEdit(0)->placeholderText(), QStringLiteral("请输入内容"));
    // The row has a value but its kind, fax, is not one to call. Row 2 is the opposite case: a
    // landline without a number yet.
    EXPECT_TRUE(editor->callButton(0)->isHidden());
    EXPECT_EQ(editor->contacts().first().type, "fax");
    EXPECT_FALSE(editor->callButton(1)->isHidden());
    EXPECT_TRUE(editor->callButton(2)->isHidden());
    EXPECT_EQ(editor->valueEdit(2)->placeholderText(), QStringLiteral("请输入固定电话"));

    editor->callButton(1)->click();
    ASSERT_EQ(dialled.size(), 1);
    EXPECT_EQ(dialled.first().scheme(), "tel");
    // The plus sign and the digits stay, while spaces, brackets and the hyphen go.
    EXPECT_EQ(dialled.first().path(), "+86138001");

    canOpen = false;
    editor->callButton(1)->click();
    // The message quotes the number as it was written, not the stripped form that was dialled.
    EXPECT_TRUE(bars.contains(QStringLiteral("无法拨号：+86 (138) 00-1")));

    // Typing shows the call button; a value without digits dials nothing.
    typeValue(2, QStringLiteral("转分机"));
    EXPECT_FALSE(editor->callButton(2)->isHidden());
    editor->callButton(2)->click();
    // Still the two calls from row 1, since the third press found no digits and did not reach the
    // launcher.
    EXPECT_EQ(dialled.size(), 2);

    // Picking a kind keeps the value.
    pickKind(0, QStringLiteral("qq"));
    // The row moves from fax to qq and keeps its 9; just the hint changes with the kind.
    EXPECT_EQ(editor->contacts().first(), (ContactEntry{"qq", "9"}));
    EXPECT_EQ(editor->valueEdit(0)->placeholderText(), QStringLiteral("请输入QQ号"));
}

TEST_F(PersonFormPageTest, TagsAreAddedOnce)
{
    open();
    TagEditor *tags = page->tagEditor();
    EXPECT_FALSE(tags->inputField()->isVisible());
    tags->addButton()->click();
    EXPECT_TRUE(tags->isInputShown());
    EXPECT_TRUE(tags->inputField()->isVisible());
    // A blank tag is ignored and leaves the input open, whereas a real one closes and empties it.
    tags->addTag(QStringLiteral("  "));
    EXPECT_TRUE(tags->isInputShown());
    tags->inputField()->setText(QStringLiteral("客户"));
    QTest::keyClick(tags->inputField()->edit(), Qt::Key_Return);
    EXPECT_EQ(tags->tags(), QStringList{QStringLiteral("客户")});
    EXPECT_FALSE(tags->isInputShown());
    EXPECT_EQ(tags->inputField()->text(), "");

    tags->showInput();
    // The same tag again, this time through the button. It is not added a second time, but the
    // input closes as after a normal add.
    tags->inputField()->setText(QStringLiteral("客户"));
    tags->confirmButton()->click();
    EXPECT_EQ(tags->tags().size(), 1);
    EXPECT_FALSE(tags->isInputShown());

    // Sends the signal of the chip's delete button directly, then lets the editor settle before
    // the tags are read.
    Q_EMIT tags->chips()->deleteRequested(QStringLiteral("客户"));
    EXPECT_TRUE(test::settle());
    EXPECT_TRUE(tags->tags().isEmpty());
}

// Completes with what open() gave.
QCoro::Task<void> openAndRecord(QWidget *context, AppStores &stores, std::optional<Person> person,
                                std::optional<bool> &result)
{
    // The result stays empty until the page is done, which lets a caller tell waiting from an
    // answer of false. It is written through a reference, so it must outlive the coroutine; the
    // test declares it before the task.
    result = co_await PersonDetailScreen::open(context, stores, std::move(person));
}

TEST_F(PersonFormPageTest, OpenReportsWhetherTheClosedPageSaved)
{
    for (const bool doSave : {false, true}) {
        std::optional<bool> result;
        auto task = openAndRecord(nav->currentWidget(), *stores, Person(kSaved), result);
        // The coroutine runs as far as its first wait before the call returns, so the new page is
        // already on top of the navigator.
        auto *opened = qobject_cast<PersonDetailScreen *>(nav->currentPage());
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(test::settle());
        if (doSave) {
            opened->saveButton()->click();
        } else {
            // Leaving through the back button closes the page without a save, which has to come
            // back as false.
            opened->appBar()->backButton()->click();
        }
        ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, doSave);
        // The page is gone from the navigator, with just the placeholder left, so the next round
        // starts from the same state.
        EXPECT_EQ(nav->depth(), 1);
    }

    // A page destroyed without closing never leaves the caller waiting.
    std::optional<bool> result;
    auto task = openAndRecord(nav->currentWidget(), *stores, std::nullopt, result);
    // Destroys the page while the coroutine still waits for it. The wait has to end with false, as
    // for a page left without saving.
    delete nav->currentPage();
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

}  // namespace
