// The step editor's side of the main window: the five fields and two combos as the editor and the
// list's actions see them, and the input rule of the order and position fields. The editor itself
// (the values taken, the selected step, the writes) is StepEditor; what its outcomes show is
// ListActions'.
#include "platform/PlatformServices.h"
#include "rules/StepRules.h"
#include "window/PointrelDlg.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
int IdOf(EditorControl control) {
    switch (control) {
    case EditorControl::Order:
        return Idc::Order;
    case EditorControl::Content:
        return Idc::Content;
    case EditorControl::Update:
        return Idc::Update;
    }
    return Idc::Order;
}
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

void CPointrelDlg::PutEditorTexts(const EditorTexts& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (FieldText(Idc::EditorFields[i]) != texts[i])
            SetFieldText(Idc::EditorFields[i], texts[i]);
}

std::pair<int, int> CPointrelDlg::EditorComboPositions() const {
    return {ControlAs<QComboBox>(Idc::ClickKind)->currentIndex(),
            ControlAs<QComboBox>(Idc::Button)->currentIndex()};
}

void CPointrelDlg::PutEditorComboPositions(std::pair<int, int> positions) {
    ControlAs<QComboBox>(Idc::ClickKind)->setCurrentIndex(positions.first);
    ControlAs<QComboBox>(Idc::Button)->setCurrentIndex(positions.second);
}

void CPointrelDlg::EnableEditorControl(EditorControl control, bool enabled) {
    Control(IdOf(control))->setEnabled(enabled);
}

void CPointrelDlg::FocusEditorControl(EditorControl control) {
    Control(IdOf(control))->setFocus();
}

bool CPointrelDlg::AskYesNo(const QString& text, const QString& caption) {
    const bool yes = m_platform.messageBoxes->AskYesNo(this, text, caption);
    activateWindow(); // the focus comes back from the box, as after every message
    return yes;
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
