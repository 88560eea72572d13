// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ApplicationMain.h"

#include "app/AppDelegate.h"
#include "app/MenuBarExtra.h"
#include "app/QuitOnSignals.h"
#include "app/SingleInstance.h"
#include "app/StoreNotice.h"
#include "app/TallyraApp.h"
#include "app/cli/AccountCommand.h"
#include "app/cli/CommandLine.h"
#include "app/cli/CommandOutput.h"
#include "app/panel/PanelItem.h"
#include "base/ApplicationProperties.h"
#include "cloud/updater/UpdaterController.h"
#include "platform/defaults/UserDefaults.h"
#include "typing/FinalWrites.h"
#include "ui/PaintThreads.h"
#include "ui/Translations.h"
#include "ui/WidgetApplication.h"

#include <QApplication>
#include <QLocale>
#include <QUrl>

#include <chrono>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// How long the cloud writes of the monitors' teardown may take at exit.
constexpr std::chrono::seconds finalWriteTime(2);

} // namespace

int runApplication(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const auto& properties = ApplicationProperties::bundled();
    QApplication::setApplicationName(u"tallyra"_s);
    QApplication::setApplicationDisplayName(properties.name);
    QApplication::setApplicationVersion(properties.version);
    QApplication::setDesktopFileName(u"app.tallyra.tallyra"_s);
    Translations::install(QLocale::system());
    // A panel application: closing its last window (settings, about) does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    PaintThreads::endSoonAfterPainting();

    const QStringList arguments = QApplication::arguments().mid(1);
    SingleInstance instance;
    switch (instance.claim(arguments)) {
    case SingleInstance::Outcome::handedOver:
        if (arguments.isEmpty())
            CommandOutput::out(u"Tallyra is already running.\n"_s);
        return 0;
    case SingleInstance::Outcome::tooLong:
        return 2;
    case SingleInstance::Outcome::failed:
        return 1;
    case SingleInstance::Outcome::running:
        break;
    }

    // At session end the session manager's "die" arrives as a Quit event and
    // logind sends SIGTERM/SIGHUP: both end exec() below, so the scenes and
    // their monitors are torn down as after "Quit...".
    QuitOnSignals quitOnSignals;
    const WidgetApplication widgetApplication; // the built-in application while it lives
    std::optional<TallyraApp> app;
    TallyraApp& tallyra = app.emplace();
    tallyra.buildScenes();
    const StoreNotice storeNotice(UserDefaults::current());
    // In a tray without desktop notices, the panel item shows the update notice.
    tallyra.updaterController()->setNotifier(tallyra.menuBarExtra()->panelItem());
    AccountCommand::Responder accountRequests;
    instance.setRequestHandler(
        [&accountRequests](const QStringList& handed) { return accountRequests.answer(handed); });
    QObject::connect(&instance, &SingleInstance::argumentsReceived, tallyra.appDelegate(),
        [delegate = tallyra.appDelegate()](
            const QStringList& handed) { delegate->openURLs(ownSchemeUrls(handed)); });
    // A redirect that started this process is opened once the loop runs.
    QMetaObject::invokeMethod(
        tallyra.appDelegate(),
        [delegate = tallyra.appDelegate(), arguments] {
            delegate->openURLs(ownSchemeUrls(arguments));
        },
        Qt::QueuedConnection);

    QApplication::exec();
    instance.setRequestHandler({});
    tallyra.updaterController()->setNotifier(nullptr);
    // The monitors store their counts and start their last cloud writes as
    // they go; those get a bounded time with the event loop running.
    app.reset();
    FinalWrites::waitForAll(finalWriteTime);
    return 0;
}
