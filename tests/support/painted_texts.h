#pragma once

#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStringList>
#include <QWidget>

#include <climits>

namespace test {

// One run of text as it was painted.
struct PaintedText {
    QString text;
    QFont font;
};

namespace detail {

// A paint engine that keeps the text of every text item drawn and draws nothing.
class TextRecordingEngine : public QPaintEngine {
public:
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts.append({item.text(), item.font()}); }
    Type type() const override { return QPaintEngine::User; }

    QList<PaintedText> texts;
};

class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(const QSize &size) : _size(size) {}
    QPaintEngine *paintEngine() const override { return &_engine; }
    QList<PaintedText> texts() const { return _engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmWidthMM:
            return _size.width() * 254 / 960;
        case PdmHeightMM:
            return _size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    QSize _size;
    mutable TextRecordingEngine _engine;
};

}  // namespace detail

// The texts a widget paints, in the order it paints them, each with its font:
// what a delegate or a self-painting widget shows, read from its painting.
// Text a widget paints into a pixmap of its own first is not among them.
inline QList<PaintedText> paintedTextItems(QWidget *widget)
{
    detail::TextRecordingDevice device(widget->size());
    widget->render(&device);
    return device.texts();
}

inline QStringList paintedTexts(QWidget *widget)
{
    QStringList texts;
    for (const PaintedText &t : paintedTextItems(widget))
        texts << t.text;
    return texts;
}

}  // namespace test
