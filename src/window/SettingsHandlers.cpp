// The window as the settings load sets it up, and the option boxes as their settings show them; the
// load and the write-through are StoredSettings, the options AutostartSetting and Preferences.
#include "controllers/Visibility.h"
#include "rules/Texts.h"
#include "window/PointrelDlg.h"
#include "window/QText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

void CPointrelDlg::FillSettingChoices() {
    auto* clickKind = ControlAs<QComboBox>(Idc::ClickKind);
    auto* button = ControlAs<QComboBox>(Idc::Button);
    for (const std::string_view item : Texts::kClickKinds)
        clickKind->addItem(QText(item));
    for (const std::string_view item : Texts::kButtons)
        button->addItem(QText(item));
    clickKind->setCurrentIndex(0);
    button->setCurrentIndex(1);
}

void CPointrelDlg::TakeStoredVisibility(const std::string& accordingTo) {
    m_visibility->SetStored(accordingTo);
}

void CPointrelDlg::ShowStoredPeriod(const std::string& period) {
    SetFieldText(Idc::Period, QString::fromStdString(period));
}

void CPointrelDlg::ShowBatchOptions(bool batchMode, bool doubleClick, bool rightButton) {
    m_preferences->LoadBatchOptions({batchMode, doubleClick, rightButton});
}

void CPointrelDlg::ShowCompactView(bool compact) {
    m_preferences->LoadCompactView(compact);
}

void CPointrelDlg::SwitchRun(bool on) {
    m_run->resume(on);
}

void CPointrelDlg::KeepRunStopped() {
    m_run->keepStopped();
}

void CPointrelDlg::ShowAutostart(bool on) {
    m_autostart->Load(on);
}

void CPointrelDlg::SaySettings(const QString& text) {
    ShowMessage(this, text);
}

void CPointrelDlg::TickAutostart(bool ticked) {
    SetCheckSilently(Idc::Autostart, ticked);
}

void CPointrelDlg::SayAutostart(const QString& text) {
    ShowMessage(this, text);
}

void CPointrelDlg::TickBatchBox(BatchBox box, bool ticked) {
    SetCheckSilently(box == BatchBox::Mode          ? Idc::BatchMode
                     : box == BatchBox::DoubleClick ? Idc::BatchClickKind
                                                    : Idc::BatchButton,
                     ticked);
}

void CPointrelDlg::EnableBatchChoices(bool enabled) {
    Control(Idc::BatchClickKind)->setEnabled(enabled);
    Control(Idc::BatchButton)->setEnabled(enabled);
}

void CPointrelDlg::ShowBatchCaptions(bool doubleClick, bool rightButton) {
    ControlAs<QCheckBox>(Idc::BatchClickKind)
        ->setText(QText(doubleClick ? Texts::kBatchDouble : Texts::kBatchSingle));
    ControlAs<QCheckBox>(Idc::BatchButton)
        ->setText(QText(rightButton ? Texts::kBatchRight : Texts::kBatchLeft));
}

void CPointrelDlg::SetCheckSilently(int checkBoxId, bool checked) {
    auto* box = ControlAs<QCheckBox>(checkBoxId);
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

void CPointrelDlg::SaveSetting(Setting field, const std::string& value) {
    m_storedSettings->Write(field, value);
}
