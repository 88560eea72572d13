// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/ReplacedDefault.h"
#include "ui/Alert.h"

#include <QList>

// Answers alerts from a script instead of showing them and keeps each one
// shown; the alert presenter for its lifetime. An alert with no answer left
// is closed without a choice (-1).
class ScriptedAlerts final : public Alert::Presenter {
public:
    explicit ScriptedAlerts(QList<int> answers = {})
        : m_answers(std::move(answers))
    {
    }
    Q_DISABLE_COPY_MOVE(ScriptedAlerts)

    int present(const Alert& alert) override
    {
        shown << alert;
        return m_answers.isEmpty() ? -1 : m_answers.takeFirst();
    }

    void answer(QList<int> answers) { m_answers = std::move(answers); }
    QStringList titles() const
    {
        QStringList titles;
        for (const Alert& alert : shown)
            titles << alert.messageText;
        return titles;
    }

    QList<Alert> shown;

private:
    QList<int> m_answers;
    ReplacedDefault<Alert::Presenter> m_installed { Alert::Presenter::processDefault(), *this };
};
