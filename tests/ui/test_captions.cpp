// Every caption of the main window, the editor and the about box fits the room its control gives
// it, in the fonts the windows use, by the fonts' own metrics.

#include <memory>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "ScriptedDialogPrompts.h"
#include "core/Global.h"
#include "ui/AboutBox.h"
#include "ui/CaptionButton.h"
#include "ui/EditDlg.h"
#include "ui/MainForm.h"
#include "view/ViewState.h"

namespace {

// What a caption needs against what its control gives it.
struct Fit {
    QSize needed;
    QRect room;
    QString how;  // the font, for the failure message
    // A caption fits when both sizes are within the room, and an equal size passes. For example,
    // 80 x 16 fits a room of 80 x 16 but fails a room of 80 x 15 on height.
    bool Fits() const { return needed.width() <= room.width() && needed.height() <= room.height(); }
};

// QFontInfo gives the font actually resolved, so the failure message reports what was drawn rather
// than what was asked for.
QString Describe(const QFont& font) {
    return QStringLiteral("%1 %2px%3").arg(QFontInfo(font).family()).arg(QFontInfo(font).pixelSize())
        .arg(font.bold() ? QStringLiteral(" bold") : QString());
}

// A word needs a whole line of its font; a single symbol (the arrows) only its ink.
QSize TextSize(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    if (text.size() == 1 && !text.at(0).isLetterOrNumber()) return metrics.tightBoundingRect(text).size();
    // TextShowMnemonic keeps an ampersand out of the width, so &Yes is measured as Yes.
    return metrics.size(Qt::TextShowMnemonic, text);
}

Fit LabelFit(QLabel* label) {
    const QString text = label->text().trimmed();  // blanks that only stretch a coloured box
    // The room is the contents rectangle, inside any frame, shrunk by the label's margin on all
    // four sides.
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    return {TextSize(label->font(), text), room, Describe(label->font())};
}

Fit ButtonFit(QAbstractButton* button) {
    // A CaptionButton reports its own font, drawing flags and text room. boundingRect with those
    // flags measures the text as it is laid out inside that room.
    if (auto* caption = qobject_cast<CaptionButton*>(button)) {
        const CaptionButton::CaptionForm form = caption->Form();
        const QRect room = caption->CaptionRoom();
        return {QFontMetrics(form.font).boundingRect(room, form.flags, caption->text()).size(), room,
                Describe(form.font)};
    }
    // The option is filled from the button, so subElementRect returns the style's contents area
    // for this very button. Radio and check boxes use their own sub-elements, whose area lies
    // beside the indicator.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
    if (qobject_cast<QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
    QSize needed = TextSize(button->font(), button->text());
    if (auto* push = qobject_cast<QPushButton*>(button)) {
        // The default-button feature is passed because a style may give a default button a
        // different contents area.
        option.features = push->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
        if (!push->icon().isNull()) {
            // An icon adds its width plus a 4-pixel gap, and the height becomes the larger of the
            // text's and the icon's.
            needed.rwidth() += push->iconSize().width() + 4;
            needed.setHeight(std::max(needed.height(), push->iconSize().height()));
        }
    }
    return {needed, button->style()->subElementRect(contents, &option, button), Describe(button->font())};
}

Fit GroupFit(QGroupBox* group) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    // The style computes the label with only the label and frame sub-controls in the option. The
    // room below spans the group's full width at the label's height, so a title rectangle ending
    // past the group's right edge fails.
    const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    // The label's rectangle is as wide as the title; it must lie within the frame.
    return {QSize(std::max(label.right() + 1, TextSize(group->font(), group->title()).width()), label.height()),
            QRect(0, 0, group->width(), label.height()), Describe(group->font())};
}

Fit TabFit(QTabWidget* pages, int index) {
    QTabBar* bar = pages->tabBar();
    // The style's horizontal tab padding is taken off the tab's right side only.
    const int padding = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    return {TextSize(bar->font(), bar->tabText(index)), bar->tabRect(index).adjusted(0, 0, -padding, 0),
            Describe(bar->font())};
}

// A header cell of a grid: its section less the style's margins on both sides.
Fit HeaderFit(QHeaderView* header, int section, const QString& text) {
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int height = header->orientation() == Qt::Horizontal ? header->height() : header->sectionSize(section);
    // Both margins come off the section's width, so a 60-pixel section with a 3-pixel margin
    // leaves 54. A horizontal header offers its own height, and a vertical one offers the row's
    // height.
    const QRect room(0, 0, header->sectionSize(section) - 2 * margin, height);
    return {TextSize(header->font(), text), room, Describe(header->font())};
}

// Where a control ends on its parent: the control's own rectangle, or, for a label, its text's.
QRect Footprint(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        const QSize text = TextSize(label->font(), label->text().trimmed());
        // A label's footprint starts at its contents origin on the parent and is only as big as
        // its trimmed text. A label wider than its text therefore claims only the part its text
        // covers.
        return QRect(label->pos() + label->contentsRect().topLeft(), text);
    }
    return control->geometry();
}

