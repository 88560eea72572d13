// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsScene.h"
#include "cloud/AuthManager.h"
#include "platform/defaults/SqliteUserDefaults.h"
#include "support/FakeIdentityClient.h"
#include "support/TemporaryStore.h"
#include "support/TestEnvironment.h"
#include "typing/TypingRecord.h"
#include "ui/ListScrollArea.h"
#include "ui/SettingsView.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

void storeDays(UserDefaults& store, int days)
{
    const QDateTime first(QDate(2024, 4, 28), QTime(12, 0), Qt::UTC);
    for (int day = 0; day < days; ++day) {
        const TypingRecord record(u"ID"_s, u"Studio"_s, first.addDays(day), 1000 + day * 37,
            QList<qint64>(TypingRecord::hoursPerDay, 0),
            DeviceInfo { u"Studio"_s, u"Studio"_s, u"12"_s });
        store.setData(u"typing_record_Studio_"_s + record.dateKey(), *record.toJson());
    }
}

// The window as the X server shows it, kept as a test artefact.
QImage screenshot(const QWidget* window, const QString& name)
{
    const QString path = TestEnvironment::artifactPath(name);
    QProcess import;
    import.start(
        u"import"_s, { u"-window"_s, u"0x"_s + QString::number(window->winId(), 16), path });
    if (!import.waitForFinished() || import.exitCode() != 0)
        return {};
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

int reddishPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() < 110 && c.blue() < 110;
        }
    }
    return count;
}

} // namespace

class TestSettingsWindow final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheSettingsInTheWindow_data()
    {
        QTest::addColumn<std::optional<AuthUser>>("user");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("artefact");
        QTest::newRow("signed out")
            << std::optional<AuthUser>() << 5 << u"settings-signed-out.png"_s;
        QTest::newRow("signed in")
            << std::optional<AuthUser>(AuthUser { u"uid"_s, u"Ada"_s, u"ada@example.com"_s }) << 5
            << u"settings-signed-in.png"_s;
        QTest::newRow("ten years")
            << std::optional<AuthUser>() << 3650 << u"settings-ten-years.png"_s;
    }

    void showsTheSettingsInTheWindow()
    {
        QFETCH(std::optional<AuthUser>, user);
        QFETCH(int, days);
        QFETCH(QString, artefact);
        TemporaryStore store;
        storeDays(store.store(), days);
        FakeIdentityClient identity(user);
        SettingsScene scene;
        scene.setContentFactory([] { return new SettingsView; });
        scene.open();
        QWidget* window = scene.window();
        // Mapped at its final size: the records were read before. (The account
        // arrives from the identity client's listener, after.)
        const QSize mapped = window->size();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        scene.open();
        QCOMPARE(scene.window(), window);
        QCOMPARE(window->windowTitle(), u"Settings"_s);
        auto* view = qobject_cast<SettingsView*>(scene.content());
        QVERIFY(view);
        QTRY_COMPARE(view->signOutButton()->isVisible(), user.has_value());
        QTest::qWait(200);
        if (!user)
            QCOMPARE(window->size(), mapped);

        const int screenHeight = window->screen()->availableGeometry().height();
        QVERIFY(window->frameGeometry().height() <= screenHeight);
        QCOMPARE(view->localDataScroller()->scrolls(), days > 100);
        const QImage shot = screenshot(window, artefact);
        QVERIFY2(!shot.isNull(), "import (package imagemagick) made no screenshot");
        QCOMPARE(shot.size(), window->size());
        // The red "Sign Out" is drawn only while signed in.
        QCOMPARE(reddishPixels(shot) > 20, user.has_value());
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "test_settings_window.moc"
