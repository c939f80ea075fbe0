#pragma once

#include <string>

class Connection;

// What a desktop's portal gave to find the person's consent again at the next start (a restore
// token), in a table of its own beside the steps and the settings: made at the first write, so that a
// file without it is read as it is. Reading never throws (no token then); a failed write throws
// DatabaseError.
class GrantStore final {
public:
    static std::string Read(const Connection& connection);
    static void Write(const Connection& connection, const std::string& token);
};
