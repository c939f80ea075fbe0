/*
 * Maps the settings row to a ConfigurationRecord and to single fields, using a Recordset as the
 * way to the table. Open must come before Load and Write, which work on that record set;
 * StoredPeriod needs neither and queries the connection itself. Load makes a missing row, whereas
 * Write expects one to exist.
 */
#include "storage/SettingsStore.h"

#include "storage/Connection.h"
#include "storage/DatabaseError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const char* ColumnOf(Setting field) {
    switch (field) {
    case Setting::Period:
        return "configure_values";
    case Setting::BatchDoubleClick:
        return "select_values";
    case Setting::BatchMode:
        return "batch_execution";
    case Setting::ProgramName:
        return "program_name";
    case Setting::CompactView:
        return "show_hidden";
    case Setting::Running:
        return "perform_parameter";
    case Setting::Visible:
        return "according_to";
    case Setting::Autostart:
        return "program_since";
    case Setting::BatchRightButton:
        return "Implement_way";
    }
    return "";
}
} // namespace

SettingsStore::SettingsStore() : m_row(std::make_unique<Recordset>()) {}

SettingsStore::~SettingsStore() = default;

void SettingsStore::Open(const Connection& connection) {
    m_row->Open(QStringLiteral("SELECT * FROM configuration_table"), connection);
}

// Fills `read` from the first row. A NULL field is skipped, so the caller's value for it stays as
// it was.
void SettingsStore::Load(ConfigurationRecord& read) {
    Recordset& rs = *m_row;
    // After Open this is true only for an empty table. Fields outside kConfigurationCreateOrder
    // are not set by the insert.
    if (rs.AtBOF()) {
        rs.AddNew();
        for (const char* field : kConfigurationCreateOrder)
            rs.PutCollect(QString::fromLatin1(field), "0");
        rs.Update();
    } else {
        // Straight after Open this uses the rows already loaded; later it reads the table again.
        rs.MoveFirst();
    }
    if (rs.AtEOF())
        return;
    for (const char* field : kConfigurationReadOrder)
        if (std::optional<std::string> value = rs.GetCollect(QString::fromLatin1(field)))
            *ConfigurationField(read, field) = std::move(value);
}

void SettingsStore::Write(Setting field, const std::string& value) {
    Recordset& rs = *m_row;
    // MoveFirst picks up changes made elsewhere and throws NoCurrentRow when the table is empty,
    // so a write never creates the row.
    rs.MoveFirst();
    rs.Move(0);
    rs.PutCollect(QString::fromLatin1(ColumnOf(field)), value);
    rs.Update();
}

std::optional<std::string> SettingsStore::StoredPeriod(const Connection& connection) {
    // The first row, as the load takes it.
    QSqlQuery query(connection.Database());
    // The column name goes into the statement text because a name cannot be bound; it comes from
    // the fixed list in ColumnOf.
    if (!query.exec(QStringLiteral("SELECT %1 FROM configuration_table LIMIT 1")
                        .arg(QLatin1String(ColumnOf(Setting::Period)))))
        throw DatabaseErrorFrom(query.lastError());
    if (!query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toString().toStdString();
}
