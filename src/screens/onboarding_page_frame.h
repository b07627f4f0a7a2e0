#pragma once

#include "widgets/theme/styles.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class PageAppBar;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The frame both guide start pages share: a plain app bar over a scrolling
// list on the page colour, the list narrowed for wide windows and inset by the
// window's page padding. Texts added here follow the window's font scale.
class OnboardingPageFrame : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingPageFrame(const QString &title, QWidget *parent = nullptr);

    PageAppBar *appBar() const { return _appBar; }
    QScrollArea *scrollArea() const { return _scroll; }

    // A text line of the list; `letterSpacing` in pixels, the style's line
    // height as a factor of the font size.
    QLabel *addText(const QString &text, const theme::TextStyle &style, qreal letterSpacing = 0);
    void addWidget(QWidget *widget, Qt::Alignment alignment = {});
    void addSpacing(int pixels);

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct ScaledText {
        QPointer<QLabel> label;
        theme::TextStyle style;
        qreal letterSpacing;
        QString text;
    };

    // Padding and font sizes follow the window width.
    void applyMetrics();

    PageAppBar *_appBar = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
    QList<ScaledText> _texts;
    double _fontScale = 0;
    int _sidePadding = -1;
};
