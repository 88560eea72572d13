#include "app/panel/PanelIcon.h"

#include "platform/properties/ApplicationProperties.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace {

// Mid grey shows on light and dark panels; a drawn number carries the contrast.
const QColor glyphColour(0x90, 0x90, 0x90);

// The asset is one colour; it is drawn once per size in the colour panels need.
const QImage& tintedGlyph(int size)
{
    static QHash<int, QImage> cache;
    auto it = cache.find(size);
    if (it != cache.end())
        return *it;
    static QSvgRenderer renderer(ApplicationProperties::menubarIconPath());
    QImage glyph(size, size, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(glyph.rect(), glyphColour);
    painter.end();
    return *cache.insert(size, glyph);
}

QFont numberFont(qreal pixels)
{
    QFont font(u"DejaVu Sans"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(qMax(1, qRound(pixels)));
    return font;
}

// The text as large as the icon allows: most of its height, all of its width.
QPainterPath textPath(const QString& text, int size)
{
    constexpr qreal reference = 100;
    const qreal width = QFontMetricsF(numberFont(reference)).horizontalAdvance(text);
    const qreal pixels = qMin(size * 0.72, reference * (size - 1) / qMax<qreal>(width, 1));
    const QFont font = numberFont(pixels);
    const QFontMetricsF metrics(font);
    QPainterPath path;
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

QString compactText(qint64 count)
{
    if (count < 1000)
        return countText(count);
    static constexpr struct {
        qint64 unit;
        char16_t suffix;
    } units[] = { { 1000, u'k' }, { 1000000, u'M' }, { 1000000000, u'G' } };
    for (const auto& [unit, suffix] : units) {
        const qint64 whole = count / unit;
        if (whole >= 1000 && unit != units[std::size(units) - 1].unit)
            continue;
        if (whole >= 10)
            return QString::number(whole) + suffix;
        // One decimal, cut rather than rounded, so the icon never shows more than was typed.
        const qint64 tenths = count / (unit / 10) % 10;
        if (tenths == 0)
            return QString::number(whole) + suffix;
        return QString::number(whole) + u'.' + QString::number(tenths) + suffix;
    }
    return countText(count);
}

QImage plain(int size)
{
    return tintedGlyph(size);
}

QImage render(const QString& text, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(0, -size / 8, tintedGlyph(size));
    const QPainterPath path = textPath(text, size);
    painter.setPen(QPen(QColor(0x10, 0x10, 0x10), qMax(1.5, size / 10.0), Qt::SolidLine,
        Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.fillPath(path, Qt::white);
    return image;
}

QImage render(qint64 count, int size)
{
    return render(compactText(count), size);
}

QIcon icon(qint64 count)
{
    const QString text = compactText(count);
    QIcon icon;
    for (const int size : sizes)
        icon.addPixmap(QPixmap::fromImage(render(text, size)));
    return icon;
}

} // namespace PanelIcon
