// SPDX-License-Identifier: GPL-3.0-or-later
// What the panel shows where: the count's text forms, the desktop's choice
// of label or icon with the user's override, and the drawn icons, kept as a
// picture to look at.
#include "app/panel/DBusTypes.h"
#include "app/panel/PanelCountPlace.h"
#include "app/panel/PanelIcon.h"
#include "base/ApplicationProperties.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/TemporaryStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Pixels of the picture that are drawn (not transparent) in one row band.
int opaquePixels(const QImage& image, int fromRow, int toRow)
{
    int count = 0;
    // The band is half open: rows 11 to 21 for a 22 px icon's lower half. Faint pixels on smoothed
    // edges count as much as solid ones.
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

} // namespace

// Checks the panel's count from number to pixels. Table rows pin the exact and the short text,
// then the choice between label and icon, first from the desktop's name alone and then with a
// stored setting in front of it. The drawing tests compare the plain key cap with its SVG asset,
// the bytes sent over D-Bus with the image they come from, and the numbers with a minimum of
// covered pixels. Each test builds its own input, so they can run in any order.
class TestPanelIcon final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countTexts_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("compact");
        QTest::newRow("zero") << qint64(0) << u"0"_s << u"0"_s;
        QTest::newRow("three digits") << qint64(999) << u"999"_s << u"999"_s;
        // The short form starts at 1000, and a tenth of zero is left out: 1k, not 1.0k.
        QTest::newRow("thousand") << qint64(1000) << u"1000"_s << u"1k"_s;
        QTest::newRow("cut, not rounded") << qint64(1999) << u"1999"_s << u"1.9k"_s;
        QTest::newRow("tenths") << qint64(1234) << u"1234"_s << u"1.2k"_s;
        // From two digits before the unit on, the tenth is dropped: 12345 gives 12k, not 12.3k.
        QTest::newRow("five digits") << qint64(12345) << u"12345"_s << u"12k"_s;
        // Cutting matters most here: rounding would give 1000k, five characters where the icon's
        // other texts have at most four.
        QTest::newRow("six digits") << qint64(999999) << u"999999"_s << u"999k"_s;
        QTest::newRow("million") << qint64(1234567) << u"1234567"_s << u"1.2M"_s;
        QTest::newRow("tens of millions") << qint64(98765432) << u"98765432"_s << u"98M"_s;
        // Above 2147483647, the largest 32-bit int, so the count has to stay a qint64 all the way.
        QTest::newRow("billions") << qint64(2500000000) << u"2500000000"_s << u"2.5G"_s;
    }

    void countTexts()
    {
        QFETCH(qint64, count);
        QFETCH(QString, label);
        QFETCH(QString, compact);
        QCOMPARE(PanelIcon::countText(count), label);
        QCOMPARE(PanelIcon::compactText(count), compact);
    }

    void placeByDesktop_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<PanelCountPlace>("place");
        QTest::newRow("GNOME") << u"GNOME"_s << PanelCountPlace::label;
        // XDG_CURRENT_DESKTOP is a list separated by colons, so GNOME has to be found behind
        // another entry as well as alone.
        QTest::newRow("Ubuntu's GNOME") << u"ubuntu:GNOME"_s << PanelCountPlace::label;
        QTest::newRow("Unity") << u"Unity"_s << PanelCountPlace::label;
        QTest::newRow("MATE") << u"MATE"_s << PanelCountPlace::label;
        QTest::newRow("Budgie") << u"Budgie:GNOME"_s << PanelCountPlace::label;
        QTest::newRow("Pantheon") << u"Pantheon"_s << PanelCountPlace::label;
        QTest::newRow("KDE") << u"KDE"_s << PanelCountPlace::icon;
        QTest::newRow("XFCE") << u"XFCE"_s << PanelCountPlace::icon;
        QTest::newRow("LXQt") << u"LXQt"_s << PanelCountPlace::icon;
        // With no desktop named, the count is drawn into the icon.
        QTest::newRow("none") << QString() << PanelCountPlace::icon;
    }

    void placeByDesktop()
    {
        QFETCH(QString, desktop);
        QFETCH(PanelCountPlace, place);
        QCOMPARE(PanelCountPlaces::forDesktop(desktop), place);
    }

    void theStoreOverridesTheDesktop_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<PanelCountPlace>("place");
        // The test runs as GNOME, whose own place is label; the icon and both rows are the ones
        // where the setting and the desktop disagree.
        QTest::newRow("label") << QVariant(u"label"_s) << PanelCountPlace::label;
        QTest::newRow("icon") << QVariant(u"icon"_s) << PanelCountPlace::icon;
        QTest::newRow("both") << QVariant(u"both"_s) << PanelCountPlace::both;
        QTest::newRow("unknown text: the desktop's")
            << QVariant(u"Label"_s) << PanelCountPlace::label;
        QTest::newRow("not a string: the desktop's") << QVariant(true) << PanelCountPlace::label;
        QTest::newRow("absent: the desktop's") << QVariant() << PanelCountPlace::label;
    }

    void theStoreOverridesTheDesktop()
    {
        QFETCH(QVariant, setting);
        QFETCH(PanelCountPlace, place);
        TemporaryStore store;
        // The absent row leaves the key unwritten instead of storing an invalid value.
        if (setting.isValid())
            store.store().setValue(PanelCountPlaces::settingKey.toString(), setting);
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        // ignoreMessage() also fails the test when the warning does not come, so it is set up only
        // for text that fromSetting() rejects. The type check keeps out the bool row, whose
        // toString() would be "true" and would demand a warning too.
        if (setting.typeId() == QMetaType::QString
            && !PanelCountPlaces::fromSetting(setting.toString()))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Ignoring panelCount"_s));
        QCOMPARE(PanelCountPlaces::current(), place);
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

    // One picture per update where the screen has one pixel per point.
    void countSizesFollowThePixelRatio_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("1") << 1.0 << QList<int> { 22 };
        QTest::newRow("unknown") << 0.0 << QList<int> { 22 };
        // 22 * 1.25 = 27.5, which becomes 28 whole pixels; the 22 px picture is sent along with
        // it.
        QTest::newRow("1.25") << 1.25 << QList<int> { 22, 28 };
        QTest::newRow("2") << 2.0 << QList<int> { 22, 44 };
    }

    void countSizesFollowThePixelRatio()
    {
        QFETCH(qreal, ratio);
        QFETCH(QList<int>, sizes);
        QCOMPARE(PanelIcon::countSizes(ratio), sizes);
    }

    // The key cap is drawn from shapes kept in the program, without the SVG
    // module: it must be the asset as that module draws it, to the pixel, at
    // every size panels ask for and at those of denser screens.
    void theKeyCapIsTheAsset_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : { 16, 22, 24, 28, 32, 33, 44, 48, 66 })
            QTest::newRow(qPrintable(u"%1 px"_s.arg(size))) << size;
    }

    void theKeyCapIsTheAsset()
    {
        QFETCH(int, size);
        QSvgRenderer asset(ApplicationProperties::menubarIconPath());
        QVERIFY(asset.isValid());
        QImage expected(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the asset is blended over whatever is there.
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        asset.render(&painter, QRectF(0, 0, size, size));
        // In the one colour the icon has.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn keeps the alpha the asset left and replaces only the colour, so smoothed edges
        // stay as they were drawn.
        painter.fillRect(expected.rect(), QColor(0x90, 0x90, 0x90));
        painter.end();
        // Comparing images covers size and format too, so plain() has to return
        // ARGB32_Premultiplied.
        QCOMPARE(PanelIcon::plain(size), expected);
    }

    // Hosts take an icon's pixels as ARGB32, not premultiplied, each in
    // network byte order: alpha, red, green, blue.
    void theWirePixmapIsTheIconInNetworkOrder()
    {
        for (const int size : { PanelIcon::panelSize, 2 * PanelIcon::panelSize }) {
            const QImage icon = PanelIcon::render(u"1.2k"_s, size);
            // The icon's colours may be multiplied by their alpha; this conversion undoes that, so
            // the values read below are the ones a host expects.
            const QImage expected = icon.convertToFormat(QImage::Format_ARGB32);
            const SniPixmap pixmap = SniPixmap::fromImage(icon);
            QCOMPARE(QSize(pixmap.width, pixmap.height), icon.size());
            QCOMPARE(pixmap.bytes.size(), qsizetype(size) * size * 4);
            // Read as unsigned: a plain char may be signed, and an alpha of 255 would then compare
            // as -1.
            const auto* bytes = reinterpret_cast<const uchar*>(pixmap.bytes.constData());
            for (int y = 0; y < size; ++y) {
                // The byte pointer runs on across rows without a jump, so the pixmap must have no
                // padding between them. A pixel 0x80112233 has to arrive as 80 11 22 33, whatever
                // the machine's own byte order.
                for (int x = 0; x < size; ++x, bytes += 4) {
                    const QRgb pixel = expected.pixel(x, y);
                    QCOMPARE(QList<int>({ bytes[0], bytes[1], bytes[2], bytes[3] }),
                        QList<int>({ qAlpha(pixel), qRed(pixel), qGreen(pixel), qBlue(pixel) }));
                }
            }
        }
    }

    // Every size panels ask for, with the longest texts: kept as a picture.
    void numbersFillTheIcon()
    {
        const QStringList texts { u"7"_s, u"42"_s, u"999"_s, u"1.2k"_s, u"12k"_s, u"999k"_s,
            u"1.2M"_s };
        const int gap = 4;
        int width = gap;
        for (const int size : PanelIcon::sizes)
            width += size + gap;
        // One row for each of the seven texts and one for the plain icon, 52 px apart: 52 * 8 + 4
        // = 420 px high. Rows are 48 px tall, so a larger icon size would run into the next row.
        QImage sheet(width, (48 + gap) * int(texts.size() + 1) + gap, QImage::Format_ARGB32);
        sheet.fill(QColor(0x30, 0x30, 0x30));
        QPainter painter(&sheet);
        int y = gap;
        // The entry added at the end stands for the icon without a number and selects plain()
        // below.
        for (const QString& text : std::as_const(texts) + QStringList { QString() }) {
            int x = gap;
            for (const int size : PanelIcon::sizes) {
                const QImage image
                    = text.isEmpty() ? PanelIcon::plain(size) : PanelIcon::render(text, size);
                QCOMPARE(image.size(), QSize(size, size));
                if (!text.isEmpty()) {
                    // The number reaches across most of the icon's width near the bottom.
                    const int lower = opaquePixels(image, size / 2, size);
                    // The lower half has about size * size / 2 pixels, so two fifths of it must be
                    // covered: at 22 px, more than 96 of 242.
                    QVERIFY2(
                        lower > size * size / 5, qPrintable(u"%1 at %2 px"_s.arg(text).arg(size)));
                }
                painter.drawImage(x, y, image);
                x += size + gap;
            }
            y += 48 + gap;
        }
        painter.end();
        const QString dir = TestEnvironment::binaryPath(u"test-artifacts"_s);
        // save() does not create directories; mkpath() also succeeds when the directory is already
        // there.
        QDir().mkpath(dir);
        QVERIFY(sheet.save(dir + u"/panel-icons.png"_s));
    }
};

QTEST_MAIN(TestPanelIcon)
#include "test_panel_icon.moc"
