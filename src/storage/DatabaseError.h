#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A failed database operation: a 32-bit result code and, where the engine gave one, its message.
class DatabaseError final : public std::runtime_error {
public:
    DatabaseError(std::uint32_t code, std::string engineMessage);

    std::uint32_t Code() const { return m_code; }
    const std::string& EngineMessage() const { return m_engineMessage; }
    // The text shown to the user.
    std::string ErrorText() const;

private:
    std::uint32_t m_code;
    std::string m_engineMessage;
};

// Result codes raised by the storage layer.
namespace DbCode {
inline constexpr std::uint32_t Fail = 0x80004005;         // engine failure without a finer code
inline constexpr std::uint32_t Pointer = 0x80004003;      // no connection or record set object
inline constexpr std::uint32_t EngineBase = 0x80040E00;   // + SQLite's primary result code
inline constexpr std::uint32_t Closed = 0x800A0E78;       // operation on a closed object
inline constexpr std::uint32_t NoCurrentRow = 0x800A0BCD; // BOF or EOF, no current record
inline constexpr std::uint32_t NoSuchField = 0x800A0CC1;  // field name not in the record set
} // namespace DbCode

class QSqlError;
// The error a failed Qt SQL call raises: SQLite's result code in the low bits, its message as text.
DatabaseError DatabaseErrorFrom(const QSqlError& error);

// The error text for a code and an optional engine message: the message without its trailing
// line break; without one, the generic texts for the code.
std::string DatabaseErrorText(std::uint32_t code, const std::string& engineMessage);
