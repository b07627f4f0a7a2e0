#pragma once

#include "widgets/page_frame_style.h"
#include "widgets/theme/text_style.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class PageAppBar;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The frame of a pushed page: an app bar over a scrolling column on the page
// colour, the column narrowed for wide windows and inset by the window's page
// padding. Texts added with addText follow the window's font scale.
class PageFrame : public QWidget {
    Q_OBJECT
public:
    explicit PageFrame(const QString &title, QWidget *parent = nullptr,
                       const theme::PageFrameStyle &st = st::pageFrame);

    PageAppBar *appBar() const { return _appBar; }
    QScrollArea *scrollArea() const { return _scroll; }
    QVBoxLayout *column() const { return _column; }

    // A text line of the column; `letterSpacing` in pixels, the style's line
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

    const theme::PageFrameStyle &_st;
    PageAppBar *_appBar = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_column = nullptr;
    QList<ScaledText> _texts;
    double _fontScale = 0;
    QMargins _margins{-1, -1, -1, -1};
};
