/*
 * Drives the person picker sheet, and the form field that opens it, by real clicks and typing
 * against a scripted server. A pick returns a task at once, so a test first starts it, then finds
 * the visible sheet under the navigator, acts on it, and awaits the task last; awaiting earlier
 * would wait for a choice nobody has made. The stores supply the local candidates, the server
 * answers the search, and a fake timer source stands between typing and the request. The sheet's
 * rows are read from its list model by their user-role key.
 */
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "screens/people/person_picker.h"
#include "screens/people/person_select_field.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/network_pool.h"
#include "services/person_service.h"
#include "widgets/bottom_sheet.h"
#include "widgets/swipe_list_view.h"

#include "support/async_test.h"
#include "support/fake_timer_source.h"
#include "support/held_reply.h"
#include "support/person_page_fixture.h"
#include "support/person_records.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Bare, so the fake timers are in place before the stores and the pages.
class PersonPickerTest : public PersonPageFixture {
protected:
    // The initializer of timers runs after the base constructor but before this body. That is why
    // the sign-in and the navigator are started here: both then find the fake source installed.
    PersonPickerTest() : PersonPageFixture(Start::bare)
    {
        signIn();
        showNavigator(480, 800);
        // The three records differ on purpose: only Alice has "Acme", Bob has a phone but no
        // company, and the third has an empty name and still has to be listed.
        stores->persons().setAll(test::people({
            QJsonObject{{"id", "a"}, {"name", "Alice"}, {"company", "Acme"}, {"title", "CEO"}},
            QJsonObject{{"id", "b"}, {"name", "Bob"}, {"phone", "138 0000"}},
            QJsonObject{{"id", "c"}, {"name", ""}, {"company", "Zeta"}},
        }));
    }

    // Waits for a sheet to become visible and gives null when none does in time. With several
    // visible, the last one found under the navigator wins.
    BottomSheet *sheet()
    {
        BottomSheet *found = nullptr;
        test::spinUntil([&] {
            for (BottomSheet *s : nav->findChildren<BottomSheet *>())
                if (s->isVisible())
                    found = s;
            return found != nullptr;
        });
        return found;
    }
    static SwipeListView *list(BottomSheet *s) { return s->findChild<SwipeListView *>(QStringLiteral("personList")); }
    // The person rows shown, by id, in order.
    QStringList rowIds(BottomSheet *s)
    {
        QStringList ids;
        SwipeListView *view = list(s);
        // An explicitly hidden list counts as no rows, whatever its model still holds, because the
        // sheet hides it when it shows the empty label.
        if (!view || view->isHidden())
            return ids;
        for (int i = 0; i < view->model()->rowCount(); ++i) {
            const QModelIndex index = view->model()->index(i, 0);
            // The "不关联" row is left out, so single and multi picks read alike. For the others
            // mid(3) cuts the "id:" prefix: "id:a" becomes "a".
            if (!rowKey(index).startsWith(QStringLiteral("none")))
                ids << rowKey(index).mid(3);
        }
        return ids;
    }
    // "none" for the "不关联" row, else "id:" and the person's id.
    static QString rowKey(const QModelIndex &index) { return index.data(Qt::UserRole).toString(); }
    // The row of the person (or of "不关联" for "none"), clicked as the pointer does.
    void tapRow(BottomSheet *s, const QString &id)
    {
        // A fatal assertion leaves only this helper, not the test that called it, and compiles
        // only in a function returning void.
        ASSERT_NE(s, nullptr);
        SwipeListView *view = list(s);
        ASSERT_NE(view, nullptr);
        for (int i = 0; i < view->model()->rowCount(); ++i) {
            const QModelIndex index = view->model()->index(i, 0);
            // The word "none" is compared bare and everything else with the prefix, so "b" looks
            // for "id:b". A person whose id were "none" could not be reached through this helper.
            if (rowKey(index) == (id == QLatin1String("none") ? id : QStringLiteral("id:") + id)) {
                // The click goes through the viewport at the middle of the row, and posted events
                // are run before returning so that callers can read the outcome straight away.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->rowRect(index).center());
                test::runPostedEvents();
                return;
            }
        }
        FAIL() << "no row for " << id.toStdString();
    }
    void tap(QAbstractButton *button)
    {
        ASSERT_NE(button, nullptr);
        button->click();
        test::runPostedEvents();
    }
    QLineEdit *search(BottomSheet *s) { return s->findChild<QLineEdit *>(QStringLiteral("personSearch")); }

