/*
 * Adds a "Quit..." item to the menu it is given; choosing it, or pressing Ctrl+Q in any of the
 * application's windows, ends the event loop.
 */
#include "app/ShellMenuContent.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>

ShellMenuContent::ShellMenuContent(QMenu* menu, QObject* parent)
    : QObject(parent)
{
    QAction* quit = menu->addAction(tr("Quit..."));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &ShellMenuContent::quitApplication);
}

void ShellMenuContent::quitApplication()
{
    QCoreApplication::quit();
}
