#pragma once

#include "controllers/ApplicationCommands.h"
#include "controllers/AutostartSetting.h"
#include "controllers/Clock.h"
#include "controllers/ListActions.h"
#include "controllers/ListedSteps.h"
#include "controllers/LongFieldTexts.h"
#include "controllers/MessageQueue.h"
#include "controllers/PointerCapture.h"
#include "controllers/Preferences.h"
#include "controllers/RunSwitch.h"
#include "controllers/StepEditor.h"
#include "controllers/StoredSettings.h"
#include "controllers/Timing.h"
#include "controllers/Visibility.h"
#include "platform/Pointer.h"
#include "rules/ExecutionRules.h"
#include "storage/SettingsStore.h"
#include "storage/StepStore.h"
#include "storage/StepTransfer.h"
#include "window/ControlTable.h"

#include <QIcon>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

class Connection;
class ExecutionCycle;
class TestClick;
class ListTransfer;
class INotificationIcon;
class StepStore;
class StepListModel;
struct PlatformServices;
class IFileDialogs;
class QCheckBox;
class QMenu;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// The main window: the view of the step list, the step editor, the execution cycle and the settings.
// It builds the widgets from the control table, shows what its controllers (src/controllers) say and
// forwards what the person does; its handlers are grouped by subsystem in the *Handlers.cpp files
// beside this one. It carries out the application's commands, whoever gives them.
class CPointrelDlg final : public QWidget,
                           public IApplicationCommands,
                           private IWindowSurface,
                           private IMessageWindow,
                           private ITimingFields,
                           private ICaptureFields,
                           private IStepEditorView,
                           private IListActionsView,
                           private ISettingsView,
                           private IAutostartView,
                           private IPreferencesView,
                           private IRunSwitchView,
                           private IStepListView {
    Q_OBJECT
public:
    CPointrelDlg(const Connection& connection, PlatformServices& platform, IClock& clock,
                 QWidget* parent = nullptr);
    ~CPointrelDlg() override;

    // Brings the window into its working state: record sets, editor, settings, caption.
    bool OnInitDialog();

    // The application's commands (HotKeyHandlers.cpp).
    void Capture() override;
    void Run() override;
    void ToggleWindow() override;
    void ShowWindow() override;
    void HideWindow() override;
    void Quit() override;
    void Export(const std::string& file, std::function<void(const StepTransferResult&)> done) override;
    void Import(const std::string& file, std::function<void(const StepTransferResult&)> done) override;
    void CollectMessages(QStringList* into) override;
    State Now() const override;

    // The widgets, for the app and for tests that drive the window as a person does.
    QWidget* Control(int id) const;
    template <class T> T* ControlAs(int id) const { return qobject_cast<T*>(Control(id)); }
    QTreeView* StepList() const { return m_stepList; }
    StepListModel* StepModel() const { return m_stepModel; }
    // The step list's menu: a right click on the list, the menu key or Shift+F10 opens it on a row;
    // its items act on the selected row and are off while the cycle runs.
    QMenu* StepMenu() const { return m_stepMenu; }
    QAction* AboutAction() const { return m_aboutAction; }
    INotificationIcon* TrayIcon() const { return m_trayIcon.get(); }
    DialogUnits Units() const { return m_units; }
    void SetFileDialogs(std::unique_ptr<IFileDialogs> dialogs);

    // What the window shows, as its controllers hold it.
    ExecutionCycle& Cycle() const { return *m_cycle; }
    bool PassRunning() const;
    // The stored id of the step last clicked in the list.
    std::int64_t SelectedStepId() const { return m_editor->SelectedId(); }
    // The direction the next header click sorts in: -1 ascending, +1 descending.
    int SortDirection() const { return m_listed ? m_listed->SortDirection() : +1; }
    const std::string& ProgramName() const { return m_storedSettings->ProgramName(); }
    const std::string& AccordingTo() const;
    bool TimingValid() const { return m_timing->Valid(); }
    // A long list is being read beside the window (ListedSteps): F1 and F2 do nothing meanwhile.
    bool ListLoading() const { return m_listed && m_listed->Loading(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Step list (StepListHandlers.cpp), and its menu (StepMenuHandlers.cpp); what it shows and in
    // which order is ListedSteps', what its actions and the editor's buttons do ListActions'.
    // Idc::Load: reads the list again.
    void LoadSteps() { m_listed->Load(); }
    // A click on a row: the topmost selected row into the editor.
    void SelectStep();
    // Idc::Initialize: the list read again and the editor emptied.
    void InitializeEditor();
    // A click on a column's header; Idc::Sort sorts by order.
    void SortByColumn(int column) { m_listed->SortByColumn(column); }
    void SortByOrder() { m_listed->SortByOrder(); }
    // Waits for a read in the background to end and shows its list (nothing when none runs).
    void FinishBackgroundRead() { m_listed->FinishRead(); }
    // Sets a check box's state without running its handler, as a load does.
    void SetCheckSilently(int checkBoxId, bool checked);
    void ShowAbout();
    // Opens the menu at a global position for the row (-1: none), which it selects.
    void OpenStepMenu(int row, const QPoint& globalPos);
    // From the keyboard: for the current row, below it.
    void OpenKeyboardStepMenu();

    // Step editing (StepEditHandlers.cpp).
    // The input rule of Idc::Order, Idc::X and Idc::Y, run at every change of their text.
    void NumericFieldFilter(int editId);

    // The execution cycle's start and stop as RunSwitch sees them (ExecutionHandlers.cpp).
    std::string PeriodFieldText() const override;
    void FocusPeriodField() override;
    void ResetEditorForRun() override;
    void EnableCycleControls(bool enabled, bool batchChoices) override;
    void ShowRunCaption(bool on) override;
    void SayRun(const QString& text) override;

    // Writes one field of the settings row; a failed write is said (SettingsHandlers.cpp).
    void SaveSetting(Setting field, const std::string& value);

    // Notification icon and visibility (VisibilityHandlers.cpp).
    void AddTrayIcon();
    void RemoveTrayIcon();

    // Start with the system as its setting sees it (SettingsHandlers.cpp).
    void TickAutostart(bool ticked) override;
    void SayAutostart(const QString& text) override;

    // The batch boxes as the preferences see them (SettingsHandlers.cpp).
    void TickBatchBox(BatchBox box, bool ticked) override;
    void EnableBatchChoices(bool enabled) override;
    void ShowBatchCaptions(bool doubleClick, bool rightButton) override;
    // Compact view and colours (CompactViewHandlers.cpp).
    void ShowCompact(bool compact) override;
    // The fixed colours of Idc::CompactSwitch, Idc::KeyHelp and Idc::Note, and the timing colours.
    void ApplyControlColours();
    // Idc::Delay and Idc::Period red while the timing rules refuse their values.
    void ApplyTimingColours();

    // An edit's text as the program sets it: a text longer than the field holds is held whole aside,
    // and the field shows its start. True when the field's text changed (and its rule ran).
    bool SetFieldText(int editId, const QString& text);
    // What an edit stands for: its held text while it still shows that text's start, else its text.
    QString FieldText(int editId) const;

    // The global keys F1 to F4 (HotKeyHandlers.cpp), which give the commands.
    void RegisterHotKeys();
    void OnFunctionKey(int functionKey);
    // After a key's command: a shown window comes to the front.
    void BringToFrontIfShown();
    // The exit path: stops the timers and ends the process.
    void OnCancel();
    // Idc::X and Idc::Y as capture sees them (CaptureHandlers.cpp).
    std::pair<QString, QString> CaptureFieldTexts() const override;
    void PutCaptureFieldTexts(const QString& x, const QString& y) override;
    void BuildControls();
    void WireEvents();
    // The delay and period fields as the timing rules see them (TimingHandlers.cpp).
    std::string TimingText(TimingField field) const override;
    void PutTimingText(TimingField field, const std::string& text) override;
    void FocusTimingField(TimingField field) override;
    void ShowTimingValid(bool valid) override;
    void SayTiming(const QString& text) override;
    // The warning box, when the message queue lets it open.
    void ShowMessage(QWidget* owner, const QString& text) { m_messages.Show(owner, text); }
    // The stored text of a combo's choice; the reset's choice when it has none.
    std::string ComboChoiceText(int comboId, int resetPosition) const;
    void ClearEditor() override;
    // The window as the settings load sets it up (SettingsHandlers.cpp).
    void FillSettingChoices() override;
    void TakeStoredVisibility(const std::string& accordingTo) override;
    void ShowStoredPeriod(const std::string& period) override;
    void ShowBatchOptions(bool batchMode, bool doubleClick, bool rightButton) override;
    void ShowCompactView(bool compact) override;
    void SwitchRun(bool on) override;
    void KeepRunStopped() override;
    void ShowAutostart(bool on) override;
    void SaySettings(const QString& text) override;
    // The step editor as its controller sees it (StepEditHandlers.cpp).
    EditorTexts EditorFieldTexts() const override;
    std::pair<std::string, std::string> EditorChoices() const override;
    // Also the list's actions' reset of the editor.
    void ResetEditor() override;
    // The editor as the list's actions see it (StepEditHandlers.cpp).
    void PutEditorTexts(const EditorTexts& texts) override;
    std::pair<int, int> EditorComboPositions() const override;
    void PutEditorComboPositions(std::pair<int, int> positions) override;
    void EnableEditorControl(EditorControl control, bool enabled) override;
    void FocusEditorControl(EditorControl control) override;
    void SayListAction(const QString& text) override { ShowMessage(this, text); }
    bool AskYesNo(const QString& text, const QString& caption) override;
    void ResetCombos() override;
    // The selected row nearest the top of the list, or -1.
    int TopSelectedRow() const override;
    // The window as the visibility controller and the message queue see it.
    bool IsVisible() const override { return isVisible(); }
    bool IsMinimised() const override { return isMinimized(); }
    void ShowNormal() override;
    void Hide() override { hide(); }
    void Minimise() override { showMinimized(); }
    void SetOnTaskbar(bool onTaskbar) override;
    std::uintptr_t NativeId();
    bool ModalDialogOpen() const override;
    void Activate() override { activateWindow(); }
    void RunLater(std::chrono::milliseconds delay, std::function<void()> what) override;

    const Connection& m_connection;
    PlatformServices& m_platform;
    std::unique_ptr<StepStore> m_stepStore;
    QTreeView* m_stepList = nullptr;
    StepListModel* m_stepModel = nullptr;
    QAction* m_aboutAction = nullptr;
    QIcon m_hIcon;
    DialogUnits m_units;
    std::map<int, QWidget*> m_controls;
    IClock& m_clock;
    // The warning boxes' order: one at a time, above the window, none before an answer.
    MessageQueue m_messages;
    ExecutionCycle* m_cycle = nullptr;

    // The step list's menu and what it needs; its items' states, a row selected and the file dialogs
    // as the list's actions see them.
    void BuildStepMenu();
    void ShowMenuStates(const ListMenuStates& states) override;
    void SelectRowWhere(const std::function<bool(const StepRow&)>& match) override;
    QString ListFileToSave(const QString& title, const QString& filter) override;
    QString ListFileToOpen(const QString& title, const QString& filter) override;
    QMenu* m_stepMenu = nullptr;
    QAction* m_moveUpAction = nullptr;
    QAction* m_moveDownAction = nullptr;
    QAction* m_testAction = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_exportAction = nullptr;
    QAction* m_importAction = nullptr;
    std::unique_ptr<IFileDialogs> m_fileDialogs;
    TestClick* m_testClick = nullptr;

    // Whole texts longer than their field, of Idc::EditorFields and Idc::Period.
    LongFieldTexts m_longTexts;

    // LoadSteps inside InitializeEditor, with a long list read in the background.
    void InitializeEditorReadingLater();
    // The list's rows and their order as ListedSteps sees them (StepListHandlers.cpp).
    void ShowRows(PackedStepRows rows) override;
    void ClearRows() override;
    void ClearSelection() override;
    void ReorderRows(const std::vector<std::size_t>& order) override;
    std::size_t ShownRowCount() const override;
    int ShownColumnCount() const override;
    std::string_view CellText(std::size_t row, int column) const override;
    void EnableWindow(bool enabled) override { setEnabled(enabled); }
    void SayReadError(const QString& text) override;

    std::unique_ptr<INotificationIcon> m_trayIcon;
    bool m_painted = false;
    Visibility* m_visibility = nullptr;
    Timing* m_timing = nullptr;
    PointerCapture* m_capture = nullptr;
    StepEditor* m_editor = nullptr;
    StoredSettings* m_storedSettings = nullptr;
    ListTransfer* m_transfer = nullptr;
    std::unique_ptr<AutostartSetting> m_autostart;
    std::unique_ptr<Preferences> m_preferences;
    ListedSteps* m_listed = nullptr;
    RunSwitch* m_run = nullptr;
    ListActions* m_listActions = nullptr;
};
