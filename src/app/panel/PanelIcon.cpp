// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel/PanelIcon.h"

#include "app/panel/CountGlyphOutlines.h"

#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <QTransform>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace {

// Mid grey shows on light and dark panels; a drawn number carries the contrast.
const QColor glyphColour(0x90, 0x90, 0x90);

// The dark edge that keeps white digits readable on a light panel.
qreal outlineWidth(int size)
{
    return qMax(1.0, size / 12.0);
}

// An image painted on keeps its raster engine, several kilobytes, for as long
// as it lives; a piece kept for the process's life is kept as a copy without.
QImage withoutPaintEngine(const QImage& painted)
{
    return painted.copy();
}

// The "MenubarIcon" asset's shapes on its 22 px grid, drawn with the calls
// and pen the SVG renderer makes for them, so the cap is the asset to the
// pixel without loading the SVG module: a rounded outline 2 px wide (its
// corners as the renderer rounds them, in whole percent of the half sides)
// and four keys.
void drawKeyCap(QPainter& painter, int size)
{
    constexpr qreal grid = 22;
    painter.scale(size / grid, size / grid);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPen outline(Qt::black, 2, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin);
    outline.setMiterLimit(4);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(2, 4, 18, 14), 27, 35, Qt::RelativeSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF& key : { QRectF(5, 7, 3, 2.5), QRectF(9.5, 7, 3, 2.5), QRectF(14, 7, 3, 2.5),
             QRectF(6, 12.5, 10, 2.5) })
        painter.drawRect(key);
    painter.resetTransform();
}

// The asset is one colour; it is drawn once per size in the colour panels need.
const QImage& tintedGlyph(int size)
{
    static QHash<int, QImage> cache;
    auto it = cache.find(size);
    if (it != cache.end())
        return *it;
    QImage glyph(size, size, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    drawKeyCap(painter, size);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(glyph.rect(), glyphColour);
    painter.end();
    return *cache.insert(size, withoutPaintEngine(glyph));
}

// The pieces an icon of one size is put together from, drawn once: the key
// cap, and each character of the compact form outlined and filled. Text is
// laid out from the characters' advances; all share one baseline and height,
// so any count is a few image copies instead of outlining text per change.
struct Face {
    QImage cap;
    QHash<QChar, QImage> glyphs;
    QHash<QChar, qreal> advances;
    // Around each glyph's box, for the outline and antialiasing.
    qreal margin = 0;
    // From the top of a glyph piece to the common baseline of the ink.
    qreal inkBottom = 0;
};

QPainterPath outline(const CountGlyphOutlines::Glyph& glyph)
{
    QPainterPath path;
    const auto& steps = glyph.steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto& step = steps[i];
        if (step.kind == 'm') {
            path.moveTo(step.x, step.y);
        } else if (step.kind == 'l') {
            path.lineTo(step.x, step.y);
        } else if (step.kind == 'c' && i + 2 < steps.size()) {
            path.cubicTo(
                step.x, step.y, steps[i + 1].x, steps[i + 1].y, steps[i + 2].x, steps[i + 2].y);
            i += 2;
        }
    }
    return path;
}

