// SPDX-License-Identifier: GPL-3.0-or-later
// The reference for bench_app_idle: the least a Qt tray program can be.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkGray);
    QSystemTrayIcon icon { QIcon(pixmap) };
    icon.show();
    return QApplication::exec();
}
