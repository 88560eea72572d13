// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LocalDataView.h"

#include "platform/defaults/UserDefaults.h"
#include "typing/StoredRecords.h"
#include "ui/BoolPreference.h"
#include "ui/RecordRows.h"
#include "ui/ViewStyle.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Shows the stored typing records and the launch-at-login value. A real appearance makes
// showEvent() load the records, sort them and hand them to setTypingRecords(), which fills the
// rows and switches between the list and the empty text. The preference takes its own path: its
// change signal refreshes the status text and is passed on as a signal of the view.
constexpr int stackSpacing = 12;
constexpr int rowSpacing = 8;
constexpr int dividerPadding = 4;

const QString launchAtLoginKey = u"launchAtLogin"_s;

// The line sits in a wrapper whose margins hold the padding, so hiding the returned widget removes
// the line and its space together.
QWidget* makeDivider(QWidget* parent)
{
    auto* divider = new QWidget(parent);
    auto* layout = new QVBoxLayout(divider);
    layout->setContentsMargins(0, dividerPadding, 0, dividerPadding);
    auto* line = new QFrame(divider);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    return divider;
}

// Newest day first; one day's records of several devices in a fixed order.
// Each date key is made once, not at every comparison.
void sortNewestFirst(QList<TypingRecord>& records)
{
    struct Keyed {
        QString dateKey;
        TypingRecord record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(records.size()));
    // Braced initialisers run from left to right, so the key is read before the record is moved
    // away.
    for (TypingRecord& record : records)
        keyed.push_back({ record.dateKey(), std::move(record) });
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // Text order is date order for yyyy-MM-dd keys: "2024-05-10" is greater than "2024-05-09"
        // and so comes first.
        return a.dateKey != b.dateKey ? a.dateKey > b.dateKey
                                      : a.record.deviceId() < b.record.deviceId();
    });
    // The moved-from slots are refilled in sorted order; both containers have the same length.
    for (qsizetype i = 0; i < records.size(); ++i)
        records[i] = std::move(keyed[std::size_t(i)].record);
}

// Reading the store held every stored record's text at once; hand the
// freed pages back, or the process keeps ten years' worth of them resident.
void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

LocalDataView::LocalDataView(QWidget* parent)
    : QWidget(parent)
    , m_launchAtLogin(new BoolPreference(launchAtLoginKey, this))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(stackSpacing);

    m_emptyText = ViewStyle::makeLabel(tr("No typing records"), ViewStyle::TextStyle::caption,
        ViewStyle::LabelColor::secondary, this);
    m_rows = new RecordRows(stackSpacing, this);
    m_rows->setAccessibleName(tr("Local Data"));
    m_divider = makeDivider(this);

    m_statusRow = new QWidget(this);
    auto* status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(rowSpacing);
    auto* gear = new QLabel(m_statusRow);
    gear->setFixedWidth(ViewStyle::symbolFrameWidth);
    gear->setAlignment(Qt::AlignCenter);
    const QFont caption = ViewStyle::font(ViewStyle::TextStyle::caption, font());
    gear->setPixmap(ViewStyle::symbolImage(ViewStyle::Symbol::gearshape,
        ViewStyle::secondaryLabelColor(palette()), caption, devicePixelRatioF()));
    status->addWidget(gear);
    status->addWidget(ViewStyle::makeLabel(tr("Launch at Login"), ViewStyle::TextStyle::caption,
        ViewStyle::LabelColor::primary, m_statusRow));
    status->addStretch();
    m_statusValue = ViewStyle::makeLabel(
        QString(), ViewStyle::TextStyle::caption, ViewStyle::LabelColor::secondary, m_statusRow);
    status->addWidget(m_statusValue);

    stack->addWidget(m_emptyText, 0, Qt::AlignLeft);
    stack->addWidget(m_rows);
    stack->addWidget(m_divider);
    stack->addWidget(m_statusRow);

    connect(m_launchAtLogin, &BoolPreference::valueChanged, this, [this] {
        showLaunchAtLogin();
        Q_EMIT launchAtLoginChanged();
    });
    // The preference signals changes only, so the first text has to be set here.
    showLaunchAtLogin();
    // Starts in the empty state; the store is not read for records until the view is shown.
    setTypingRecords({});
}

bool LocalDataView::launchAtLogin() const
{
    return m_launchAtLogin->value();
}

void LocalDataView::showEvent(QShowEvent* event)
{
    // A window coming back from the taskbar is not a new appearance.
    if (!event->spontaneous()) {
        // Loading comes first: its temporary list and sort buffer are gone when it returns, so the
        // trim can give their pages back too.
        loadTypingRecords();
        releaseFreedMemory();
    }
    QWidget::showEvent(event);
}

void LocalDataView::loadTypingRecords()
{
    QList<TypingRecord> records = StoredRecords::load(UserDefaults::current());
    sortNewestFirst(records);
    setTypingRecords(std::move(records));
}

void LocalDataView::setTypingRecords(QList<TypingRecord> records)
{
    // The member is replaced before the signal goes out, so a listener that calls typingRecords()
    // gets the new list.
    m_typingRecords = std::move(records);
    const bool empty = m_typingRecords.isEmpty();
    m_rows->setRecords(m_typingRecords);
    m_emptyText->setVisible(empty);
    m_rows->setVisible(!empty);
    m_divider->setVisible(!empty);
    // Without records the launch-at-login row is hidden as well, and only the empty text remains.
    m_statusRow->setVisible(!empty);
    Q_EMIT typingRecordsChanged();
}

QString LocalDataView::formatRecordDate(const QString& key)
{
    // A date has no time zone, so the day shown is always the day the key names.
    const QLocale english(u"en_US"_s);
    const QDate day = english.toDate(key, u"yyyy-MM-dd"_s);
    // A well-shaped key can still name no day: "2024-02-30" is returned as it came.
    if (!day.isValid())
        return key;
    return english.toString(day, u"MMM d (ddd)"_s);
}

void LocalDataView::showLaunchAtLogin()
{
    m_statusValue->setText(m_launchAtLogin->value() ? tr("On") : tr("Off"));
}
