#pragma once

#include <QDialog>
#include <QString>

#include "core/Extended.h"
#include "ui_EditDlg.h"

class Prompts;

// The mivon editor: global parameters and the values of every slot of the one simulation state,
// slot by slot, with a grid of all slots. Created once; keeps its control states between showings.
// Its controls are those of its form (ui/EditDlg.ui), under their names; Submit is the default
// button, so Enter in a value box submits the slot, and OK is default while it has the focus.
class TEditDlg : public QDialog, public Ui::EditDlg {
    Q_OBJECT
public:
    TEditDlg(Prompts& prompts, QString startFilePath, QWidget* parent = nullptr);

    // Rewrites every cell of the grid from the state and EditVelocities.
    void FillEditorGrid();
    // Brings the boxes back to slot 1 and the stored values; runs whenever the window system
    // paints the dialog (first showing, uncovering), except while one of its handlers runs.
    void FormPaint();
    void MivonsTableDblClick();
    // Row r (1..48) of the grid is about to become the selected one.
    void MivonsTableSelectCell(int row);
    void SubmitClick();
    void OKBtnClick();
    void SaveasClick();

    // The text of grid cell (column, row), row 0 and column 0 being the fixed headers.
    QString CellText(int column, int row) const;
    bool EditVelocities() const { return editVelocities_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Marks one of the dialog's handlers as running (see EditDlg.cpp).
    class HandlerScope;

    // Reads one box; on failure shows the error box and gives false.
    bool ReadBox(QLineEdit* box, Extended& target);
    // Dt, AnnDistance and AnnOn from their boxes, as OK and Save As store them before writing.
    bool ReadGlobals();
    void ShowSlot(int slot);

    Prompts& prompts_;
    QString startFilePath_;
    bool editVelocities_ = false;
    int handlersRunning_ = 0;
    QLabel* cornerCell_ = nullptr;
    QLineEdit* numericBoxes_[10] = {};
};