QImage glyphPiece(
    const QPainterPath& path, qreal advance, const QRectF& ink, qreal margin, int size)
{
    QImage piece(qCeil(advance + 2 * margin), qCeil(ink.height() + 2 * margin),
        QImage::Format_ARGB32_Premultiplied);
    piece.fill(Qt::transparent);
    QPainter painter(&piece);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(margin, margin - ink.top());
    painter.setPen(QPen(
        QColor(0x10, 0x10, 0x10), outlineWidth(size), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.fillPath(path, Qt::white);
    painter.end();
    return withoutPaintEngine(piece);
}

// The glyphs are as tall as the lower part of the icon's height allows.
Face makeFace(int size)
{
    constexpr qreal heightShare = 0.62;
    QRectF ink;
    QHash<QChar, QPainterPath> paths;
    for (const auto& glyph : CountGlyphOutlines::glyphs) {
        const QPainterPath path = outline(glyph);
        ink = ink.united(path.boundingRect());
        paths.insert(QChar(glyph.character), path);
    }
    const qreal scale = size * heightShare / ink.height();
    const QTransform scaling = QTransform::fromScale(scale, scale);
    const QRectF scaledInk = scaling.mapRect(ink);
    Face face;
    face.margin = outlineWidth(size) / 2 + 1;
    face.inkBottom = face.margin + scaledInk.height();
    for (const auto& glyph : CountGlyphOutlines::glyphs) {
        const QChar c(glyph.character);
        const qreal advance = glyph.advance * scale;
        face.advances.insert(c, advance);
        face.glyphs.insert(
            c, glyphPiece(scaling.map(paths.value(c)), advance, scaledInk, face.margin, size));
    }
    face.cap = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    face.cap.fill(Qt::transparent);
    QPainter painter(&face.cap);
    painter.drawImage(0, -size / 8, tintedGlyph(size));
    painter.end();
    face.cap = withoutPaintEngine(face.cap);
    return face;
}

const Face& faceOf(int size)
{
    static QHash<int, Face> faces;
    auto it = faces.find(size);
    if (it == faces.end())
        it = faces.insert(size, makeFace(size));
    return *it;
}

// The text along the bottom of the cap: all of the width it may take,
// squeezed sideways a little before it has to get smaller.
void drawText(QPainter& painter, const Face& face, const QString& text, int size)
{
    constexpr qreal narrowest = 0.6;
    qreal width = 0;
    for (const QChar c : text)
        width += face.advances.value(c);
    if (width <= 0)
        return;
    const qreal outline = outlineWidth(size);
    const qreal room = size - outline;
    qreal squeeze = 1;
    qreal shrink = 1;
    if (width > room) {
        squeeze = qMax(narrowest, room / width);
        shrink = qMin(1.0, room / (width * squeeze));
    }
    const qreal sideways = squeeze * shrink;
    const qreal baseline = size - outline / 2;
    qreal x = (size - width * sideways) / 2;
    for (const QChar c : text) {
        const QImage& piece = face.glyphs.value(c);
        if (piece.isNull())
            continue;
        const QRectF target(x - face.margin * sideways, baseline - face.inkBottom * shrink,
            piece.width() * sideways, piece.height() * shrink);
        painter.drawImage(target, piece);
        x += face.advances.value(c) * sideways;
    }
}

// The count's icon drawn at the sizes the host paints it at, when it paints.
class CountIconEngine final : public QIconEngine {
public:
    explicit CountIconEngine(QString text)
        : m_text(std::move(text))
    {
    }

    QIconEngine* clone() const override { return new CountIconEngine(m_text); }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMax(1, qMin(size.width(), size.height()));
        auto it = m_drawn.find(side);
        if (it == m_drawn.end())
            it = m_drawn.insert(side, QPixmap::fromImage(PanelIcon::render(m_text, side)));
        return *it;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : PanelIcon::sizes)
            sizes << QSize(side, side);
        return sizes;
    }

private:
    QString m_text;
    QHash<int, QPixmap> m_drawn;
};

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

QList<int> countSizes(qreal pixelRatio)
{
    const int dense = qCeil(panelSize * qMax(1.0, pixelRatio));
    if (dense == panelSize)
        return { panelSize };
    return { panelSize, dense };
}

QImage plain(int size)
{
    return tintedGlyph(size);
}

QImage render(const QString& text, int size)
{
    const Face& face = faceOf(size);
    QImage image = face.cap.copy();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawText(painter, face, text, size);
    painter.end();
    return image;
}

QImage render(qint64 count, int size)
{
    return render(compactText(count), size);
}

QIcon icon(qint64 count)
{
    return QIcon(new CountIconEngine(compactText(count)));
}

} // namespace PanelIcon
