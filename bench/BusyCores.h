/*
 * Construction starts one endless shell loop per hardware thread and destruction kills and reaps
 * them, so the object's scope bounds the load.
 */
#pragma once

// Processes that keep every core busy until destroyed: the click benchmarks' loaded runs.
#include <QProcess>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

class BusyCores {
public:
    explicit BusyCores(bool on) {
        if (!on)
            return;
        // hardware_concurrency() may return 0 when the count is unknown; one loop still starts
        // then.
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            // Waiting here means the loops are started before the caller begins to measure.
            p->waitForStarted();
            m_processes.push_back(std::move(p));
        }
    }
    ~BusyCores() {
        for (auto& p : m_processes) {
            p->kill();
            p->waitForFinished();
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