// The table: window, control, caption (empty: the control's own). A control named with a blank
// is a part of a grid or of the page control.
struct CaptionRow {
    QString window, control, caption;
};

// Rows with a caption set that text on the control before measuring. They come after the control's
// plain row, so the plain row still measures the control's own text first.
QList<CaptionRow> CaptionTable() {
    QList<CaptionRow> rows;
    const char* const mainControls[] = {"RadioGroup1", "EGravons", "PGravons", "SEGravons", "SPGravons",
                                        "AcceleratZero", "Label1", "LTime", "ShowList", "DtLabel", "Null00",
                                        "Go", "MivBack", "MivTeta", "MivPsi", "MivPhi", "MivPhi1",
                                        "MivForvard", "MivTeta1", "MivPsi1"};
    for (const char* name : mainControls) rows.append({"main", name, ""});
    rows.append({"main", "Go", "Stop"});
    rows.append({"main", "Null00", "Yes Null"});
    rows.append({"main", "tab 0", ""});
    rows.append({"main", "tab 1", ""});
    rows.append({"main", "tab 2", ""});
    rows.append({"main", "InspectHint", ""});
    rows.append({"main", "InspectCopy", ""});
    // The listing's top-left cell, measured with both texts listed here.
    for (const char* text : {"=A= false", "=A= true"}) rows.append({"main", "listing corner", text});
    for (const char* text : {"A", "B", "X", "Y", "Z", "u(x)", "u(y)", "u(z)"})
        rows.append({"main", "listing column", text});
    // One- and two-digit row numbers of the listing's vertical header.
    for (const char* text : {"1", "48"}) rows.append({"main", "listing row", text});
    // The step label is measured with seven digits on both sides.
    rows.append({"main", "StepLabel", "Step 1234567 of 1234567"});

    const char* const editorControls[] = {
        "LGlob", "Label16", "Label15", "Label17", "YesAnn", "PotentialVe", "PotentialVp", "PotentialVse",
        "PotentialVsp", "Label14", "Label18", "Label13", "Label12", "NumberOfMivon", "Label1", "Label2",
        "Label3", "Label4", "Label5", "Label6", "Label7", "Label8", "Label9", "Label10", "Label11", "MivTrue",
        "Submit", "Saveas", "OKBtn", "CancelBtn"};
    for (const char* name : editorControls) rows.append({"editor", name, ""});
    rows.append({"editor", "NumberOfMivon", "48"});
    for (const char* text : {"Gravons", "Velo"}) rows.append({"editor", "MivonsTableCorner", text});
    for (const char* text : {"A", "B", "X", "Y", "Z", "V(x)", "U(y)", "W(z)"})
        rows.append({"editor", "grid column", text});

    for (const char* name : {"ProductName", "Version", "OKButton"}) rows.append({"about", name, ""});
    return rows;
}

}  // namespace

class CaptionsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    ScriptedDialogPrompts prompts_;
    std::unique_ptr<TMainForm> main_;
    std::unique_ptr<TEditDlg> editor_;
    std::unique_ptr<TAboutBox> about_;

    // Any name other than main and editor gives the about box.
    QWidget* Window(const QString& name) {
        if (name == "main") return main_.get();
        if (name == "editor") return editor_.get();
        return about_.get();
    }

