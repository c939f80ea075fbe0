#include "controllers/Timing.h"

#include "controllers/StepRows.h"
#include "rules/ExecutionRules.h"
#include "rules/TimingRules.h"

#include <vector>

Timing::Timing(ITimingFields& fields, const IStepRows& rows,
               std::function<void(const std::string&)> storePeriod, QObject* parent)
    : QObject(parent), m_fields(fields), m_rows(rows), m_storePeriod(std::move(storePeriod)) {}

void Timing::SetValid(bool valid) {
    const bool changed = m_valid != valid;
    m_valid = valid;
    if (changed)
        m_fields.ShowTimingValid(valid);
}

int Timing::PeriodRefusedAt(int period) const {
    std::vector<int> delays;
    delays.reserve(m_rows.RowCount());
    for (std::size_t row = 0; row < m_rows.RowCount(); ++row)
        delays.push_back(ReadNumber(m_rows.RowAt(row).record.Str_delay));
    return FirstRowRefusingPeriod(period, delays);
}

void Timing::delayChanged() {
    for (;;) {
        SetValid(true);
        const std::string text = m_fields.TimingText(TimingField::Delay);
        if (DelayRefused(text, m_fields.TimingText(TimingField::Period))) {
            SetValid(false);
            m_fields.SayTiming(
                QString::fromUtf8(DelayMessage().data(), static_cast<qsizetype>(DelayMessage().size())));
            m_fields.PutTimingText(TimingField::Delay, {});
            SetValid(true); // the rule on the empty text, which it never refuses
            m_fields.FocusTimingField(TimingField::Delay);
            return;
        }
        const std::string kept = TimingFieldText(text);
        if (kept == text)
            return;
        m_fields.PutTimingText(TimingField::Delay, kept); // and the rule runs on the cleaned text
    }
}

void Timing::periodChanged() {
    for (;;) {
        SetValid(true);
        const std::string text = m_fields.TimingText(TimingField::Period);
        if (const int refused = PeriodRefusedAt(ReadNumber(text))) {
            SetValid(false);
            m_fields.SayTiming(QString::fromStdString(PeriodMessage(refused)));
            m_fields.FocusTimingField(TimingField::Period);
            return;
        }
        const std::string kept = TimingFieldText(text);
        if (kept == text) {
            m_storePeriod(text);
            // What the user is typing into the step editor stays as it is: the period is no reason to
            // put back the texts of the last add or update.
            return;
        }
        m_fields.PutTimingText(TimingField::Period, kept); // and the rule runs on the cleaned text
    }
}
