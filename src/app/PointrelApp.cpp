#include "app/PointrelApp.h"
#include "app/CommandLine.h"
#include "controllers/ExecutionCycle.h"
#include "rules/Texts.h"
#include "window/QText.h"

#include "platform/PlatformServices.h"
#include "platform/posix/ExecutableFile.h"
#include "storage/Connection.h"
#include "storage/DatabaseError.h"
#include "storage/GrantStore.h"
#include "storage/StepTransfer.h"
#include "window/PointrelDlg.h"
#include "window/StepListModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <chrono>
#include <thread>

namespace {
// Which copy's list a command changed or read: the running one may be another copy of the program.
std::string WithDataFile(const std::string& message, const std::string& databaseFile) {
    return message + "\n" + std::string(Texts::kTransferDataFile) + databaseFile;
}

const QString kAlreadyRunning = QText(Texts::kAlreadyRunning);
const QString kLockUnusable = QText(Texts::kLockUnusable);
const QString kNoDatabase = QText(Texts::kNoDatabase);
} // namespace

CPointrelApp::CPointrelApp(std::string databaseFile) : m_databaseFile(std::move(databaseFile)) {}

CPointrelApp::~CPointrelApp() = default;

QString CPointrelApp::ApplicationName() {
    // From the executable itself, so that a command run without the toolkit names the same copy.
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(ExecutableFile()))).completeBaseName();
}

std::string CPointrelApp::DatabaseFile() {
    // The whole path of the executable, however deep its folder lies and whatever bytes name it.
    return FolderOf(ExecutableFile()) + "/Empty_data.mdb";
}

QString CPointrelApp::DatabasePath() {
    return QFile::decodeName(QByteArray::fromStdString(DatabaseFile()));
}

CPointrelDlg* CPointrelApp::InitInstance(std::unique_ptr<PlatformServices> platform) {
    m_platform = std::move(platform);
    IMessageBoxes& boxes = *m_platform->messageBoxes;
    const std::string name = ApplicationName().toStdString();
    IInstanceGuard& guard = *m_platform->instanceGuard;
    GuardOutcome outcome = guard.Acquire(name, m_databaseFile);
    // The holder may be no window but a command at work on the file (an export, an import): it is
    // waited for, a little, rather than called a running copy.
    const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (outcome.state == GuardOutcome::State::HeldElsewhere) {
        // A person who starts the program again has usually lost its window: the running copy brings
        // it back at once, beside this note.
        const HolderAnswer shown = guard.AskHolder(name, m_databaseFile, RequestFor(CommandKind::Show));
        if ((shown.reached && shown.exitCode == 0) || std::chrono::steady_clock::now() > waitUntil)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        outcome = guard.Acquire(name, m_databaseFile);
    }
    if (outcome.state == GuardOutcome::State::HeldElsewhere) {
        boxes.Warning(nullptr, kAlreadyRunning);
        m_platform->terminateProcess(0);
        return nullptr;
    }
    if (outcome.state == GuardOutcome::State::Unusable) {
        // Nothing may be running: the person is told what stands in the way, and where.
        boxes.Warning(nullptr,
                      kLockUnusable + QFile::decodeName(QByteArray::fromStdString(outcome.lockPath)));
        m_platform->terminateProcess(1);
        return nullptr;
    }
    // Listening from here on: while a box of the start-up stands, a command learns that this copy
    // holds the file and why it does not act, and a second start finds it.
    guard.ListenForRequests(
        [this](const std::string& request, const HolderReply& reply) { AnswerRequest(request, reply); });
    try {
        m_pConnection = std::make_unique<Connection>();
        m_pConnection->Open(m_databaseFile);
    } catch (const DatabaseError&) {
        m_startFailure = std::string(Texts::kNoDatabase);
        boxes.Warning(nullptr, kNoDatabase);
        return nullptr;
    }
    // The exit path ends the process at once; the database is closed first, so that nothing stays
    // behind in a journal or write-ahead log.
    m_platform->terminateProcess = [this, end = std::move(m_platform->terminateProcess)](int exitCode) {
        CloseConnection();
        end(exitCode);
    };
    if (m_platform->pointerAccess)
        m_platform->pointerAccess->KeepGrantIn(
            [this] { return QString::fromStdString(GrantStore::Read(*m_pConnection)); },
            [this](const QString& token) {
                try {
                    GrantStore::Write(*m_pConnection, token.toStdString());
                } catch (const DatabaseError&) {
                    // Without it the desktop asks again at the next start; nothing else is lost.
                }
            });
    m_mainWindow = std::make_unique<CPointrelDlg>(*m_pConnection, *m_platform, *m_clock);
    m_mainWindow->OnInitDialog();
    m_mainWindow->show();
    // The window still serves for editing; the person learns at once why nothing will click.
    if (m_platform->clickUnavailable)
        boxes.Warning(m_mainWindow.get(), *m_platform->clickUnavailable);
    if (m_platform->notice)
        boxes.Warning(m_mainWindow.get(), *m_platform->notice);
    return m_mainWindow.get();
}

