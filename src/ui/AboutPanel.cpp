// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AboutPanel.h"

#include "base/ApplicationProperties.h"
#include "ui/WindowIcon.h"
#include "ui/WindowKeys.h"
#include "ui/WindowStacking.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace AboutPanel {

// Builds the panel on the first call and keeps it in a static QPointer, which turns null when
// closing deletes the panel, so the next call builds a fresh one, while a call in between only
// brings the open one forward.
void show()
{
    static QPointer<QMessageBox> panel;
    if (!panel) {
        const auto& properties = ApplicationProperties::bundled();
        WindowIcon::install();
        panel = new QMessageBox;
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setWindowTitle(
            QCoreApplication::translate("AboutPanel", "About %1").arg(properties.name));
        panel->setIconPixmap(QIcon(ApplicationProperties::menubarIconPath()).pixmap(64, 64));
        panel->setTextFormat(Qt::RichText);
        // Escaped because the text is read as HTML. Passing both values to one arg call keeps a
        // "%2" inside the name from being replaced.
        panel->setText(u"<h3>%1</h3><p>%2</p>"_s.arg(properties.name.toHtmlEscaped(),
            QCoreApplication::translate("AboutPanel", "Version %1")
                .arg(properties.version.toHtmlEscaped())));
        // The credits go in unescaped, so markup in them takes effect.
        panel->setInformativeText(
            u"<p>%1</p><p>%2</p>"_s.arg(properties.credits, properties.copyright.toHtmlEscaped()));
        panel->setStandardButtons(QMessageBox::Ok);
        panel->button(QMessageBox::Ok)->setText(QCoreApplication::translate("AboutPanel", "OK"));
        // Without modality the rest of the application stays usable while the panel is open.
        panel->setModal(false);
        WindowKeys::closeOnKeys(panel);
    }
    WindowStacking::keepAboveFloatingWindows(panel);
    panel->show();
    panel->raise();
    panel->activateWindow();
}

} // namespace AboutPanel