private slots:
    void initTestCase() {
        // Closing the last shown window does not end the application during the run.
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(dir_.isValid());
        // Both globals are reset to their defaults before any of the windows is made.
        Sim = SimState{};
        View = ViewState{};
        // The start file is named inside the temporary folder but not created.
        const QString start = dir_.filePath(QStringLiteral("Start.048"));
        main_ = std::make_unique<TMainForm>(prompts_, start);
        editor_ = std::make_unique<TEditDlg>(prompts_, start);
        about_ = std::make_unique<TAboutBox>();
        for (QWidget* window : {static_cast<QWidget*>(main_.get()), static_cast<QWidget*>(editor_.get()),
                                static_cast<QWidget*>(about_.get())}) {
            window->show();
            // Measuring waits until each window is exposed, so sizes and geometries are those
            // shown on screen.
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
    }

    // The windows are destroyed in the reverse order of their making.
    void cleanupTestCase() {
        about_.reset();
        editor_.reset();
        main_.reset();
    }

    void captionFit_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        for (const CaptionRow& row : CaptionTable()) {
            // The row name joins window, control and caption, so "main Go" and "main Go Stop" stay
            // distinct rows.
            const QString name = row.window + " " + row.control + (row.caption.isEmpty() ? "" : " " + row.caption);
            QTest::newRow(qPrintable(name)) << row.window << row.control << row.caption;
        }
    }

    void captionFit() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, caption);
        QWidget* top = Window(window);
        Fit fit;
        QWidget* placed = nullptr;
        // "tab 2" gives tab index 2, taken from the text after the space.
        if (control.startsWith("tab ")) {
            fit = TabFit(main_->PageControl, control.mid(4).toInt());
        } else if (control == "listing corner" || control == "listing row") {
            // The fixed column is as wide as the vertical header; the corner sits above it.
            QHeaderView* side = main_->MivonsTable->verticalHeader();
            const int margin = side->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, side);
            // Corner and row cells are measured against the vertical header's width less both
            // margins, and against the height of its first section.
            fit = {TextSize(side->font(), caption), QRect(0, 0, side->width() - 2 * margin, side->sectionSize(0)),
                   Describe(side->font())};
        } else if (control == "listing column") {
            fit = HeaderFit(main_->MivonsTable->horizontalHeader(), 0, caption);
        } else if (control == "grid column") {
            fit = HeaderFit(editor_->MivonsTable->horizontalHeader(), 0, caption);
        } else {
            // findChild searches all descendants by object name, and a name not found fails with
            // that name.
            QWidget* widget = top->findChild<QWidget*>(control);
            QVERIFY2(widget, qPrintable(control));
            placed = widget;
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                // The new text stays on the widget for the rest of the run.
                if (!caption.isEmpty()) label->setText(caption);
                fit = LabelFit(label);
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                if (!caption.isEmpty()) button->setText(caption);
                fit = ButtonFit(button);
            } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
                fit = GroupFit(group);
            } else {
                // A control that is neither a label, a button nor a group box fails the row.
                QFAIL("no caption");
            }
        }
        QVERIFY2(fit.Fits(), qPrintable(QStringLiteral("needs %1 x %2 in %3, room %4 x %5")
                                            .arg(fit.needed.width()).arg(fit.needed.height()).arg(fit.how)
                                            .arg(fit.room.width()).arg(fit.room.height())));
        // A label, sized by its text, does not reach into its neighbours on a form (a grid's corner
        // cell lies over the grid's own parts by design).
        auto* label = qobject_cast<QLabel*>(placed);
        // Labels whose parent is a scroll area are left out of the overlap check.
        if (label && !qobject_cast<QAbstractScrollArea*>(label->parentWidget())) {
            const QRect footprint = Footprint(label);
            // Only direct siblings that are not hidden are compared, each by its own footprint, so
            // a neighbouring label counts only as far as its text.
            for (QWidget* sibling : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (sibling == label || sibling->isHidden()) continue;
                QVERIFY2(!footprint.intersects(Footprint(sibling)),
                         qPrintable(QStringLiteral("%1 reaches into %2").arg(control, sibling->objectName())));
            }
        }
    }

    // The table names every captioned control of the three windows.
    void everyCaptionInTheTable() {
        QSet<QString> listed;
        // Keys leave out the caption, so a control listed under several captions counts once.
        for (const CaptionRow& row : CaptionTable()) listed.insert(row.window + " " + row.control);
        for (const QString window : {"main", "editor", "about"}) {
            // findChildren searches all descendants, so controls nested in panels and pages are
            // covered too.
            for (QWidget* widget : Window(window)->findChildren<QWidget*>()) {
                QString caption;
                if (auto* label = qobject_cast<QLabel*>(widget)) caption = label->text();
                if (auto* button = qobject_cast<QAbstractButton*>(widget)) caption = button->text();
                if (auto* group = qobject_cast<QGroupBox*>(widget)) caption = group->title();
                // A widget with a blank caption or with no object name is not required in the
                // table.
                if (caption.trimmed().isEmpty() || widget->objectName().isEmpty()) continue;
                QVERIFY2(listed.contains(window + " " + widget->objectName()),
                         qPrintable(window + " " + widget->objectName() + " is not in the table"));
            }
        }
    }
};

QTEST_MAIN(CaptionsTest)
#include "test_captions.moc"
