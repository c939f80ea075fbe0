// The delay and period rules, run at every change of edits 1006 and 1007.
#include "rules/ExecutionRules.h"
#include "rules/TimingRules.h"
#include "window/PointrelDlg.h"

#include <QLineEdit>

void CPointrelDlg::SetTimingValid(bool valid) {
    const bool changed = m_timingValid != valid;
    m_timingValid = valid;
    if (changed)
        ApplyTimingColours();
}

void CPointrelDlg::OnDelayChanged() {
    SetTimingValid(true);
    auto* delay = ControlAs<QLineEdit>(Idc::Delay);
    const std::string text = FieldText(Idc::Delay).toStdString();
    if (DelayRefused(text, FieldText(Idc::Period).toStdString())) {
        SetTimingValid(false);
        ShowMessage(this,
                    QString::fromUtf8(DelayMessage().data(), static_cast<qsizetype>(DelayMessage().size())));
        SetFieldText(Idc::Delay, QString()); // the rule runs again on the empty text, which it never refuses
        delay->setFocus();
        return;
    }
    if (const std::string kept = TimingFieldText(text);
        kept != text && !SetFieldText(Idc::Delay, QString::fromStdString(kept)))
        OnDelayChanged(); // the field shows the same start: the rule runs on the cleaned text all the same
}

void CPointrelDlg::OnPeriodChanged() {
    SetTimingValid(true);
    auto* period = ControlAs<QLineEdit>(Idc::Period);
    const std::string text = FieldText(Idc::Period).toStdString();
    if (const int refused = PeriodRefusedAt(ReadNumber(text))) {
        SetTimingValid(false);
        ShowMessage(this, QString::fromStdString(PeriodMessage(refused)));
        period->setFocus();
        return;
    }
    if (const std::string kept = TimingFieldText(text); kept != text) {
        // The run this causes does the write; when the field shows the same start, it is run here.
        if (!SetFieldText(Idc::Period, QString::fromStdString(kept)))
            OnPeriodChanged();
        return;
    }
    SaveSetting(Setting::Period, text);
    // What the user is typing into the step editor stays as it is: the period is no reason to put
    // back the texts of the last add or update.
}
