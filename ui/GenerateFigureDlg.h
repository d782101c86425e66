#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "figures/FigureGenerator.h"

class Prompts;
class QLineEdit;
namespace Ui {
class GenerateFigureDlg;
}

// "Generate Figure": the choices of the figure generator with a preview of the points. OK
// accepts only options that make a figure (an unreadable box or a refusal is shown in the error
// box and the dialog stays). The dialog lives for the session and opens on the choices last
// accepted; Cancel forgets what was changed since.
class TGenerateFigureDlg : public QDialog {
    Q_OBJECT
public:
    explicit TGenerateFigureDlg(Prompts& prompts, QWidget* parent = nullptr);
    ~TGenerateFigureDlg() override;

    // The options last accepted with OK (at first: the ring's defaults).
    const FigureOptions& Chosen() const { return chosen_; }

    void OKBtnClick();
    void done(int result) override;

private:
    void ShowOptions(const FigureOptions& options);
    // The options the controls describe. A box in use that holds no number gives none: with
    // report it is shown in the error box, else its text goes to unreadable. Boxes not in use
    // keep their last readable value.
    std::optional<FigureOptions> ReadOptions(bool report, QString* unreadable = nullptr) const;
    void FigureChanged();
    void EnableBoxes();
    void RefreshPreview();

    Prompts& prompts_;
    std::unique_ptr<Ui::GenerateFigureDlg> form_;
    FigureOptions chosen_;
    bool filling_ = false;  // ShowOptions at work: one preview at the end, not one per box
};
