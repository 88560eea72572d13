#include "app/panel/PanelIcon.h"

#include "platform/properties/ApplicationProperties.h"

#include <QFont>
#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <QSvgRenderer>

namespace {

// The asset is one colour; it is drawn in whatever colour the panel needs.
QImage tintedGlyph(int size, const QColor& colour)
{
    static QSvgRenderer renderer(ApplicationProperties::menubarIconPath());
    QImage glyph(size, size, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(glyph.rect(), colour);
    return glyph;
}

QPainterPath textPath(const QString& text, int size)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setStyleHint(QFont::SansSerif);
    qreal pixels = size * 0.62;
    font.setPixelSize(qMax(1, qRound(pixels)));
    // Shrink until the number fits the width; long numbers get small, never cut.
    while (pixels > 4 && QFontMetricsF(font).horizontalAdvance(text) > size - 1) {
        pixels -= 0.5;
        font.setPixelSize(qMax(1, qRound(pixels)));
    }
    QPainterPath path;
    const QFontMetricsF metrics(font);
    const qreal x = (size - metrics.horizontalAdvance(text)) / 2;
    path.addText(x, size - metrics.descent() * 0.5, font, text);
    return path;
}

} // namespace

namespace PanelIcon {

QString countText(qint64 count)
{
    return QString::number(count);
}

QImage render(qint64 count, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Mid grey shows on light and dark panels; the number carries the contrast.
    painter.drawImage(0, -size / 8, tintedGlyph(size, QColor(0x90, 0x90, 0x90)));
    const QPainterPath text = textPath(countText(count), size);
    painter.setPen(QPen(QColor(0x10, 0x10, 0x10), qMax(1.5, size / 10.0), Qt::SolidLine,
        Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(text);
    painter.fillPath(text, Qt::white);
    return image;
}

QIcon icon(qint64 count)
{
    QIcon icon;
    for (const int size : sizes)
        icon.addPixmap(QPixmap::fromImage(render(count, size)));
    return icon;
}

} // namespace PanelIcon
