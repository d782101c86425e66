#include "ui/MainForm.h"

// File, figure, help and commentary commands of the main window.

void TMainForm::New1Click() {}

void TMainForm::Open1Click() {}

void TMainForm::Save1Click() {}

void TMainForm::Saveas1Click() {}

void TMainForm::Mivons1Click() {}

void TMainForm::Spiral1Click() {}

void TMainForm::Help1Click() {}

void TMainForm::RusHelpClick() {}

void TMainForm::PolHelpClick() {}

void TMainForm::About1Click() {}

void TMainForm::Null00Click() {}

void TMainForm::CommentChange() {}

void TMainForm::CommentExit() {}
