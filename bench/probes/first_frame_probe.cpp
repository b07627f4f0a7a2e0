// Starts like the app (or as a bare Qt window) and exits at the first painted
// frame of what the mode shows: any window (bare), the sign-in page (login),
// the shell itself (shell, or shell<N> over N cached tasks), not the spinner
// the window shows while the signed-in state is being restored.
//   first_frame_probe bare|login|shell|shell<N>
// The per-user folders come from the environment (XDG_*), set by the benchmark.
#include "app/app_theme.h"
#include "app/start_up.h"
#include "platform/memory_secret_store.h"
#include "platform/platform.h"
#include "providers/auth_provider.h"
#include "services/local_database.h"
#include "services/preferences.h"

#include <QApplication>
#include <QEvent>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

// Quits the application at the first paint of a top-level window or, given
// an object name, of the widget so named or a widget inside it. The window
// paints its dirty widgets and flushes them in one turn of the loop, so the
// quit, queued behind that turn, comes after the frame is on the window; it
// goes ahead of what else waits (a reply that came meanwhile), so the time is
// the frame's and not the work queued after it.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QString target) : _target(std::move(target)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && isTarget(static_cast<QWidget *>(watched))) {
            QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit), Qt::HighEventPriority);
            qApp->removeEventFilter(this);
        }
        return false;
    }

private:
    bool isTarget(const QWidget *widget) const
    {
        if (_target.isEmpty())
            return widget->isWindow();
        for (; widget; widget = widget->parentWidget()) {
            if (widget->objectName() == _target)
                return true;
        }
        return false;
    }

    QString _target;
};

QString targetOf(const QString &mode)
{
    if (mode == QLatin1String("login"))
        return QStringLiteral("LoginScreen");
    if (mode.startsWith(QLatin1String("shell")))
        return QStringLiteral("MainScreen");
    return {};
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QuillMoss"));
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("bare");
    FirstPaint firstPaint(targetOf(mode));
    app.installEventFilter(&firstPaint);

    if (mode == QLatin1String("bare")) {
        QWidget window;
        window.resize(1280, 800);
        window.show();
        return app.exec();
    }

    applyAppTheme(app);
    auto secrets = std::make_unique<MemorySecretStore>();
    if (mode.startsWith(QLatin1String("shell")))
        secrets->write(AuthProvider::tokenKey, QStringLiteral("probe-token"));
    Platform::setSecretStore(std::move(secrets));
    StartUp startUp(Preferences::defaultPath(), LocalDatabase::defaultPath());
    auto running = startUp.run();
    return app.exec();
}
