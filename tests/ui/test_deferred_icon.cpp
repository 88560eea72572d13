// SPDX-License-Identifier: GPL-3.0-or-later
// Icons made when first drawn: not before, once, and drawn as the icon they
// stand for.
#include "ui/DeferredIcon.h"
#include "ui/ViewStyle.h"

#include <QPainter>
#include <QPalette>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Compares icons built through DeferredIcon with the same icons built directly, and counts how
// often the maker function runs. The data rows cross two kinds of icon with four size and ratio
// pairs and three modes, 2 x 4 x 3 = 24 rows. Each row asks both icons for a pixmap and also
// paints both through painted(), so the two ways of drawing an icon are covered.
const QString gear = u":/tallyra/icons/settings.svg"_s;

QIcon coloured()
{
    return ViewStyle::textColouredIcon(QIcon(gear), QPalette(Qt::darkBlue));
}

// The icon painted into a square of side logical pixels at ratio.
QImage painted(const QIcon& icon, int side, qreal ratio, QIcon::Mode mode)
{
    // A side of 12 at ratio 1.5 gives 18 x 18 device pixels; with the ratio set, the painter still
    // works in logical units. The fill is needed because a new QImage starts with undefined
    // contents and whole images are compared.
    QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(0, 0, side, side), Qt::AlignCenter, mode);
    return image;
}

} // namespace

class TestDeferredIcon final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isMadeOnceWhenFirstDrawn()
    {
        int made = 0;
        const QIcon icon = DeferredIcon::make([&made] {
            ++made;
            return coloured();
        });
        // Copied before anything is drawn, so the count staying at 1 when the original is drawn
        // later shows that copies share one made icon.
        QIcon copy = icon;
        QCOMPARE(made, 0);
        QVERIFY(!copy.pixmap(16, 16).isNull());
        QCOMPARE(made, 1);
        QVERIFY(!icon.pixmap(32, 32).isNull());
        QVERIFY(!QIcon(icon).isNull());
        QCOMPARE(made, 1);
    }

    void drawsAsTheIconItStandsFor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("side");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("mode");
        for (const QString& kind : { u"file"_s, u"coloured"_s }) {
            for (const auto& [side, ratio] : { std::pair(16, 1.0), std::pair(16, 2.0),
                     std::pair(22, 1.0), std::pair(12, 1.5) }) {
                for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Selected, QIcon::Disabled })
                    QTest::addRow("%s %d@%.1f mode %d", qPrintable(kind), side, ratio, int(mode))
                        << kind << side << ratio << int(mode);
            }
        }
    }

    void drawsAsTheIconItStandsFor()
    {
        QFETCH(QString, kind);
        QFETCH(int, side);
        QFETCH(qreal, ratio);
        QFETCH(int, mode);
        const auto iconMode = QIcon::Mode(mode);
        const QIcon real = kind == u"file"_s ? QIcon(gear) : coloured();
        const QIcon deferred
            = kind == u"file"_s ? DeferredIcon::fromFile(gear) : DeferredIcon::make(coloured);
        const QSize size(side, side);
        const QPixmap expected = real.pixmap(size, ratio, iconMode);
        const QPixmap drawn = deferred.pixmap(size, ratio, iconMode);
        // Size and ratio come before the pixels, so an error of scale is reported as such.
        QCOMPARE(drawn.size(), expected.size());
        QCOMPARE(drawn.devicePixelRatio(), expected.devicePixelRatio());
        QCOMPARE(drawn.toImage(), expected.toImage());
        QCOMPARE(deferred.actualSize(size, iconMode), real.actualSize(size, iconMode));
        QCOMPARE(deferred.availableSizes(iconMode), real.availableSizes(iconMode));
        QCOMPARE(painted(deferred, side, ratio, iconMode), painted(real, side, ratio, iconMode));
    }
};

QTEST_MAIN(TestDeferredIcon)
#include "test_deferred_icon.moc"
