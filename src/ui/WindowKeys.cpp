// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowKeys.h"

#include "platform/application/Application.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

namespace WindowKeys {

void closeOnKeys(QWidget* window)
{
    for (const QKeySequence& keys :
        { QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close) }) {
        auto* shortcut = new QShortcut(keys, window);
        // A window holding an open menu or list still closes as a whole.
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

QuitKey::QuitKey(QObject* parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

QuitKey::~QuitKey()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool QuitKey::eventFilter(QObject* watched, QEvent* event)
{
    // Seen as the override ask too, so that no widget takes the key for itself
    // and no popup (the menu holds the keyboard while open) swallows it.
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && watched->isWidgetType()
        && QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()) == quitKeys) {
        event->accept();
        if (type == QEvent::KeyPress)
            Application::current().terminate();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace WindowKeys
