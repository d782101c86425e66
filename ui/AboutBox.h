#pragma once

#include <QDialog>

#include "ui_AboutBox.h"

// The about box: the program's name and version. Created once; no handlers of its own. Its
// controls are those of its form (ui/AboutBox.ui), under their names.
class TAboutBox : public QDialog, public Ui::AboutBox {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};
