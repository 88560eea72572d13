// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SettingsCard.h"

#include "ui/ViewStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr qreal cornerRadius = 8.0;

} // namespace

SettingsCard::SettingsCard(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_title(ViewStyle::makeLabel(
          title, ViewStyle::TextStyle::headline, ViewStyle::LabelColor::secondary, this))
    , m_content(new QVBoxLayout)
{
    // A reader names the group by its title.
    setAccessibleName(title);
    // The style's own margins and spacing, as every other box on the desktop has.
    auto* stack = new QVBoxLayout(this);
    stack->addWidget(m_title, 0, Qt::AlignLeft);
    m_content->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_content);
}

void SettingsCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, palette().color(QPalette::Window));
}
