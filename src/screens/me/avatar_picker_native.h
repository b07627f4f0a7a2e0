#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Chooses an image file for the avatar. The desktop one is a file dialog over
// `context`; tests install their own.
class AvatarPicker {
public:
    virtual ~AvatarPicker() = default;
    // The chosen file's bytes unchanged, or none when nothing was chosen.
    virtual QCoro::Task<std::optional<QByteArray>> pick(QWidget *context) = 0;

    static AvatarPicker &instance();
    // Replaces the picker; null restores the file dialog.
    static void setInstance(std::unique_ptr<AvatarPicker> picker);
};

// The image the user chose for the avatar, through the installed picker.
QCoro::Task<std::optional<QByteArray>> pickAvatarImage(QWidget *context);
