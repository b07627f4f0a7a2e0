/*
 * Drives a relation type field and the editor dialog it opens, with a fake server and a preference
 * file behind the stores. A test may first put people into the store with carry(), then opens the
 * editor by clicking the field's button and works it through its widgets or by calling its
 * methods. Results are read from the editor's type list and message, the preferences, the requests
 * the server received and the names collected in `reported`. Renaming and closing the dialog
 * finish later than the call that starts them, so those checks spin the event loop first.
 */
#include "models/relation_types.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/relation_type_store.h"
#include "screens/people/relation_type_field.h"
#include "screens/people/relation_types_editor.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/preferences.h"
#include "utils/detached_task.h"
#include "widgets/text_prompt_dialog.h"
#include "widgets/type_field.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/person_page_fixture.h"
#include "support/person_records.h"
#include "support/qt_printers.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

class RelationTypeFieldTest : public PersonPageFixture {
protected:
    RelationTypeFieldTest() : PersonPageFixture(Start::bare)
    {
        signIn();
        showNavigator(600, 800);
        // Echoes the sent fields back as the saved person. The id comes from the path:
        // "/persons/a" splits at '/' into an empty part, "persons" and "a", so section 2 is "a".
        ctx.server.onHandler("PUT", "/persons/*", [](const RestRequest &r) {
            QJsonObject reply = FakeServer::jsonBody(r);
            reply.insert("id", r.path.section('/', 2, 2));
            reply.insert("user_id", "u1");
            return RestReply::json(200, toJsonBytes(reply));
        });
        ctx.server.onJson("GET", "/persons/", 200, QJsonObject{{"items", QJsonArray{}}});
    }
    // Members die in reverse order, so without this the field would outlive `reported`, which its
    // connected lambda writes to.
    ~RelationTypeFieldTest() override { field.reset(); }

    // Fills the store directly, without a request to the server; each person's id doubles as the
    // name.
    void carry(const QList<std::pair<const char *, const char *>> &people)
    {
        QList<QJsonObject> maps;
        for (const auto &[id, type] : people)
            maps.append(QJsonObject{{"id", id}, {"user_id", "u1"}, {"name", id}, {"my_relation_type", type}});
        stores->persons().setAll(test::people(maps));
    }

    // Opens the editor from a field showing `value`; the field's reports land in `reported`.
    RelationTypesEditor *openEditor(const QString &value)
    {
        // The field has both an owner here and a parent widget. It has to be destroyed before the
        // page, or the page would delete it as a child and the pointer would delete it again.
        field = std::make_unique<RelationTypeField>(*stores, nav->currentPage());
        field->setValue(value);
        field->show();
        // Connected after setValue, so nothing the initial value might emit ends up in `reported`.
        QObject::connect(field.get(), &RelationTypeField::changed, [this](const QString &name) { reported << name; });
        field->typeField()->actionButton()->click();
        RelationTypesEditor *editor = nullptr;
        // The condition stores the dialog as it finds it. On a timeout the result is null, hence
        // the ASSERT_NE after the calls to this helper.
        test::spinUntil([&] { return (editor = test::openDialog<RelationTypesEditor>(nav.get())) != nullptr; });
        return editor;
    }

    void add(RelationTypesEditor *editor, const QString &text)
    {
        editor->newTypeField()->setText(text);
        editor->addButton()->click();
    }

    // The rename stays pending until its prompt is answered, so it is started detached and the
    // test goes on to answerPrompt(). The lambda copies its captures because it can outlive this
    // call.
    static void startRename(RelationTypesEditor *editor, const QString &name)
    {
        startDetached([editor, name] { return editor->renameType(name); }, QStringLiteral("test rename"));
    }

    // A failed assertion here returns from this helper only; the calling test carries on.
    void answerPrompt(const QString &text)
    {
        TextPromptDialog *prompt = nullptr;
        ASSERT_TRUE(
            test::spinUntil([&] { return (prompt = test::openDialog<TextPromptDialog>(nav.get())) != nullptr; }));
        prompt->field()->setText(text);
        prompt->confirmButton()->click();
    }