    // The search pause runs only when a test moves time on.
    FakeTimerSource *timers = &FakeTimerSource::install();
};

TEST_F(PersonPickerTest, MultiKeepsTheOrderOfTickingAndUnknownIds)
{
    // "ghost" is in the initial choice but not in the store. It gets no row, yet has to survive
    // the round trip.
    auto task = PersonPicker::pickMulti(nav.get(), *stores, {"b", "a", "ghost"}, QStringLiteral("选择关联人脉"));
    BottomSheet *s = sheet();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->title(), QStringLiteral("选择关联人脉"));
    EXPECT_EQ(rowIds(s), (QStringList{"a", "b", "c"}));
    tapRow(s, "b");  // untick
    tapRow(s, "b");  // tick again: now last
    tap(s->findChild<QAbstractButton *>(QStringLiteral("confirmButton")));
    // Traced: {b, a, ghost} loses b on the first tap, giving {a, ghost}, and the second tap
    // appends it, giving {a, ghost, b}.
    EXPECT_EQ(test::await(std::move(task)), std::optional<QStringList>({"a", "ghost", "b"}));
    // The store alone fills the sheet: opening, ticking and confirming send no request while the
    // search box stays untouched.
    EXPECT_TRUE(ctx.server.requests().isEmpty());

    // Dismissing gives none.
    auto dismissed = PersonPicker::pickMulti(nav.get(), *stores, {}, QStringLiteral("选择关联人"));
    s = sheet();
    // A row is ticked first, so the missing result below shows that dismissing discards ticks. It
    // also differs from an empty list, which would mean that nobody was chosen.
    tapRow(s, "a");
    s->dismiss();
    EXPECT_EQ(test::await(std::move(dismissed)), std::nullopt);
}

TEST_F(PersonPickerTest, SingleOffersNoneAndClosesWithTheTappedPerson)
{
    auto none = PersonPicker::pickSingle(nav.get(), *stores, QString());
    BottomSheet *s = sheet();
    EXPECT_EQ(s->title(), QStringLiteral("关联联系人（可选）"));
    // The row for no person comes first, ahead of the candidates, and exists in the model like any
    // other row.
    const QModelIndex noneRow = list(s)->model()->index(0, 0);
    EXPECT_EQ(rowKey(noneRow), QStringLiteral("none"));
    EXPECT_EQ(noneRow.data().toString(), QStringLiteral("不关联"));
    tapRow(s, QStringLiteral("none"));
    // An optional holding an empty string means "no person" was chosen; nullopt is kept for a
    // sheet closed without a choice, as at the end of this test.
    EXPECT_EQ(test::await(std::move(none)), std::optional<QString>(QString()));

    auto chosen = PersonPicker::pickSingle(nav.get(), *stores, QStringLiteral("a"));
    // No confirm button is pressed here: in single mode the tap itself finishes the task.
    tapRow(sheet(), "b");
    EXPECT_EQ(test::await(std::move(chosen)), std::optional<QString>(QStringLiteral("b")));

    auto closed = PersonPicker::pickSingle(nav.get(), *stores, QStringLiteral("a"));
    tap(sheet()->findChild<QAbstractButton *>(QStringLiteral("closeButton")));
    EXPECT_EQ(test::await(std::move(closed)), std::nullopt);
}

