// The step editor's side of the main window: the five fields and two combos as the editor sees them,
// what its outcomes show, and the input rule of the order and position fields. The editor itself
// (the values taken, the selected step, the writes) is StepEditor.
#include "controllers/ExecutionCycle.h"
#include "platform/PlatformServices.h"
#include "rules/StepRules.h"
#include "rules/Texts.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"
#include "window/StepListModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString kConfirmDelete = QText(Texts::kConfirmDelete);
const QString kConfirmCaption = QText(Texts::kConfirmCaption);
} // namespace

std::string CPointrelDlg::ComboChoiceText(int comboId, int resetPosition) const {
    const auto* combo = ControlAs<QComboBox>(comboId);
    int position = combo->currentIndex();
    // A row whose stored suffix names no item leaves the combo without a choice; what is stored then
    // is the choice a reset makes.
    if (position < 0)
        position = resetPosition;
    return ComboText(combo->itemText(position).toStdString(), position);
}

EditorTexts CPointrelDlg::EditorFieldTexts() const {
    EditorTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = FieldText(Idc::EditorFields[i]);
    return texts;
}

std::pair<std::string, std::string> CPointrelDlg::EditorChoices() const {
    return {ComboChoiceText(Idc::ClickKind, 0), ComboChoiceText(Idc::Button, 1)};
}

void CPointrelDlg::ResetEditor() {
    InitializeEditor();
}

void CPointrelDlg::PutEditorValues() {
    const EditorTexts& values = m_editor->Values();
    for (std::size_t i = 0; i < values.size(); ++i)
        if (FieldText(Idc::EditorFields[i]) != values[i])
            SetFieldText(Idc::EditorFields[i], values[i]);
}

bool CPointrelDlg::ShowFailure(const EditOutcome& outcome) {
    if (outcome.kind == EditOutcome::Kind::Done)
        return false;
    ShowMessage(this, outcome.message);
    // Another program changed the step since the list was read: the list as the file holds it now.
    if (outcome.kind == EditOutcome::Kind::Changed)
        InitializeEditor();
    return true;
}

void CPointrelDlg::AddStep() {
    const int clickKindChoice = ControlAs<QComboBox>(Idc::ClickKind)->currentIndex();
    const int buttonChoice = ControlAs<QComboBox>(Idc::Button)->currentIndex();
    const EditOutcome outcome = m_editor->Add();
    switch (outcome.kind) {
    case EditOutcome::Kind::Incomplete:
        ShowMessage(this, outcome.message);
        Control(Idc::Update)->setEnabled(false);
        Control(Idc::Order)->setEnabled(!m_cycle->Running()); // locked while a cycle runs
        Control(Idc::Order)->setFocus();
        return;
    case EditOutcome::Kind::Taken:
    case EditOutcome::Kind::Changed:
        ShowMessage(this, outcome.message);
        InitializeEditor(); // the list as the file holds it now
        return;
    case EditOutcome::Kind::DatabaseError:
        ShowMessage(this, outcome.message);
        // Nothing was stored: the typed step comes back into the editor, its two choices included,
        // so that it is not lost and a second try stores what was meant.
        PutEditorValues();
        ControlAs<QComboBox>(Idc::ClickKind)->setCurrentIndex(clickKindChoice);
        ControlAs<QComboBox>(Idc::Button)->setCurrentIndex(buttonChoice);
        return;
    case EditOutcome::Kind::Done:
        break;
    }
    ShowMessage(this, outcome.message);
    InitializeEditor();
    SortByOrder();
}

void CPointrelDlg::UpdateStep() {
    const EditOutcome outcome = m_editor->Update();
    if (outcome.kind == EditOutcome::Kind::Incomplete) {
        ShowMessage(this, outcome.message);
        Control(Idc::Content)->setFocus();
        return;
    }
    if (ShowFailure(outcome))
        return;
    LoadSteps();
    Control(Idc::Update)->setEnabled(false);
    ClearEditor();
    Control(Idc::Order)->setEnabled(!m_cycle->Running()); // locked while a cycle runs
    ResetCombos();
}

void CPointrelDlg::DeleteStep() {
    const int top = TopSelectedRow();
    if (top < 0)
        return;
    const StepRow shown = m_stepModel->Row(top);
    const bool confirmed = m_platform.messageBoxes->AskYesNo(this, kConfirmDelete, kConfirmCaption);
    activateWindow(); // the focus comes back from the box, as after every message
    // A cycle started while the question was open (F2, a command) has locked the list.
    if (!confirmed || m_cycle->Running())
        return;
    if (ShowFailure(m_editor->Delete(shown)))
        return;
    // The reset reloads the list and empties the editor.
    InitializeEditor();
}

void CPointrelDlg::NumericFieldFilter(int editId) {
    auto* edit = ControlAs<QLineEdit>(editId);
    const std::string text = edit->text().toStdString();
    // The position fields keep a leading minus: a monitor left of or above the primary one has
    // negative coordinates.
    const std::string kept = NumericFieldText(text, editId == Idc::X || editId == Idc::Y);
    if (kept != text)
        edit->setText(QString::fromStdString(kept)); // runs this rule once more, which keeps it
}
