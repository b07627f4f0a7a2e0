// Starts like the app (or as a bare Qt window) and exits at the first painted frame.
//   first_frame_probe bare|login|shell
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
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

// Quits the application at the first paint of any top-level window.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            qApp->removeEventFilter(this);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QuillMoss"));
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("bare");
    FirstPaint firstPaint;
    app.installEventFilter(&firstPaint);

    if (mode == QLatin1String("bare")) {
        QWidget window;
        window.resize(1280, 800);
        window.show();
        return app.exec();
    }

    applyAppTheme(app);
    auto secrets = std::make_unique<MemorySecretStore>();
    if (mode == QLatin1String("shell"))
        secrets->write(AuthProvider::tokenKey, QStringLiteral("probe-token"));
    Platform::setSecretStore(std::move(secrets));
    StartUp startUp(Preferences::instance(), LocalDatabase::defaultPath());
    auto running = startUp.run();
    return app.exec();
}