TEST_F(PersonPickerTest, TypingFiltersLocallyAndAsksTheServerOnceAfterAPause)
{
    // Neither record would pass the local filter for "ACM": Zed's company is "Remote", and this
    // copy of Alice has no company. If the sheet filtered the answer again, the list would be
    // empty.
    RestReply reply = RestReply::json(200, R"([{"id":"z","name":"Zed","company":"Remote"},{"id":"a","name":"Alice"}])");
    reply.delayMs = 60;
    ctx.server.on("GET", "/persons/search", reply);
    auto task = PersonPicker::pickMulti(nav.get(), *stores, {}, QStringLiteral("选择关联人脉"));
    BottomSheet *s = sheet();
    QWidget *spinner = s->findChild<QWidget *>(QStringLiteral("searchSpinner"));

    // Three edits with no time passing between them. Each one starts the pause anew, so only the
    // last text may reach the server.
    search(s)->setText(QStringLiteral("A"));
    search(s)->setText(QStringLiteral("AC"));
    search(s)->setText(QStringLiteral("ACM"));
    // Local, case-insensitive over name, company, title and phone.
    EXPECT_EQ(rowIds(s), (QStringList{"a"}));
    EXPECT_TRUE(spinner->isVisible());
    // One millisecond short of the pause the timer must still be running; the single millisecond
    // after it fires the search.
    timers->advance(PersonPicker::debounceMs - 1);
    EXPECT_EQ(timers->activeCount(), 1) << "the search waits for the pause";
    timers->advance(1);
    // The spinner going away marks the answer as shown, so the request count and the rows are read
    // only after this.
    ASSERT_TRUE(test::spinUntil([&] { return !spinner->isVisible(); }));
    ASSERT_EQ(ctx.server.count("GET", "/persons/search"), 1);
    EXPECT_EQ(ctx.server.requestsTo("GET", "/persons/search").first().queryValue("q"), QStringLiteral("ACM"));
    // The server's answer in its order, unfiltered.
    EXPECT_EQ(rowIds(s), (QStringList{"z", "a"}));

    // Choosing a person only the server knew puts them into the store.
    tapRow(s, "z");
    tap(s->findChild<QAbstractButton *>(QStringLiteral("confirmButton")));
    EXPECT_EQ(test::await(std::move(task)), std::optional<QStringList>(QStringList{"z"}));
    // The newly chosen person is put at the front of the store: first() is Zed, ahead of Alice.
    EXPECT_EQ(stores->persons().loadedPersons().first().value("name"), QJsonValue("Zed"));
}

