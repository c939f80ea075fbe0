#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class IStepRows;

enum class TimingField { Delay, Period };

// The delay and period fields as the timing rules see them.
class ITimingFields {
public:
    virtual ~ITimingFields() = default;
    // What the field stands for: a text longer than the field, whole.
    virtual std::string TimingText(TimingField field) const = 0;
    // Puts a text into the field without running its rule again.
    virtual void PutTimingText(TimingField field, const std::string& text) = 0;
    virtual void FocusTimingField(TimingField field) = 0;
    // Both fields in red while the values are refused.
    virtual void ShowTimingValid(bool valid) = 0;
    virtual void SayTiming(const QString& text) = 0;
};

// The delay and period rules, run at every change of either field: a delay that the period does not
// exceed is refused and emptied; a period that a step's delay reaches is refused and kept (the
// cycle's start refuses it again); only digits and "." stay in either; an accepted period is stored.
// A cleaned text goes back into its field without running the rule through the field's change, and
// the rule then runs once more on it.
class Timing final : public QObject {
    Q_OBJECT
public:
    // storePeriod writes the period to the settings row.
    Timing(ITimingFields& fields, const IStepRows& rows, std::function<void(const std::string&)> storePeriod,
           QObject* parent = nullptr);

    // False after a check refused its values, until the next change or start.
    bool Valid() const { return m_valid; }
    // Sets it, and shows a change at once.
    void SetValid(bool valid);
    // The 1-based number of the first list row whose delay the period does not exceed, or 0.
    int PeriodRefusedAt(int period) const;

public slots:
    void delayChanged();
    void periodChanged();

private:
    ITimingFields& m_fields;
    const IStepRows& m_rows;
    std::function<void(const std::string&)> m_storePeriod;
    bool m_valid = true;
};
