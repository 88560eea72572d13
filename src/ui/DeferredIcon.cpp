// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DeferredIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>

#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : m_make(std::make_shared<Maker>(Maker { std::move(make), {} }))
    {
    }

    // Drawn as pixmap and SVG icons draw themselves: their pixmap at the
    // device's pixel size, into rect.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    // Sizes here are device pixels.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // For a screen of that ratio: the icon's pictures made for it, if it has any.
    QPixmap scaledPixmap(
        const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size / scale, scale, mode, state);
    }

    // QIcon asks for pixmaps at a ratio through this hook.
    void virtual_hook(int id, void* data) override
    {
        if (id != QIconEngine::ScaledPixmapHook) {
            QIconEngine::virtual_hook(id, data);
            return;
        }
        auto& asked = *static_cast<QIconEngine::ScaledPixmapArgument*>(data);
        asked.pixmap = scaledPixmap(asked.size, asked.mode, asked.state, asked.scale);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }

    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return u"deferred"_s; }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    // Shared by the copies QIcon makes on write, so the icon is made once.
    struct Maker {
        std::function<QIcon()> make;
        std::optional<QIcon> made;
    };

    const QIcon& icon()
    {
        if (!m_make->made)
            m_make->made = m_make->make();
        return *m_make->made;
    }

    std::shared_ptr<Maker> m_make;
};

} // namespace

namespace DeferredIcon {

QIcon make(std::function<QIcon()> make)
{
    return QIcon(new DeferredIconEngine(std::move(make)));
}

QIcon fromFile(const QString& path)
{
    return make([path] { return QIcon(path); });
}

} // namespace DeferredIcon