    std::unique_ptr<RelationTypeField> field;
    QStringList reported;
};

TEST_F(RelationTypeFieldTest, AddingAndRefusedChanges)
{
    carry({{"a", "同事"}, {"b", "同事"}});
    RelationTypesEditor *editor = openEditor(QStringLiteral("朋友"));
    ASSERT_NE(editor, nullptr);
    add(editor, QStringLiteral("  供应商 "));
    // The spaces around the typed name are gone, and the new type goes to the end of the list.
    EXPECT_EQ(editor->types().last(), QStringLiteral("供应商"));
    // Already stored while the dialog is still open; Done is not needed for saving.
    EXPECT_EQ(ctx.preferences->getStringList(RelationTypeStore::listKey)->last(), QStringLiteral("供应商"));
    EXPECT_FALSE(editor->message());

    // The cases run in order on one editor, and each must replace the message left by the one
    // before while leaving the list as it was.
    const struct {
        const char *name;
        std::function<void()> act;
        QString message;
    } refused[] =
        {
            {"same name added", [&] { add(editor, QStringLiteral("供应商")); }, QStringLiteral("已存在同名类型")},
            {"in use", [&] { editor->deleteType(QStringLiteral("同事")); },
             QStringLiteral("有 2 个联系人在使用「同事」，请先改名或改掉后再删除")},
            {"renamed onto another",
             [&] {
        startRename(editor, QStringLiteral("朋友"));
        answerPrompt(QStringLiteral("同事"));
        // The refusal arrives after the prompt closes, so wait until the message is no longer the
        // "in use" text of the previous case. Moving this case elsewhere in the table would break
        // the wait.
        test::spinUntil([&] {
            return editor->message()
                != std::optional<QString>(QStringLiteral("有 2 个联系人在使用「同事」，请先改名或改掉后再删除"));
        });
             },
             QStringLiteral("已存在同名类型：同事")},
    };
    for (const auto &c : refused) {
        const QStringList before = editor->types();
        c.act();
        EXPECT_EQ(editor->message(), c.message) << c.name;
        EXPECT_EQ(editor->types(), before) << c.name;
    }
    // The last text typed was the refused duplicate, so the input is empty after a refusal too.
    EXPECT_EQ(editor->newTypeField()->text(), "");
    EXPECT_EQ(editor->usageText(QStringLiteral("同事")), QStringLiteral("2 个联系人"));
    // Nobody carries this type: a count of zero gives an empty text, not "0".
    EXPECT_EQ(editor->usageText(QStringLiteral("家人")), "");
    editor->doneButton()->click();
    EXPECT_TRUE(test::spinUntil([&] { return field->optionNames().contains(QStringLiteral("供应商")); }));
}

TEST_F(RelationTypeFieldTest, RenamingMovesTheLoadedPeopleAndTheForm)
{
    carry({{"a", "朋友"}, {"b", "同事"}, {"c", "朋友"}, {"d", "朋友"}});
    RelationTypesEditor *editor = openEditor(QStringLiteral("朋友"));
    ASSERT_NE(editor, nullptr);
    startRename(editor, QStringLiteral("朋友"));
    answerPrompt(QStringLiteral("老友"));
    ASSERT_TRUE(test::spinUntil([&] { return reported.contains(QStringLiteral("老友")); }));
    // The form switches before the dialog closes.
    EXPECT_NE(test::openDialog<RelationTypesEditor>(nav.get()), nullptr);
    EXPECT_EQ(field->value(), QStringLiteral("老友"));

    const QList<RestRequest> puts = ctx.server.requestsTo("PUT", "/persons/*");
    // a, c and d carried the old name and b did not, so three of the four people are written, with
    // the type as the only key in the body.
    ASSERT_EQ(puts.size(), 3);
    for (const RestRequest &put : puts)
        EXPECT_EQ(FakeServer::jsonBody(put), (QJsonObject{{"my_relation_type", "老友"}}));
    EXPECT_EQ(ctx.server.requestsTo("GET", "/persons/").size(), 1);
    // The new name takes the old one's place in the list instead of moving to the end.
    EXPECT_EQ(editor->types().at(RelationTypeStore::defaults().indexOf(QStringLiteral("朋友"))),
              QStringLiteral("老友"));
    EXPECT_FALSE(editor->message());
}