TEST_F(PersonPickerTest, AnOvertakenOrClearedSearchIsDropped)
{
    RestReply slow = RestReply::json(200, R"([{"id":"old","name":"Old"}])");
    slow.delayMs = 200;
    // The queued answers are handed out in order of arrival, so the first search gets the slow
    // "old" and the second the quick "new".
    ctx.server.enqueue("GET", "/persons/search", slow);
    ctx.server.enqueueJson("GET", "/persons/search", 200, QJsonArray{QJsonObject{{"id", "new"}, {"name", "New"}}});
    auto task = PersonPicker::pickMulti(nav.get(), *stores, {}, QStringLiteral("t"));
    BottomSheet *s = sheet();

    search(s)->setText(QStringLiteral("o"));
    timers->advance(PersonPicker::debounceMs);
    // The first request has to reach the server before the text changes. Otherwise the pause would
    // start again, "o" would never be asked, and "ne" would take the slow answer.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/persons/search") == 1; }));
    search(s)->setText(QStringLiteral("ne"));
    timers->advance(PersonPicker::debounceMs);
    ASSERT_TRUE(test::spinUntil([&] { return rowIds(s) == QStringList{"new"}; }));
    ASSERT_TRUE(test::settle());  // the first answer has arrived and was dropped
    EXPECT_EQ(rowIds(s), (QStringList{"new"}));

    // Clearing shows every candidate at once and cancels the pending search.
    search(s)->setText(QStringLiteral("x"));
    // Cleared before the pause for "x" has run out, so its timer has to be stopped and not just
    // ignored.
    search(s)->clear();
    EXPECT_EQ(rowIds(s), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(timers->activeCount(), 0) << "no search is pending";
    timers->advance(PersonPicker::debounceMs);
    EXPECT_FALSE(s->findChild<QWidget *>(QStringLiteral("searchSpinner"))->isVisible());
    // The two requests are "o" and "ne"; "x" was never sent, even after a full pause has gone by.
    EXPECT_EQ(ctx.server.count("GET", "/persons/search"), 2);
    EXPECT_EQ(rowIds(s), (QStringList{"a", "b", "c"}));
    s->dismiss();
    test::await(std::move(task));
}

TEST_F(PersonPickerTest, WithoutATokenOnlyLocalFilteringRuns)
{
    // The fixture's stores are signed in, so this test builds its own around a new AuthProvider.
    // They start without people, hence the separate setAll.
    AppStores signedOut(ctx.services(), *ctx.preferences, std::make_unique<AuthProvider>(*ctx.preferences));
    signedOut.persons().setAll(test::people({QJsonObject{{"id", "a"}, {"name", "Alice"}}}));
    auto task = PersonPicker::pickMulti(nav.get(), signedOut, {}, QStringLiteral("t"));
    BottomSheet *s = sheet();
    search(s)->setText(QStringLiteral("nobody"));
    // With a token the same typing would leave one timer running. Here not even the pause is
    // started.
    EXPECT_EQ(timers->activeCount(), 0) << "no search is pending";
    timers->advance(PersonPicker::debounceMs);
    EXPECT_TRUE(ctx.server.requests().isEmpty());
    EXPECT_TRUE(rowIds(s).isEmpty());
    EXPECT_TRUE(s->findChild<QWidget *>(QStringLiteral("emptyLabel"))->isVisible());
    EXPECT_FALSE(list(s)->isVisible());
    s->dismiss();
    // The task works on signedOut, a local of this test, so it is finished before that goes out of
    // scope.
    test::await(std::move(task));
}

TEST_F(PersonPickerTest, SelectFieldShowsTheNameAndPassesTheChoiceOn)
{
    PersonSelectField field(*stores, nav->currentPage());
    field.setHelperText(QStringLiteral("关联后该账户即此人的往来账本"));
    field.show();
    QStringList reported;
    QObject::connect(&field, &PersonSelectField::changed, [&](const QString &id) { reported << id; });

    EXPECT_EQ(field.label(), QStringLiteral("关联联系人（可选）"));
    EXPECT_EQ(field.shownText(), QStringLiteral("不关联"));
    // An id the store does not know shows the same text as no choice at all, not the raw id.
    field.setValue(QStringLiteral("ghost"));
    EXPECT_EQ(field.shownText(), QStringLiteral("不关联"));
    field.setValue(QStringLiteral("a"));
    EXPECT_EQ(field.shownText(), QStringLiteral("Alice"));

    field.button()->click();
    tapRow(sheet(), QStringLiteral("none"));
    // Choosing "不关联" is reported as an empty id, a change from "a" like any other.
    ASSERT_TRUE(test::spinUntil([&] { return reported.size() == 1; }));
    EXPECT_EQ(reported, QStringList{QString()});

    // Closing leaves the value alone.
    field.button()->click();
    tap(sheet()->findChild<QAbstractButton *>(QStringLiteral("closeButton")));
    // Once the sheet is gone the field has had its answer: a change would be reported by now.
    ASSERT_TRUE(test::spinUntil([&] { return nav->findChildren<BottomSheet *>().isEmpty(); }));
    test::runPostedEvents();
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(PersonPickerTest, SelectFieldShowsNamesAsPlainText)
{
    const QString markup = QStringLiteral("<b>X</b><img src=\"x.png\">");
    stores->persons().setAll(test::people({QJsonObject{{"id", "m"}, {"name", markup}}}));
    PersonSelectField field(*stores, nav->currentPage());
    field.setHelperText(markup);
    field.resize(600, 80);
    field.show();
    field.setValue(QStringLiteral("m"));
    EXPECT_EQ(field.shownText(), markup);
    // Counting the matches keeps the loop from passing when no label holds the markup. Two are
    // expected: the person's name and the helper text, both set to the same string.
    int shown = 0;
    for (QLabel *label : field.findChildren<QLabel *>()) {
        if (!label->text().contains(QStringLiteral("<b>")))
            continue;
        ++shown;
        // A QLabel left at its default format guesses from the text and would render this as bold
        // type and an image.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(shown, 2);
}

}  // namespace

TEST_F(PersonPickerTest, ClosingThePickerEndsItsSearch)
{
    // A search the server never answers ends with the sheet, connection and all.
    HeldReply never;
    ctx.server.on("GET", "/persons/search", never.reply());
    auto task = PersonPicker::pickMulti(nav.get(), *stores, {}, QStringLiteral("选择关联人脉"));
    BottomSheet *s = sheet();
    ASSERT_NE(s, nullptr);
    search(s)->setText(QStringLiteral("Zed"));
    timers->advance(PersonPicker::debounceMs);
    // Waits until the server is holding the request, so the dismissal meets a search under way and
    // not one still in its pause.
    ASSERT_TRUE(test::spinUntil([&] { return never.waiting() == 1; }));
    s->dismiss();
    EXPECT_EQ(test::await(std::move(task)), std::nullopt);
    // Both ends are checked: the server no longer holds a waiting connection, and the client's
    // pool has no reply left open.
    EXPECT_TRUE(test::spinUntil([&] { return never.waiting() == 0 && NetworkPool::repliesUnderWay().isEmpty(); }))
        << "the search outlived its sheet";
}
