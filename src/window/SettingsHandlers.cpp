// The settings row's handlers of the main window: the load at start and the write-through.
#include "controllers/ExecutionCycle.h"
#include "platform/PlatformServices.h"
#include "rules/ConfigurationRecord.h"
#include "rules/Texts.h"
#include "storage/DatabaseError.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

void CPointrelDlg::LoadSettings() {
    auto* clickKind = ControlAs<QComboBox>(Idc::ClickKind);
    auto* button = ControlAs<QComboBox>(Idc::Button);
    for (const std::string_view item : Texts::kClickKinds)
        clickKind->addItem(QText(item));
    for (const std::string_view item : Texts::kButtons)
        button->addItem(QText(item));
    clickKind->setCurrentIndex(0);
    button->setCurrentIndex(1);

    ConfigurationRecord working;
    const auto takeNames = [&] {
        // The name and the visibility are kept by the window as they were read, even when a later
        // field fails; a field read as NULL leaves what was there.
        if (working.program_name)
            m_programName = *working.program_name;
        if (working.according_to)
            m_visibility->SetStored(*working.according_to);
    };
    try {
        m_settings->Load(working);
    } catch (const DatabaseError& error) {
        takeNames();
        ShowDatabaseError(error);
        return;
    }
    takeNames();

    SetFieldText(Idc::Period, QString::fromStdString(working.configure_values.value_or("")));

    const bool batchMode = IsFlagOn(working.batch_execution);
    SetCheckSilently(Idc::BatchMode, batchMode);
    Control(Idc::BatchClickKind)->setEnabled(batchMode);
    Control(Idc::BatchButton)->setEnabled(batchMode);

    SetCheckSilently(Idc::BatchClickKind, IsFlagOn(working.select_values));
    SetCheckSilently(Idc::BatchButton, IsFlagOn(working.Implement_way));
    ShowBatchCaptions();

    // The view is set to the opposite of the stored one, then the toggle a click runs switches it.
    m_compact = !IsFlagOn(working.show_hidden);
    ToggleCompactView();

    // The cycle is switched to the opposite of the stored state, then the toggle a click runs makes
    // the full switch: a start, or the stop path that brings the controls into the idle state.
    // Where nothing can click, a stored run is not resumed (the start said why once already) but kept
    // as stored, so that the next start where clicking works resumes it.
    if (IsFlagOn(working.perform_parameter) && m_platform.clickUnavailable) {
        m_cycle->SetSwitchedOn(false);
        ShowExecutionState();
    } else {
        m_cycle->SetSwitchedOn(!IsFlagOn(working.perform_parameter));
        ToggleExecution();
    }

    SetCheckSilently(Idc::Autostart, IsFlagOn(working.program_since));
    // The box and the entry agree from the start, also after the program folder moved.
    RestoreAutostartEntry();
}

void CPointrelDlg::SetCheckSilently(int checkBoxId, bool checked) {
    auto* box = ControlAs<QCheckBox>(checkBoxId);
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

void CPointrelDlg::SaveSetting(Setting field, const std::string& value) {
    TrySaveSetting(field, value);
}

bool CPointrelDlg::TrySaveSetting(Setting field, const std::string& value) {
    try {
        m_settings->Write(field, value);
        return true;
    } catch (const DatabaseError& error) {
        ShowDatabaseError(error);
        return false;
    }
}
