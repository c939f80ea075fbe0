#pragma once

#include "storage/StepTransfer.h"

#include <QObject>
#include <functional>
#include <string>
#include <string_view>

class Connection;

// The list's export to a file and import from one, for the list's menu and the command channel, each
// on a connection of its own in another thread. An import holds the delay rule against the period the
// window shows and is refused while the cycle runs (a pass reads the list's rows: they do not change
// under it); meanwhile a second import is refused.
class ListTransfer final : public QObject {
    Q_OBJECT
public:
    // period: the period field's text at the import's start.
    ListTransfer(const Connection& connection, std::function<std::string()> period,
                 std::function<bool()> cycleRunning, QObject* parent = nullptr);

    // Both in another thread, so that the window keeps answering through a long list; done runs on
    // this thread at the end, for an import before `imported`. Edits meanwhile wait for one part of
    // the export's read at most, and the file holds the list as it stood at one moment.
    void Export(const std::string& file, std::function<void(const StepTransferResult&)> done);
    void Import(const std::string& file, std::function<void(const StepTransferResult&)> done);
    bool Importing() const { return m_importing; }

signals:
    // An import in another thread began (true) or ended (false).
    void importingChanged(bool importing);
    // An import stored its steps: written through a connection the file's change count does not
    // tell the list about, they are read again.
    void imported();

private:
    // Runs work on a connection of its own to the same file, in another thread, and then finish on
    // this one (unless this object is gone by then); a file that cannot be opened gives its error
    // after `refused`.
    void Beside(std::function<StepTransferResult(const Connection&)> work, std::string_view refused,
                std::function<void(const StepTransferResult&)> finish);

    const Connection& m_connection;
    std::function<std::string()> m_period;
    std::function<bool()> m_cycleRunning;
    bool m_importing = false;
};
