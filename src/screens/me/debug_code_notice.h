#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

// "调试验证码：" with the code a test-mode server sent back with a code
// request, so the page can be tried without a phone. Hidden without a code.
class DebugCodeNotice : public QWidget {
public:
    explicit DebugCodeNotice(QWidget *parent = nullptr);

    void setCode(const std::optional<QString> &code);

private:
    QLabel *_text;
};
