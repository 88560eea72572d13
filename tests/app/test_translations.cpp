// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped languages: every text translated (as lupdate finds the texts in
// the sources at this build), and the windows and the menu shown in them.
#include "app/SettingsScene.h"
#include "platform/application/Application.h"
#include "platform/linux/SqliteUserDefaults.h"
#include "support/FakeIdentityClient.h"
#include "support/MonitorStandIns.h"
#include "support/RecordingApplication.h"
#include "support/ReplacedDefault.h"
#include "support/TestEnvironment.h"
#include "typing/TypingRecord.h"
#include "ui/MenuContentView.h"
#include "ui/SettingsView.h"
#include "ui/Translations.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The placeholders a text carries, each once, in order of number.
QStringList placeholders(const QString& text)
{
    static const QRegularExpression number(u"%[0-9]+"_s);
    QStringList found;
    for (const auto& match : number.globalMatch(text))
        found << match.captured();
    // Sorting makes word order irrelevant: "%2 of %1" and "%1: %2" both give %1, %2. The order is
    // textual, so %10 comes before %2, which does no harm as both sides are sorted alike.
    found.sort();
    found.removeDuplicates();
    return found;
}

// What is wrong with the translations in file, one line per message.
QStringList unfinished(const QString& file)
{
    QFile ts(file);
    // An unreadable file counts as a fault, since an empty list would pass as fully translated.
    if (!ts.open(QIODevice::ReadOnly))
        return { u"cannot read "_s + file };
    QStringList faults;
    QXmlStreamReader xml(&ts);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == "source"_L1) {
            // Kept across loop turns, because the translation element that follows is judged
            // against this text and reported under it.
            source = xml.readElementText();
        } else if (xml.name() == "translation"_L1) {
            // The attributes must be read first: readElementText moves the reader on to the end
            // tag, where they are gone.
            const QString type = xml.attributes().value(u"type"_s).toString();
            const QString text = xml.readElementText();
            // Any type attribute is a fault, even with text present. An unfinished "Quit..." is
            // reported as "Quit... (unfinished)", and one with neither type nor text as "Quit...
            // (empty)".
            if (!type.isEmpty() || text.isEmpty())
                faults << source + u" (" + (type.isEmpty() ? u"empty"_s : type) + u')';
            else if (placeholders(text) != placeholders(source))
                faults << source + u" (placeholders)"_s;
        }
    }
    // A parse error also ends the loop, so without this line a file cut off halfway would pass on
    // the messages read so far.
    if (xml.hasError())
        faults << xml.errorString();
    return faults;
}

// The window's X11 id in hexadecimal, the form import takes after -window. winId() creates the
// native window if there is none yet.
QString xid(const QWidget* widget)
{
    return u"0x"_s + QString::number(widget->winId(), 16);
}

// Blocks without running the event loop, so the window cannot repaint meanwhile and must be drawn
// before the call. A missing import program also gives false, since waitForFinished fails when
// nothing was started.
bool screenshot(const QWidget* window, const QString& name)
{
    QProcess import;
    import.start(u"import"_s, { u"-window"_s, xid(window), TestEnvironment::artifactPath(name) });
    return import.waitForFinished() && import.exitCode() == 0;
}

// Stores one record a day for 28, 29 and 30 April 2024, with 1000, 1001 and 1002 as their numbers
// and every hour at zero. Fixed dates keep the data the same on every run.
void storeDays(UserDefaults& store)
{
    for (int day = 0; day < 3; ++day) {
        const TypingRecord record(u"ID"_s, u"Studio"_s,
            QDateTime(QDate(2024, 4, 28).addDays(day), QTime(12, 0), Qt::UTC), 1000 + day,
            QList<qint64>(TypingRecord::hoursPerDay, 0),
            DeviceInfo { u"Studio"_s, u"Studio"_s, u"12"_s });
        store.setData(u"typing_record_Studio_"_s + record.dateKey(), *record.toJson());
    }
}

} // namespace

// Checks the translation files as XML first, then real widgets under each locale. The installed
// language is shared by the whole process, so each row installs its own before building any
// window.
class TestTranslations final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and every data row, so a German or Japanese row cannot leak
    // its language into the next.
    void cleanup() { Translations::install(QLocale(QLocale::English)); }

    void shipsGermanAndJapanese()
    {
        QCOMPARE(Translations::shipped(), QStringList({ u"de"_s, u"ja"_s }));
    }

    void everyTextIsTranslated_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("German") << u"de"_s;
        QTest::newRow("Japanese") << u"ja"_s;
    }

    void everyTextIsTranslated()
    {
        QFETCH(QString, language);
        // The file checked lies in the build tree, while the failure message names the one under
        // resources that a translator edits.
        const QStringList faults = unfinished(
            TestEnvironment::binaryPath(u"translations-checked/tallyra_%1.ts"_s.arg(language)));
        QVERIFY2(faults.isEmpty(),
            qPrintable(u"translate in resources/translations/tallyra_%1.ts (update it with the "
                       "tallyra_ui_lupdate target):\n"_s.arg(language)
                + faults.join(u'\n')));
    }

    void windowsShowTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("toggle");
        QTest::addColumn<QString>("quit");
        QTest::newRow("German") << u"de_DE"_s << u"Einstellungen"_s
                                << u"Bei der Anmeldung starten"_s << u"Beenden …"_s;
        QTest::newRow("Japanese") << u"ja_JP"_s << u"設定"_s << u"ログイン時に起動"_s
                                  << u"終了..."_s;
        QTest::newRow("English, no translation")
            << u"en_GB"_s << u"Settings"_s << u"Launch at Login"_s << u"Quit..."_s;
    }

    void windowsShowTheUsersLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, title);
        QFETCH(QString, toggle);
        QFETCH(QString, quit);
        // install must report true for de_DE and ja_JP and false for en_GB, whose row then expects
        // the untranslated source texts.
        QCOMPARE(Translations::install(QLocale(locale)), !locale.startsWith(u"en"_s));
        MonitorStandIns world(QDateTime::currentDateTimeUtc(), u"Studio"_s);
        storeDays(world.store.store());
        FakeIdentityClient identity;
        RecordingApplication application;
        const ReplacedDefault<Application> restore(Application::processDefault(), application);

        SettingsScene scene;
        scene.setContentFactory([] { return new SettingsView; });
        scene.open();
        QVERIFY(QTest::qWaitForWindowExposed(scene.window()));
        QCOMPARE(scene.window()->windowTitle(), title);
        auto* view = qobject_cast<SettingsView*>(scene.content());
        QCOMPARE(view->launchAtLoginToggle()->text(), toggle);
        QTest::qWait(200); // the window is drawn before the picture
        QVERIFY2(screenshot(scene.window(), u"settings-%1.png"_s.arg(locale)),
            "import (package imagemagick) made no screenshot");

        QMenu menu;
        MenuContentView content(&menu, {});
        // Quit is looked up by position, so an entry added after it in the menu breaks this check.
        QCOMPARE(menu.actions().constLast()->text(), quit);
        // popup() returns at once, where exec() would block the test until the menu closed.
        menu.popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QVERIFY(menu.grab().save(TestEnvironment::artifactPath(u"menu-%1.png"_s.arg(locale))));
        menu.close();
    }
};

QTEST_MAIN(TestTranslations)
#include "test_translations.moc"
