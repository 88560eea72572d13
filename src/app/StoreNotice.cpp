// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StoreNotice.h"

#include "platform/notifier/Notices.h"

using namespace Qt::StringLiterals;

StoreNotice::StoreNotice(UserDefaults& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    connect(&store, &UserDefaults::saveProblemChanged, this, &StoreNotice::show);
    // A problem that began before this object was connected sends no signal here, so the present
    // state is looked at once.
    show();
}

void StoreNotice::show()
{
    const UserDefaults::SaveProblem problem = m_store.saveProblem();
    // The enum value is the shift: a problem with value 2 gets bit 1U << 2 = 4. A problem that
    // clears and comes back finds its bit set and stays quiet, while a different one still gets
    // its own notice.
    const unsigned bit = 1U << unsigned(problem);
    if (problem == UserDefaults::SaveProblem::none || (m_told & bit) != 0)
        return;
    m_told |= bit;
    const QString location = m_store.unusableLocation();
    QString body;
    switch (problem) {
    case UserDefaults::SaveProblem::none:
        return;
    case UserDefaults::SaveProblem::cannotOpen:
        body
            = u"The store %1 cannot be opened. Counting goes on in memory; the counts are saved as soon as it can be opened."_s;
        break;
    case UserDefaults::SaveProblem::noSpace:
        body
            = u"The disk that holds the store %1 is full. Counting goes on in memory; the counts are saved as soon as there is space."_s;
        break;
    case UserDefaults::SaveProblem::cannotWrite:
        body
            = u"The store %1 cannot be written. Counting goes on in memory; the counts are saved as soon as it can be written."_s;
        break;
    }
    // Every body has one %1, which takes the store's location here.
    Notices::show(u"Tallyra is not saving your counts"_s, body.arg(location));
}
