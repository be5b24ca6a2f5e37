#pragma once

#include "state/WindowSettings.h"

namespace dravik::app {

class TMainForm;

// The main window as the settings store's window-placement target.
class MainFormPlacement : public state::WindowPlacementTarget {
public:
    explicit MainFormPlacement(TMainForm& form) : FForm(form) { }

    state::WindowShowState windowState() const override;
    QRect geometry() const override;
    int shellPanelWidth() const override;
    int thumbSizePosition() const override;
    QString lastPath() const override;
    QSize designedSize() const override;
    void setGeometry(const QRect& geometry) override;
    void centreOnScreen() override;
    void setWindowState(state::WindowShowState state) override;
    void centreOnDesktopForRestore() override;
    void setRestoreButtonDown(bool down) override;
    void setShellPanelWidth(int width) override;
    void setThumbSizePosition(int position) override;
    void setLastPath(const QString& path) override;

private:
    TMainForm& FForm;
};

} // namespace dravik::app
