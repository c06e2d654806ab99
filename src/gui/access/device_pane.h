#pragma once

#include "core/shell/program_state.h"
#include "gui/common/background_job.h"

#include <QSplitter>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeView;

namespace sw::access {
class AccessEditor;
}

namespace sw::gui {

class SclTreeModel;

// The access editor's left side: the project's ICD catalog, with Add and Remove, beside the tree of the
// chosen device and its search. Adding a device copies its file into the catalog and loads it off the
// interface thread; the dialog shows that work in its progress line and keeps the list from changing
// under it.
class DevicePane : public QSplitter {
    Q_OBJECT
public:
    DevicePane(const ProgramState& state, access::AccessEditor& editor, QWidget* parent = nullptr);

    SclTreeModel* treeModel() const { return m_treeModel; }

    // The captions in the chosen language.
    void applyTexts();
    // Empties the list and the tree, for a showing whose list is still being read.
    void clear();
    // The catalog's devices as the list has them, the chosen one current.
    void showDevices();
    // The chosen device in the tree, its upper levels open (or its search matches, while searching).
    void showTree();
    // A device is being read: the list must not change under the work.
    bool busy() const { return m_job.running(); }
    // Gives up a device being read; nothing of it is added.
    void cancelWork();

public slots:
    void onAddIecDeviceClicked();
    void onRemoveIecDeviceClicked();
    // The chosen line of the device list: its device is shown in the tree.
    void onDeviceChosen();
    // Filters the tree by the search text now (typing does so after a short pause).
    void applyTreeSearch();
    // Makes the next (or previous) match of the search the tree's current node.
    void goToTreeMatch(bool backwards = false);

signals:
    // Work that the list must not change under has started (`what` says which) or ended.
    void workStarted(const QString& what);
    void workEnded();
    // Devices were added to the catalog: rows naming them may no longer be stale.
    void devicesAdded();
    // A device left the catalog: the rows' device numbers have moved.
    void deviceRemoved();
    // A double click chose a tree node that Add Var takes (a leaf attribute or a data set).
    void nodeToAddChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildCatalogColumn();
    QWidget* buildTreeColumn();
    QString loadingText(const std::filesystem::path& file) const;
    // Runs `work` off the interface thread while the dialog shows `what`; `done` follows on the
    // interface thread, an error goes to an error message.
    template <class Result>
    void startWork(const QString& what, std::function<Result(const JobContext&)> work,
                   std::function<void(Result)> done);
    void addLoadedDevices(const std::filesystem::path& file, const std::vector<std::string>& names,
                          bool named);

    const ProgramState& m_state;
    access::AccessEditor& m_editor;
    SclTreeModel* m_treeModel;
    QPushButton* m_addIecDeviceButton = nullptr;
    QListWidget* m_deviceList = nullptr;
    QPushButton* m_removeIecDeviceButton = nullptr;
    QLineEdit* m_treeSearchEdit = nullptr;
    QLabel* m_treeSearchCountLabel = nullptr;
    QTreeView* m_deviceTree = nullptr;
    QTimer* m_searchTimer = nullptr;
    std::size_t m_treeMatch = 0; // the current match + 1; 0 before the first
    BackgroundJob m_job;
};

} // namespace sw::gui