void CPointrelApp::AnswerRequest(const std::string& request, const HolderReply& reply) {
    CPointrelDlg* window = m_mainWindow.get();
    if (!window) {
        reply({true, 1, m_startFailure.empty() ? std::string(Texts::kCommandNoAnswer) : m_startFailure});
        return;
    }
    const CommandLine command = ParseRequest(request);
    if (command.kind == CommandKind::Invalid) {
        reply({true, 2, command.error.empty() ? std::string(Texts::kCommandUnknownRequest) : command.error});
        return;
    }
    // An import in progress owns the list; only the window may be brought back meanwhile.
    if (window->Importing() && command.kind != CommandKind::Show) {
        reply({true, 1, std::string(Texts::kCommandWhileBusy)});
        return;
    }
    // A long list is read in the background: a command would act on the empty list shown meanwhile.
    if (window->ListLoading() && command.kind != CommandKind::Show) {
        reply({true, 1, std::string(Texts::kCommandWhileLoading)});
        return;
    }
    // Such a name means this copy's own output or input here, never the command's.
    if ((command.kind == CommandKind::Export || command.kind == CommandKind::Import) &&
        NamesOwnDescriptor(command.file)) {
        const std::string refused =
            command.kind == CommandKind::Export
                ? Texts::ExportFailed(command.file, Texts::kNotAPlainFile)
                : std::string(Texts::kImportRefused) + std::string(Texts::kFileNotRegular) + command.file;
        reply({true, 1, WithDataFile(refused, m_databaseFile)});
        return;
    }
    if (command.kind == CommandKind::Export) {
        const StepTransferResult result = window->ExportToFile(command.file);
        reply({true, result.ok ? 0 : 1, WithDataFile(result.message, m_databaseFile)});
        return;
    }
    if (command.kind == CommandKind::Import) {
        // Through the window, so that its list follows (refused while the cycle runs); a long file is
        // read while the window keeps answering, and the answer follows at its end.
        window->ImportFromFileLater(command.file, [this, reply](const StepTransferResult& result) {
            reply({true, result.ok ? 0 : 1, WithDataFile(result.message, m_databaseFile)});
        });
        return;
    }
    // The F-key actions. Whatever box one would open waits until the answer has gone out; its text is
    // the answer, and a failure.
    QStringList said;
    window->CollectMessages(&said);
    std::string done;
    switch (command.kind) {
    case CommandKind::Show:
        window->ShowMainWindow();
        break;
    case CommandKind::Capture: {
        const bool wasCapturing = window->Capturing();
        window->OnHotKey(kHotKeyCapture);
        // Where capture goes through an overlay it waits for the cycle's end: said, not silent.
        if (!wasCapturing && !window->Capturing())
            said << QText(Texts::kCaptureWhileRunning);
        done = window->Capturing() ? Texts::kCaptureStarted : Texts::kCaptureEnded;
        break;
    }
    case CommandKind::Run: {
        // A start that waits for the desktop's consent is switched on, not yet running.
        const auto& cycle = window->Cycle();
        const bool wasOn = cycle.Running() || cycle.WaitingForPointer();
        window->OnHotKey(kHotKeyRun);
        const bool running = cycle.Running();
        const bool waiting = !running && cycle.WaitingForPointer();
        if (!wasOn && !running && !waiting && window->StepModel()->rowCount() == 0 && said.isEmpty())
            said << QText(Texts::kRunNoSteps);
        done = running ? Texts::kRunStarted : waiting ? Texts::kRunAwaitingPointer : Texts::kRunStopped;
        break;
    }
    case CommandKind::Window:
        window->OnHotKey(kHotKeyWindow);
        done = window->isVisible() && !window->isMinimized() ? Texts::kWindowShown : Texts::kWindowHidden;
        break;
    case CommandKind::Quit:
        // After the answer has gone out: the exit path ends the process where it stands.
        QTimer::singleShot(0, window, [window] { window->OnHotKey(kHotKeyQuit); });
        done = Texts::kQuitting;
        break;
    default:
        break;
    }
    window->CollectMessages(nullptr);
    if (!said.isEmpty()) {
        reply({true, 1, said.join(QLatin1Char('\n')).toStdString()});
        return;
    }
    reply({true, 0, done});
}

HolderAnswer CPointrelApp::TransferWithoutWindow(const CommandLine& command, IInstanceGuard& guard,
                                                 const std::string& databaseFile) {
    const std::string name = ApplicationName().toStdString();
    if (command.kind == CommandKind::Export && command.file == "-") {
        // A read of the file, beside a running copy or not.
        Connection connection;
        try {
            connection.Open(databaseFile, Connection::Access::ReadOnly);
        } catch (const DatabaseError&) {
            return {true, 1, std::string(Texts::kNoDatabase)};
        }
        const StepTransferResult result = ExportStepsTo(connection, 1, "-");
        connection.Close();
        return {true, result.ok ? 0 : 1, WithDataFile(result.message, databaseFile)};
    }
    // Held while the file is read or written, so that no copy starts on a half-imported list.
    const GuardOutcome outcome = guard.Acquire(name, databaseFile);
    if (outcome.state == GuardOutcome::State::HeldElsewhere) {
        HolderAnswer answer = guard.AskHolder(name, databaseFile, RequestFor(command.kind, command.file));
        // It ended just now: nothing was done, and the person is told so rather than a success.
        if (!answer.reached)
            answer = {true, 1, std::string(Texts::kCommandHolderUnreachable)};
        return answer;
    }
    if (outcome.state == GuardOutcome::State::Unusable)
        return {true, 1, std::string(Texts::kLockUnusable) + outcome.lockPath};
    Connection connection;
    try {
        connection.Open(databaseFile);
    } catch (const DatabaseError&) {
        return {true, 1, std::string(Texts::kNoDatabase)};
    }
    const StepTransferResult result = command.kind == CommandKind::Export
                                          ? ExportSteps(connection, command.file)
                                          : ImportSteps(connection, command.file);
    connection.Close();
    return {true, result.ok ? 0 : 1, WithDataFile(result.message, databaseFile)};
}

void CPointrelApp::CloseConnection() {
    if (m_pConnection && m_pConnection->State() != 0)
        m_pConnection->Close();
}

int CPointrelApp::ExitInstance() {
    m_mainWindow.reset();
    CloseConnection();
    m_pConnection.reset();
    return 0;
}
