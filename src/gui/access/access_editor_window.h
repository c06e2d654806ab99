#pragma once

#include "core/access/access_editor.h"
#include "core/shell/program_state.h"
#include "gui/common/background_job.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;

namespace sw::gui {

class AccessTableModel;
class DevicePane;
class LiveCheckPanel;
class SignalListPage;

// Step 3: the IEC 61850 access list. On the left the project's ICD catalog and the tree of the chosen
// device; on the right the variables and the data sets to exchange with the converter. Each showing
// reloads the access file; OK checks the variables and rewrites the file, Cancel writes nothing.
class AccessEditorWindow : public QDialog {
    Q_OBJECT
public:
    explicit AccessEditorWindow(const ProgramState& state, QWidget* parent = nullptr);
    ~AccessEditorWindow() override;

    void applyTexts();

    access::AccessEditor& editor() { return m_editor; }
    // True from the showing until the access file and its catalog are loaded.
    bool isLoading() const { return m_loading; }
    // Loading, adding a device or importing: the list must not change under the work.
    bool busy() const;
    // The list differs from what the showing opened (or OK last saved).
    bool hasChanges() const;
    // Closes at once, dropping any change: for a close nobody is there to answer.
    void closeWithoutAsking();

signals:
    // The access file of this showing has been read (or failed to be).
    void opened();

public slots:
    // Reads the access file and its catalog off the interface thread; a progress line shows it meanwhile.
    void prepareShowing();
    void onOkClicked();
    void onCancelClicked();
    void onAddVarClicked();
    void onRemoveVarClicked();
    // Fill addresses from SCL on the selected rows of both tables.
    void onFillAddressesClicked();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPages();
    QTableView* makeTable(const char* name, AccessTableModel* model);
    // Runs `work` off the interface thread with `what` shown in the progress line and the content
    // disabled; `done` or `failed` (default: an error message) follows on the interface thread.
    template <class Result>
    void startWork(const QString& what, std::function<Result(const JobContext&)> work,
                   std::function<void(Result)> done, BackgroundJob::Failed failed = {});
    void showWorking(const QString& what);
    // OK on a list whose rows collide on the data array: the user sees where and decides.
    bool confirmConflicts();
    QString loadingText(const std::filesystem::path& file) const;
    void showOpened();
    void showStaleRows();
    void refreshTables();
    void selectRow(QTableView* view, std::size_t row, int column = 0);
    // Shows a variables row (dataSet 0) or a data set and one of its members (member 0: none).
    void showChosenRow(std::size_t dataSet, std::size_t row, int column = 0);

    const ProgramState& m_state;
    access::AccessEditor m_editor;
    AccessTableModel* m_variables;
    AccessTableModel* m_dataSets;
    AccessTableModel* m_members;
    QLabel* m_softwareCodeLabel = nullptr;
    QLabel* m_softwareDescriptionLabel = nullptr;
    // The catalog and the tree of the chosen device.
    DevicePane* m_devicePane = nullptr;
    QTabWidget* m_pages = nullptr;
    QWidget* m_variablesPage = nullptr;
    QWidget* m_dataSetsPage = nullptr;
    QTableView* m_variablesTable = nullptr;
    QTableView* m_dataSetsTable = nullptr;
    QTableView* m_membersTable = nullptr;
    QSplitter* m_mainSplitter = nullptr;
    QSplitter* m_dataSetSplitter = nullptr;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_addVarButton = nullptr;
    QPushButton* m_removeVarButton = nullptr;
    QPushButton* m_fillAddressesButton = nullptr;
    // The signal list's own page and commands: the data-array map, Check, Export and Import.
    SignalListPage* m_mapPage = nullptr;
    QPushButton* m_checkButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_importButton = nullptr;
    // Looks the rows up on their servers and marks them.
    LiveCheckPanel* m_liveCheckPanel = nullptr;
    BackgroundJob m_job;
    bool m_loading = false;
    bool m_asking = false;
    bool m_closingUnasked = false;
    bool m_openFailed = false;
    bool m_placed = false;
    QByteArray m_closedGeometry;
};

} // namespace sw::gui
