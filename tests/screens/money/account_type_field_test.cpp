/*
 * Tests the account type selector on its own in a plain window, without server or stores. The
 * field shows options and reports a choice through its changed signal, while the parent decides
 * the value by calling setValue(). The tests cover that split, values outside the option list, and
 * the prompt for adding a type.
 */
#include "screens/money/account_type_field.h"

#include "widgets/text_prompt_dialog.h"
#include "widgets/type_field.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

class AccountTypeFieldTest : public testing::Test {
protected:
    AccountTypeFieldTest()
    {
        window.resize(500, 300);
        // The window is the Qt parent and deletes the field with itself.
        field = new AccountTypeField(&window);
        window.show();
    }

    // Returns null if the prompt does not appear in time.
    TextPromptDialog *openPrompt()
    {
        field->typeField()->actionButton()->click();
        TextPromptDialog *prompt = nullptr;
        test::spinUntil([&] { return (prompt = test::openDialog<TextPromptDialog>(&window)) != nullptr; });
        return prompt;
    }

    QWidget window;
    AccountTypeField *field;
};

}  // namespace

TEST_F(AccountTypeFieldTest, NoOptionsAndNoValueShowCashWhileTheParentKeepsItsValue)
{
    // Attached before setValue(), so a signal sent by it would be counted.
    QSignalSpy changed(field, &AccountTypeField::changed);
    field->setValue(QString());
    EXPECT_EQ(field->shownOptions(), QStringList{"cash"});
    EXPECT_EQ(field->typeField()->comboBox()->currentText(), QStringLiteral("现金"));
    EXPECT_EQ(field->value(), QString());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(AccountTypeFieldTest, AValueMissingFromTheOptionsIsAppendedAndSelected)
{
    field->setOptions({"cash", "bank", "wallet", "credit", "iou"});
    field->setValue(QStringLiteral("投资"));
    EXPECT_EQ(field->shownOptions().last(), QStringLiteral("投资"));
    EXPECT_EQ(field->typeField()->comboBox()->currentText(), QStringLiteral("投资"));
    // Built-in types show a translated label, while a custom type is shown as written.
    EXPECT_EQ(field->typeField()->comboBox()->itemText(1), QStringLiteral("银行卡"));
    EXPECT_EQ(field->typeField()->actionButton()->toolTip(), QStringLiteral("新增类型"));
}

TEST_F(AccountTypeFieldTest, NewTypeIsTrimmedOfferedAndChosen)
{
    field->setOptions({"cash", "bank"});
    field->setValue("bank");
    QSignalSpy changed(field, &AccountTypeField::changed);
    // Plays the parent's part by feeding the choice back into the field.
    QObject::connect(field, &AccountTypeField::changed, field, &AccountTypeField::setValue);

    TextPromptDialog *prompt = openPrompt();
    ASSERT_NE(prompt, nullptr);
    prompt->field()->setText(QStringLiteral("  基金 "));
    prompt->confirmButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("基金"));
    EXPECT_EQ(field->shownOptions(), (QStringList{"cash", "bank", QStringLiteral("基金")}));
    EXPECT_EQ(field->typeField()->comboBox()->currentText(), QStringLiteral("基金"));

    // Cancelling changes nothing.
    prompt = openPrompt();
    ASSERT_NE(prompt, nullptr);
    prompt->cancelButton()->click();
    // Waits for the prompt to close before checking that cancelling sent no second signal.
    ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<TextPromptDialog>(&window) == nullptr; }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(field->value(), QStringLiteral("基金"));
}