TEST_F(RelationTypeFieldTest, DeletingTheFormsTypeFallsBackToNoRelation)
{
    RelationTypesEditor *editor = openEditor(QStringLiteral("客户"));
    ASSERT_NE(editor, nullptr);
    // carry() was not called, so no loaded person uses this type and the deletion goes through.
    editor->deleteType(QStringLiteral("客户"));
    EXPECT_FALSE(editor->types().contains(QStringLiteral("客户")));
    editor->doneButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !reported.isEmpty(); }));
    EXPECT_EQ(reported.last(), QStringLiteral("我的联系人"));
    EXPECT_EQ(field->typeField()->value(), QStringLiteral("我的联系人"));
}

TEST_F(RelationTypeFieldTest, LastTypeAndRestoringThePresets)
{
    RelationTypesEditor *editor = openEditor(QString());
    ASSERT_NE(editor, nullptr);
    editor->deleteType(QStringLiteral("家人"));
    add(editor, QStringLiteral("供应商"));
    editor->resetToDefault();
    // Restoring brings the deleted preset back to its own position and keeps the added type after
    // the presets.
    EXPECT_EQ(editor->types(), RelationTypeStore::defaults() + QStringList{QStringLiteral("供应商")});
    EXPECT_EQ(editor->message(), QStringLiteral("已恢复预设关系类型"));
    EXPECT_TRUE(editor->messageLabel()->isVisibleTo(editor));

    stores->relationTypes().save({QStringLiteral("唯一")});
    ctx.preferences->setInt(RelationTypeStore::schemaKey, RelationTypeStore::kSchemaVersion);
    editor->doneButton()->click();
    // Wait for the first dialog to go, or openEditor() would find it still open and return it
    // instead of the new one.
    ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<RelationTypesEditor>(nav.get()) == nullptr; }));
    editor = openEditor(QString());
    ASSERT_NE(editor, nullptr);
    editor->deleteType(QStringLiteral("唯一"));
    EXPECT_EQ(editor->message(), QStringLiteral("至少保留一个关系类型"));
    EXPECT_EQ(editor->types(), QStringList{QStringLiteral("唯一")});
}

TEST_F(RelationTypeFieldTest, AFailedSaveShowsInTheMessageLine)
{
    RelationTypesEditor *editor = openEditor(QString());
    ASSERT_NE(editor, nullptr);
    const QStringList before = editor->types();
    // A folder where the preference file should be: every write fails.
    const QString prefs = ctx.preferences->path();
    // mkdir fails while a file of that name exists. The result of remove is not checked since the
    // file may not be there yet; the assertion on mkdir covers both cases.
    QFile::remove(prefs);
    ASSERT_TRUE(QDir().mkdir(prefs));
    const struct {
        const char *name;
        std::function<void()> act;
    } changes[] = {
        {"add", [&] { add(editor, QStringLiteral("供应商")); }},
        {"delete", [&] { editor->deleteType(QStringLiteral("家人")); }},
    };
    // A change that cannot be stored must leave no trace: the list stays as before and the editor
    // does not count itself as changed.
    for (const auto &c : changes) {
        c.act();
        EXPECT_EQ(editor->message(), QStringLiteral("保存失败，请稍后重试")) << c.name;
        EXPECT_EQ(editor->messageLabel()->text(), QStringLiteral("保存失败，请稍后重试")) << c.name;
        EXPECT_TRUE(editor->messageLabel()->isVisibleTo(editor)) << c.name;
        EXPECT_EQ(editor->types(), before) << c.name;
        EXPECT_FALSE(editor->hasChanged()) << c.name;
    }
    ASSERT_TRUE(QDir(prefs).removeRecursively());
}

}  // namespace
