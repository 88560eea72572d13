#pragma once

#include <QObject>

class QMenu;

// The panel menu's content while the full menu view is not part of the
// program: the items that already work ("Quit..."). The full content view
// takes this one's place in TallyraApp's panel scene.
class ShellMenuContent final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellMenuContent)

public:
    ShellMenuContent(QMenu* menu, QObject* parent);

    // quitApplication: ends the event loop; teardown runs as the scenes go.
    static void quitApplication();
};
