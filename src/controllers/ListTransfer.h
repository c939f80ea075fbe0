#pragma once

#include "storage/StepTransfer.h"

#include <QObject>
#include <functional>
#include <string>

class Connection;

// The list's export to a file and import from one, for the list's menu and the command channel. An
// import holds the delay rule against the period the window shows, is refused while the cycle runs
// (a pass reads the list's rows: they do not change under it), and may run on a connection of its
// own in another thread, so that the window keeps answering through a long file; meanwhile a second
// import is refused.
class ListTransfer final : public QObject {
    Q_OBJECT
public:
    // period: the period field's text at the import's start.
    ListTransfer(const Connection& connection, std::function<std::string()> period,
                 std::function<bool()> cycleRunning, QObject* parent = nullptr);

    StepTransferResult Export(const std::string& file);
    // In another thread; done runs on this thread at its end, before `imported`.
    void Import(const std::string& file, std::function<void(const StepTransferResult&)> done);
    bool Importing() const { return m_importing; }

signals:
    // An import in another thread began (true) or ended (false).
    void importingChanged(bool importing);
    // An import stored its steps: written through a connection the file's change count does not
    // tell the list about, they are read again.
    void imported();

private:
    const Connection& m_connection;
    std::function<std::string()> m_period;
    std::function<bool()> m_cycleRunning;
    bool m_importing = false;
};
