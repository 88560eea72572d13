// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Compiled into the program from resources/translations.
const QString ourFolder = u":/i18n"_s;

// Owns the translators in use. A QTranslator takes itself off the application when destroyed, so
// emptying this also uninstalls them.
struct Installed {
    std::unique_ptr<QTranslator> ours;
    std::unique_ptr<QTranslator> qt;
};

Installed& installed()
{
    static Installed current;
    return current;
}

std::unique_ptr<QTranslator> load(const QLocale& locale, const QString& name, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, u"_"_s, folder))
        return nullptr;
    // The application does not take ownership; the caller must keep the returned pointer for as
    // long as the texts are needed.
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

} // namespace

namespace Translations {

QStringList shipped()
{
    QStringList languages;
    const QStringList files = QDir(ourFolder).entryList({ u"tallyra_*.qm"_s }, QDir::Files);
    // Cuts the eight characters of the prefix and the three of the suffix: tallyra_de.qm gives de.
    for (const QString& file : files)
        languages << file.mid(8).chopped(3);
    return languages;
}

bool install(const QLocale& locale)
{
    Installed& current = installed();
    // Drops the earlier pair first, so a failed load leaves no old language behind.
    current = {};
    current.ours = load(locale, u"tallyra"_s, ourFolder);
    if (current.ours)
        current.qt = load(locale, u"qtbase"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return current.ours != nullptr;
}

} // namespace Translations
