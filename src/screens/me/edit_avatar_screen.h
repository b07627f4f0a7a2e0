#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class AppStores;
class AvatarPicker;
class AvatarCircle;
class ProgressSpinner;
class QPushButton;
class QToolButton;

// "修改头像": the signed-in user's avatar and a way to replace it with an image
// file; the file goes to the server unchanged and the signed-in user is
// refreshed after a successful upload.
class EditAvatarScreen : public QWidget {
    Q_OBJECT
public:
    explicit EditAvatarScreen(AppStores &stores, QWidget *parent = nullptr);
    ~EditAvatarScreen() override;

    // Pushes the page over `context`'s page and completes when it closes (or is
    // destroyed); at once when `context` stands in no navigator.
    static QCoro::Task<void> open(QWidget *context, AppStores &stores);

    // Where the image comes from (not null): a file dialog unless a test gives its own.
    void setPicker(std::unique_ptr<AvatarPicker> picker);

    std::optional<QUrl> avatarUrl() const { return _avatarUrl; }
    bool isUploading() const { return _uploading; }

Q_SIGNALS:
    // Once, when the page closes for any reason (from the destructor at the latest).
    void closed();
    // An upload attempt ended (whatever its outcome).
    void uploadFinished();

private:
    QWidget *_makeAvatar();
    void rebuild();
    void setUploading(bool uploading);
    QCoro::Task<void> pickAndUpload();
    void startUpload();
    void leave();

    AppStores &_stores;
    // Shared with a pick under way, which a new picker does not cut short.
    std::shared_ptr<AvatarPicker> _picker;
    std::optional<QUrl> _avatarUrl;
    bool _uploading = false;
    bool _closed = false;

    AvatarCircle *_avatar = nullptr;
    QToolButton *_badge = nullptr;
    QWidget *_busyBadge = nullptr;
    QPushButton *_choose = nullptr;
};
