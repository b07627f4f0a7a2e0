#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QWidget;

// Chooses an image file for the avatar. The desktop one is a file dialog over
// `context`; tests give the avatar page their own.
class AvatarPicker {
public:
    virtual ~AvatarPicker() = default;
    // The chosen file's bytes unchanged, or none when nothing was chosen.
    virtual QCoro::Task<std::optional<QByteArray>> pick(QWidget *context) = 0;

    // A file dialog over the pictures folder.
    static std::unique_ptr<AvatarPicker> fileDialog();
};
