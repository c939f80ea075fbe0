// The delay and period rules, run at every change of edits 1006 and 1007.
#include "engine/ExecutionRules.h"
#include "engine/TimingRules.h"
#include "ui/Globals.h"
#include "ui/MessageBox.h"
#include "ui/PointrelDlg.h"

#include <QLineEdit>

void CPointrelDlg::SetTimingValid(bool valid) {
    const bool changed = g_timingValid != valid;
    g_timingValid = valid;
    if (changed)
        ApplyTimingColours();
}

void CPointrelDlg::OnDelayChanged() {
    SetTimingValid(true);
    auto* delay = ControlAs<QLineEdit>(Idc::Delay);
    const std::string text = delay->text().toStdString();
    if (DelayRefused(text, ControlAs<QLineEdit>(Idc::Period)->text().toStdString())) {
        SetTimingValid(false);
        ShowMessage(this,
                    QString::fromUtf8(DelayMessage().data(), static_cast<qsizetype>(DelayMessage().size())));
        delay->clear(); // the rule runs again on the empty text, which it never refuses
        delay->setFocus();
        return;
    }
    if (const std::string kept = TimingFieldText(text); kept != text)
        delay->setText(QString::fromStdString(kept));
}

void CPointrelDlg::OnPeriodChanged() {
    SetTimingValid(true);
    auto* period = ControlAs<QLineEdit>(Idc::Period);
    const std::string text = period->text().toStdString();
    if (const int refused = PeriodRefusedAt(ReadNumber(text))) {
        SetTimingValid(false);
        ShowMessage(this, QString::fromStdString(PeriodMessage(refused)));
        period->setFocus();
        return;
    }
    if (const std::string kept = TimingFieldText(text); kept != text) {
        period->setText(QString::fromStdString(kept)); // the run this causes does the write
        return;
    }
    SaveSetting("configure_values", text);
    // What the user is typing into the step editor stays as it is: the period is no reason to put
    // back the texts of the last add or update.
}
