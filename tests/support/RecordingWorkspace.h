// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/workspace/Workspace.h"
#include "support/ReplacedDefault.h"

#include <QList>
#include <QUrl>

// A workspace that keeps the addresses it is asked to open instead of
// starting a browser. It is the shared workspace for as long as it lives.
class RecordingWorkspace final : public Workspace {
public:
    RecordingWorkspace() = default;
    Q_DISABLE_COPY_MOVE(RecordingWorkspace)

    bool openURL(const QUrl& url) override;

    QList<QUrl> opened;

private:
    ReplacedDefault<Workspace> m_installed { Workspace::processDefault(), *this };
};
