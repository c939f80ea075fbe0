/*
 * Turns failures of the SQL layer into DatabaseError exceptions. DatabaseErrorFrom maps a
 * QSqlError to a code and a message, and the constructor passes both through DatabaseErrorText, so
 * what() and ErrorText() give the same wording.
 */
#include "storage/DatabaseError.h"

#include <QSqlError>
#include <cstdio>

std::string DatabaseErrorText(std::uint32_t code, const std::string& engineMessage) {
    std::string text = engineMessage;
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    // Tests the untrimmed message: the generic texts below are for errors that came with no
    // message at all.
    if (!engineMessage.empty())
        return text;
    char buffer[64];
    // For example, 0x80040205 gives "IDispatch error #5", while 0x80004005 lies below the range
    // and gives "Unknown error 0x80004005".
    if (code >= 0x80040200u && code <= 0x8004FFFFu)
        std::snprintf(buffer, sizeof buffer, "IDispatch error #%d", static_cast<int>(code - 0x80040200u));
    else
        std::snprintf(buffer, sizeof buffer, "Unknown error 0x%0lX", static_cast<unsigned long>(code));
    return buffer;
}

DatabaseError DatabaseErrorFrom(const QSqlError& error) {
    bool ok = false;
    const int native = error.nativeErrorCode().toInt(&ok);
    // The low byte of an extended SQLite code is its primary code: 261 & 0xFF is 5, giving
    // 0x80040E05. A native code that is not a number becomes Fail.
    const std::uint32_t code =
        ok ? DbCode::EngineBase + static_cast<std::uint32_t>(native & 0xFF) : DbCode::Fail;
    std::string text = error.databaseText().toStdString();
    if (text.empty())
        text = error.driverText().toStdString();
    return DatabaseError(code, text);
}

// The base class is initialised before the members, so the text is built from engineMessage before
// the last initialiser moves it away.
DatabaseError::DatabaseError(std::uint32_t code, std::string engineMessage)
    : std::runtime_error(DatabaseErrorText(code, engineMessage)), m_code(code),
      m_engineMessage(std::move(engineMessage)) {}

std::string DatabaseError::ErrorText() const {
    return DatabaseErrorText(m_code, m_engineMessage);
}
