#pragma once

#include <QDialog>
#include <QString>

#include "core/Extended.h"
#include "ui_EditDlg.h"

class OutputGuard;
class Prompts;

// The mivon editor: global parameters and the values of every slot of the one simulation state,
// slot by slot, with a grid of all slots. Created once; keeps its control states between showings.
// Its controls are those of its form (ui/EditDlg.ui), under their names; Submit is the default
// button, so Enter in a value box submits the slot, and OK is default while it has the focus.
class TEditDlg : public QDialog, public Ui::EditDlg {
    Q_OBJECT
public:
    TEditDlg(Prompts& prompts, QString startFilePath, QWidget* parent = nullptr);

    // Its saves are kept off the files the program holds.
    void SetOutputGuard(const OutputGuard* guard) { outputGuard_ = guard; }

    // Rewrites every cell of the grid from the state and EditVelocities.
    void FillEditorGrid();
    // Brings the boxes back to slot 1 and the stored values, as the dialog opens. Later paints of
    // the window system leave them as they are, so that nothing typed is lost to a repaint.
    void FormPaint();
    void MivonsTableDblClick();
    // The next opening shows this slot in the boxes and selects its row, in place of slot 1.
    void OpenAtSlot(int slot) { openingSlot_ = slot; }
    // Row r (1..48) of the grid is about to become the selected one.
    void MivonsTableSelectCell(int row);
    // Records the slot's boxes; true when every box was read and stored.
    bool SubmitClick();
    // False when the dialog is to stay open: the values typed for a slot were to be recorded first
    // and were not (Cancel, or a box that could not be read). Otherwise the dialog ends with OK,
    // whether or not a file was written.
    bool OKBtnClick();
    void SaveasClick();
    // Whether the last OK wrote the configuration to the file it now names.
    bool Wrote() const { return wrote_; }

    // The text of grid cell (column, row), row 0 and column 0 being the fixed headers.
    QString CellText(int column, int row) const;
    bool EditVelocities() const { return editVelocities_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Reads one box; on failure shows the error box and gives false.
    bool ReadBox(QLineEdit* box, Extended& target);
    // Dt, AnnDistance and AnnOn from their boxes, as OK and Save As store them before writing.
    bool ReadGlobals();
    void ShowSlot(int slot);
    void ShowGlobals();
    // The slot whose values the boxes show.
    int SlotShown() const;
    // Whether the boxes hold values of the slot shown that Yes has not recorded.
    bool SlotTyped() const;
    // Asks whether to record typed values before a save; false when the save is to stop.
    bool RecordTypedSlotFirst();

    Prompts& prompts_;
    const OutputGuard* outputGuard_ = nullptr;
    QString startFilePath_;
    bool editVelocities_ = false;
    int openingSlot_ = 1;
    bool wrote_ = false;
    QLabel* cornerCell_ = nullptr;
    QLineEdit* numericBoxes_[10] = {};
};
