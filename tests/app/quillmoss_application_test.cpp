/*
 * Tests how the application object behaves at its edges: an exception that escapes an event
 * handler must end as an entry in the error log, and raise() must bring up a window that is hidden
 * or minimised. The first test calls notify() itself, so it needs the test program's application
 * instance to be a QuillMossApplication.
 */
#include "app/quillmoss_application.h"
#include "utils/error_log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {

class Throwing : public QObject {
public:
    bool event(QEvent *e) override
    {
        // Throws for this one type; other events delivered to the object, such as those Qt sends
        // itself, take the normal path.
        if (e->type() == QEvent::User)
            throw std::runtime_error("handler failed");
        return QObject::event(e);
    }
};

}  // namespace

TEST(QuillMossApplication, ExceptionFromAHandlerIsLoggedAsPlatformError)
{
    ASSERT_NE(qobject_cast<QuillMossApplication *>(QCoreApplication::instance()), nullptr);
    Throwing target;
    QEvent event(QEvent::User);
    const auto before = ErrorLog::logs().size();
    EXPECT_TRUE(QCoreApplication::instance()->notify(&target, &event));
    // One entry more; a log that earlier tests of this process filled keeps its latest.
    ASSERT_EQ(ErrorLog::logs().size(), std::min(before + 1, ErrorLog::maxEntries));
    EXPECT_TRUE(ErrorLog::logs().last().startsWith(QStringLiteral("[platform] handler failed")));
}

TEST(QuillMossApplication, RaiseShowsAndRestoresTheWindow)
{
    QuillMossApplication::raise(nullptr);  // before the window exists: nothing

    QWidget hidden;
    QuillMossApplication::raise(&hidden);
    EXPECT_TRUE(hidden.isVisible());

    QWidget minimised;
    minimised.showMinimized();
    ASSERT_TRUE(minimised.isMinimized());
    QuillMossApplication::raise(&minimised);
    EXPECT_FALSE(minimised.isMinimized());
    EXPECT_TRUE(minimised.isVisible());
}
