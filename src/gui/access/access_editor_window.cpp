#include "gui/access/access_editor_window.h"

#include "core/access/access_check.h"
#include "core/access/data_array_map.h"
#include "core/access/device_references.h"
#include "core/common/numbers.h"
#include "core/common/path_text.h"
#include "core/scl/scl_model.h"
#include "gui/access/access_table_models.h"
#include "gui/access/access_texts.h"
#include "gui/access/data_array_map_view.h"
#include "gui/access/device_pane.h"
#include "gui/access/list_cell_delegate.h"
#include "gui/access/live_check_panel.h"
#include "gui/access/scl_tree_model.h"
#include "gui/access/signal_list_page.h"
#include "gui/common/dialog_layout.h"
#include "gui/common/error_text.h"
#include "gui/common/grid_helpers.h"
#include "gui/common/message_service.h"
#include "gui/common/shown_text.h"
#include "gui/common/text_conversion.h"
#include "gui/common/title_panel.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include <map>
#include <set>

namespace sw::gui {

namespace {

constexpr int kClientWidth = 1200;
constexpr int kClientHeight = 550;
constexpr int kTitleHeight = 60;

QPushButton* makeButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    // No button answers Enter: the tables use it.
    button->setAutoDefault(false);
    return button;
}

std::optional<std::size_t> currentRow(const QTableView* view) {
    const QModelIndex current = view->currentIndex();
    if (!current.isValid()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(current.row()) + 1;
}

} // namespace

AccessEditorWindow::AccessEditorWindow(const ProgramState& state, QWidget* parent)
    : QDialog(parent), m_state(state) {
    setObjectName(QStringLiteral("AccessEditorWindow"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    m_variables = new VariablesTableModel(m_editor, m_state.texts, this);
    m_dataSets = new DataSetTableModel(m_editor, this);
    m_members = new MembersTableModel(m_editor, this);

    QWidget* title = makeTitlePanel(this, state.product, m_softwareCodeLabel, m_softwareDescriptionLabel);
    title->setFixedHeight(kTitleHeight);

    m_mainSplitter = new QSplitter(Qt::Horizontal, this);
    m_mainSplitter->setObjectName(QStringLiteral("SP_Main"));
    m_devicePane = new DevicePane(m_state, m_editor, m_mainSplitter);
    m_mainSplitter->addWidget(m_devicePane);
    m_mainSplitter->addWidget(buildPages());
    for (QSplitter* splitter : {m_mainSplitter, static_cast<QSplitter*>(m_devicePane), m_dataSetSplitter}) {
        splitter->setChildrenCollapsible(false);
    }
    m_devicePane->setSizes({170, 290});
    m_mainSplitter->setSizes({460, kClientWidth - 460});
    m_dataSetSplitter->setSizes({260, 200});

    auto* buttonStrip = new QWidget(this);
    m_okButton = makeButton(buttonStrip, "Btn_OK");
    m_cancelButton = makeButton(buttonStrip, "Btn_Cancel");
    m_addVarButton = makeButton(buttonStrip, "Btn_AddVar");
    m_removeVarButton = makeButton(buttonStrip, "Btn_RemoveVar");
    m_fillAddressesButton = makeButton(buttonStrip, "Btn_FillAddresses");
    m_checkButton = makeButton(buttonStrip, "Btn_Check");
    m_exportButton = makeButton(buttonStrip, "Btn_Export");
    m_importButton = makeButton(buttonStrip, "Btn_Import");
    m_liveCheckPanel = new LiveCheckPanel(
        m_editor, m_variables, m_dataSets, m_mapPage->mapView(), [this] { return busy(); }, buttonStrip);
    // The progress line sits in the title strip, where it has room: showing it never widens the window.
    auto* header = new QWidget(this);
    m_progressLabel = new QLabel(header);
    m_progressLabel->setObjectName(QStringLiteral("L_Progress"));
    takeRoomLeft(m_progressLabel);
    m_progressBar = new QProgressBar(header);
    m_progressBar->setObjectName(QStringLiteral("PB_Progress"));
    m_progressBar->setRange(0, 0); // how far a load has gone is not known: a busy bar
    m_progressBar->setFixedWidth(160);
    m_progressLabel->hide();
    m_progressBar->hide();
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 8, 0);
    headerRow->addWidget(title, 1);
    headerRow->addWidget(m_progressLabel, 1);
    headerRow->addWidget(m_progressBar);
    auto* buttons = new QHBoxLayout(buttonStrip);
    buttons->setContentsMargins(4, 4, 8, 4);
    for (QWidget* widget : {static_cast<QWidget*>(m_okButton), static_cast<QWidget*>(m_cancelButton),
                            static_cast<QWidget*>(m_addVarButton), static_cast<QWidget*>(m_removeVarButton),
                            static_cast<QWidget*>(m_fillAddressesButton)}) {
        buttons->addWidget(widget);
    }
    buttons->addSpacing(16);
    for (QPushButton* button : {m_checkButton, m_exportButton, m_importButton}) {
        buttons->addWidget(button);
    }
    buttons->addSpacing(16);
    buttons->addWidget(m_liveCheckPanel);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_mainSplitter, 1);
    layout->addWidget(buttonStrip);

    connect(m_okButton, &QPushButton::clicked, this, &AccessEditorWindow::onOkClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &AccessEditorWindow::onCancelClicked);
    connect(m_addVarButton, &QPushButton::clicked, this, &AccessEditorWindow::onAddVarClicked);
    connect(m_removeVarButton, &QPushButton::clicked, this, &AccessEditorWindow::onRemoveVarClicked);
    connect(m_fillAddressesButton, &QPushButton::clicked, this, &AccessEditorWindow::onFillAddressesClicked);
    connect(m_checkButton, &QPushButton::clicked, this, [this] {
        m_pages->setCurrentWidget(m_mapPage);
        m_mapPage->check();
    });
    connect(m_exportButton, &QPushButton::clicked, m_mapPage, &SignalListPage::exportCsv);
    connect(m_importButton, &QPushButton::clicked, m_mapPage, &SignalListPage::importCsv);
    connect(m_mapPage, &SignalListPage::rowChosen, this,
            [this](std::size_t dataSet, std::size_t row) { showChosenRow(dataSet, row); });
    connect(m_mapPage, &SignalListPage::workStarted, this, &AccessEditorWindow::showWorking);
    connect(m_mapPage, &SignalListPage::workEnded, this, [this] { showWorking({}); });
    connect(m_mapPage, &SignalListPage::variablesReplaced, this, [this] {
        m_variables->refresh();
        m_pages->setCurrentWidget(m_variablesPage);
    });
    connect(m_devicePane, &DevicePane::workStarted, this, &AccessEditorWindow::showWorking);
    connect(m_devicePane, &DevicePane::workEnded, this, [this] { showWorking({}); });
    connect(m_devicePane, &DevicePane::devicesAdded, this, &AccessEditorWindow::showStaleRows);
    connect(m_devicePane, &DevicePane::deviceRemoved, this, &AccessEditorWindow::refreshTables);
    connect(m_devicePane, &DevicePane::nodeToAddChosen, this, &AccessEditorWindow::onAddVarClicked);
    connect(m_dataSetsTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                m_editor.showDataSetMembers(
                    current.isValid()
                        ? std::optional<std::size_t>(static_cast<std::size_t>(current.row()) + 1)
                        : std::nullopt);
                m_members->refresh();
            });

    resize(kClientWidth, kClientHeight);
    applyTexts();
}

AccessEditorWindow::~AccessEditorWindow() = default;

QWidget* AccessEditorWindow::buildPages() {
    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("PC_DA_DataSet"));
    m_variablesPage = new QWidget;
    m_variablesPage->setObjectName(QStringLiteral("TS_DA"));
    m_variablesTable = makeTable("ACG_DA", m_variables);
    auto* variablesLayout = new QVBoxLayout(m_variablesPage);
    variablesLayout->setContentsMargins(2, 2, 2, 2);
    variablesLayout->addWidget(m_variablesTable);

    m_dataSetsPage = new QWidget;
    m_dataSetsPage->setObjectName(QStringLiteral("TS_DataSet"));
    m_dataSetSplitter = new QSplitter(Qt::Vertical, m_dataSetsPage);
    m_dataSetSplitter->setObjectName(QStringLiteral("SP_DataSet"));
    m_dataSetsTable = makeTable("ACG_DataSet", m_dataSets);
    m_membersTable = makeTable("ACG_DS_Vars", m_members);
    m_dataSetSplitter->addWidget(m_dataSetsTable);
    m_dataSetSplitter->addWidget(m_membersTable);
    auto* dataSetLayout = new QVBoxLayout(m_dataSetsPage);
    dataSetLayout->setContentsMargins(2, 2, 2, 2);
    dataSetLayout->addWidget(m_dataSetSplitter);

    m_pages->addTab(m_variablesPage, QStringLiteral("Variables"));
    m_pages->addTab(m_dataSetsPage, QStringLiteral("DataSet"));
    m_mapPage = new SignalListPage(m_editor, m_state.texts);
    for (AccessTableModel* model : {m_variables, m_dataSets, m_members}) {
        m_mapPage->watch(model);
    }
    m_pages->addTab(m_mapPage, QString());
    return m_pages;
}

QTableView* AccessEditorWindow::makeTable(const char* name, AccessTableModel* model) {
    auto* view = new QTableView;
    view->setObjectName(QLatin1String(name));
    view->setModel(model);
    view->setItemDelegate(new ListCellDelegate(view));
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    view->setWordWrap(false);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->viewport()->setAcceptDrops(true);
    connect(view->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this, view](int section) {
        fitColumnToContents(view, -1, section, m_state.settings.doubleClickAutoSize);
    });
    return view;
}

void AccessEditorWindow::applyTexts() {
    const LangTable& t = m_state.texts;
    setWindowTitle(toQString(t.Get(kTextAccessCaption)));
    m_softwareDescriptionLabel->setText(toQString(t.Get(kTextAccessDescription)));
    // Some of the table's hints name another product's list: they are kept, not shown.
    applyButtonTexts(t, {{m_okButton, kTextAccessOk, kTextAccessOkHint},
                         {m_cancelButton, kTextAccessCancel, kTextAccessCancelHint},
                         {m_addVarButton, kTextAccessAddVar, kTextAccessAddVarHint},
                         {m_removeVarButton, kTextAccessRemoveVar, kTextAccessRemoveVarHint}});
    m_fillAddressesButton->setText(shownText(t, WindowText::FillAddresses));
    m_fillAddressesButton->setToolTip(shownText(t, WindowText::FillAddressesHint));
    m_checkButton->setText(shownText(t, WindowText::Check));
    m_exportButton->setText(shownText(t, WindowText::ExportCsv));
    m_importButton->setText(shownText(t, WindowText::ImportCsv));
    m_pages->setTabText(m_pages->indexOf(m_mapPage), shownText(t, WindowText::MapPage));
    m_mapPage->applyTexts();
    m_liveCheckPanel->applyTexts();
    m_devicePane->applyTexts();
    m_variables->headersChanged();
}

// --- Opening

void AccessEditorWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_placed) {
        // Placed once, within the screen; afterwards the dialog keeps the size and place the user gave it.
        if (const QScreen* shownOn = screen()) {
            const QRect room = shownOn->availableGeometry();
            const QSize least = minimumSizeHint();
            resize(std::min(width(), std::max(room.width(), least.width())),
                   std::min(height(), std::max(room.height(), least.height())));
            move(room.center() - rect().center());
        }
        m_placed = true;
    } else if (!m_closedGeometry.isEmpty()) {
        restoreGeometry(m_closedGeometry);
    }
    if (!event->spontaneous()) {
        // Each showing starts at the tables' left edge, where Index, bType and Reference are.
        for (QTableView* view : {m_variablesTable, m_dataSetsTable, m_membersTable}) {
            view->horizontalScrollBar()->setValue(0);
        }
    }
    if (!event->spontaneous() && !m_loading) {
        m_loading = true;
        // The loading starts once the dialog is on the screen, so that its progress can be seen.
        QMetaObject::invokeMethod(this, &AccessEditorWindow::prepareShowing, Qt::QueuedConnection);
    }
}

void AccessEditorWindow::prepareShowing() {
    if (!isVisible()) {
        m_loading = false; // closed before its loading began
        return;
    }
    m_loading = true;
    m_openFailed = false;
    for (AccessTableModel* model : {m_variables, m_dataSets, m_members}) {
        model->setHidden(true);
    }
    m_devicePane->clear();
    m_editor.open(access::StoredAccess{});

    const ProjectPaths project = m_state.session.project();
    const std::filesystem::path folder = m_state.session.activeProjectFolder;
    m_mapPage->setExportProposal(folder / std::filesystem::path(folder.filename()).concat(".csv"));
    m_mapPage->setParameterFile(project.parGenFile());
    m_mapPage->setAccessFile(project.accessFile());
    m_liveCheckPanel->setCatalogFolder(project.icdCatalog());
    startWork<access::StoredAccess>(
        loadingText(project.accessFile()),
        [project](const JobContext& context) {
            return access::readStoredAccess(project, {}, context.stopToken());
        },
        [this](access::StoredAccess read) {
            const access::OpenReport report = m_editor.open(std::move(read));
            showOpened();
            if (const std::string dropped = report.message(); !dropped.empty()) {
                messages().show(this, MessageService::Icon::Warning, {}, toQString(dropped),
                                MessageService::Buttons::Ok);
            }
            emit opened();
        },
        [this](const std::exception_ptr& error) {
            // The list is empty now: an OK would overwrite the file that could not be read.
            m_openFailed = true;
            showOpened();
            messages().showError(this, errorText(error));
            emit opened();
        });
}

void AccessEditorWindow::showOpened() {
    m_loading = false;
    for (AccessTableModel* model : {m_variables, m_dataSets, m_members}) {
        model->setHidden(false);
    }
    m_devicePane->showDevices();
    m_devicePane->showTree();
    showStaleRows();
    showWorking({});
    m_pages->setCurrentWidget(m_variablesPage);
}

QString AccessEditorWindow::loadingText(const std::filesystem::path& file) const {
    return shownText(m_state.texts, WindowText::Loading).arg(toQString(utf8Of(file.filename())));
}

void AccessEditorWindow::showWorking(const QString& what) {
    const bool working = !what.isEmpty();
    m_progressLabel->setText(what);
    m_progressLabel->setVisible(working);
    m_progressBar->setVisible(working);
    m_mainSplitter->setEnabled(!working);
    // Cancel stays: it gives up the work and closes the window.
    for (QPushButton* button : {m_addVarButton, m_removeVarButton, m_fillAddressesButton, m_checkButton,
                                m_exportButton, m_importButton}) {
        button->setEnabled(!working);
    }
    m_okButton->setEnabled(!working && !m_openFailed);
}

bool AccessEditorWindow::busy() const {
    return m_loading || m_job.running() || m_devicePane->busy() || m_mapPage->busy();
}

template <class Result>
void AccessEditorWindow::startWork(const QString& what, std::function<Result(const JobContext&)> work,
                                   std::function<void(Result)> done, BackgroundJob::Failed failed) {
    showWorking(what);
    if (!failed) {
        failed = [this](const std::exception_ptr& error) { messages().showError(this, errorText(error)); };
    }
    m_job.start<Result>(
        std::move(work),
        [this, done = std::move(done)](Result result) {
            showWorking({});
            done(std::move(result));
        },
        [this, failed = std::move(failed)](const std::exception_ptr& error) {
            showWorking({});
            failed(error);
        });
}

// --- Rows the catalog leaves stale, addresses from the catalog

void AccessEditorWindow::showStaleRows() {
    std::map<std::size_t, QString> variables;
    std::map<std::size_t, QString> dataSets;
    for (const access::StaleRow& stale : access::staleRows(m_editor.list())) {
        (stale.page == access::Page::Variables ? variables : dataSets)[stale.row] = toQString(stale.problem);
    }
    m_variables->setStaleRows(std::move(variables));
    m_dataSets->setStaleRows(std::move(dataSets));
}

void AccessEditorWindow::onFillAddressesClicked() {
    const auto selectedRows = [](const QTableView* view) {
        std::set<std::size_t> rows;
        for (const QModelIndex& index : view->selectionModel()->selectedIndexes()) {
            rows.insert(static_cast<std::size_t>(index.row()) + 1);
        }
        return rows;
    };
    // Nothing selected: every row of both tables, as the button says nothing of a selection.
    const bool everyRow = selectedRows(m_variablesTable).empty() && selectedRows(m_dataSetsTable).empty();
    std::size_t filled = 0;
    for (const auto& [view, page] : {std::pair{m_variablesTable, access::Page::Variables},
                                     std::pair{m_dataSetsTable, access::Page::DataSet}}) {
        std::set<std::size_t> rows = selectedRows(view);
        if (everyRow) {
            for (int row = 1; row <= view->model()->rowCount(); ++row) {
                rows.insert(static_cast<std::size_t>(row));
            }
        }
        filled +=
            m_editor.list().fillAddressesFromScl(page, std::vector<std::size_t>(rows.begin(), rows.end()));
    }
    m_variables->refresh();
    m_dataSets->refresh();
    messages().showInformation(this, shownText(m_state.texts, WindowText::AddressesFilled).arg(filled));
}

// --- Rows

void AccessEditorWindow::refreshTables() {
    m_variables->refresh();
    m_dataSets->refresh();
    m_members->refresh();
    showStaleRows();
}

void AccessEditorWindow::selectRow(QTableView* view, std::size_t row, int column) {
    const int last = view->model()->rowCount() - 1;
    const int at = std::min(static_cast<int>(row) - 1, last);
    if (at < 0) {
        return;
    }
    const QModelIndex index = view->model()->index(at, column);
    view->setCurrentIndex(index);
    view->scrollTo(index);
}

void AccessEditorWindow::showChosenRow(std::size_t dataSet, std::size_t row, int column) {
    if (dataSet == 0) {
        m_pages->setCurrentWidget(m_variablesPage);
        selectRow(m_variablesTable, row, column);
        return;
    }
    m_pages->setCurrentWidget(m_dataSetsPage);
    selectRow(m_dataSetsTable, dataSet, row > 0 ? 0 : column);
    if (row > 0) {
        selectRow(m_membersTable, row, column);
    }
}

void AccessEditorWindow::onAddVarClicked() {
    switch (m_editor.addVar()) {
    case access::AddVarResult::Variable:
        m_pages->setCurrentWidget(m_variablesPage);
        m_variables->refresh();
        selectRow(m_variablesTable, m_editor.list().variables().size());
        break;
    case access::AddVarResult::DataSet:
        m_pages->setCurrentWidget(m_dataSetsPage);
        m_dataSets->refresh();
        selectRow(m_dataSetsTable, m_editor.list().dataSetRows().size());
        if (const std::string incomplete = access::incompleteDataSetText(*m_editor.selectedDataSet());
            !incomplete.empty()) {
            messages().show(this, MessageService::Icon::Warning, {},
                            toQString(m_editor.selectedDataSet()->reference() + ": " + incomplete),
                            MessageService::Buttons::Ok);
        }
        break;
    case access::AddVarResult::Nothing:
        break;
    }
    showStaleRows();
}

void AccessEditorWindow::onRemoveVarClicked() {
    if (m_pages->currentWidget() == m_dataSetsPage) {
        const std::optional<std::size_t> row = currentRow(m_dataSetsTable);
        m_editor.removeVar(access::Page::DataSet, row);
        m_dataSets->refresh();
        m_members->refresh();
        if (row) {
            selectRow(m_dataSetsTable, *row);
        }
        showStaleRows();
        return;
    }
    const std::optional<std::size_t> row = currentRow(m_variablesTable);
    m_editor.removeVar(access::Page::Variables, row);
    m_variables->refresh();
    if (row) {
        selectRow(m_variablesTable, *row);
    }
    showStaleRows();
}

// --- Closing

void AccessEditorWindow::onOkClicked() {
    if (busy() || m_openFailed) {
        return;
    }
    if (const auto faults = access::checkAccessList(m_editor.list(), userDecimalSeparator());
        !faults.empty()) {
        // The first fault, with its cell shown; the Check button lists them all.
        const access::CellFault& fault = faults.front();
        if (fault.row > 0) {
            const bool variables = fault.table == access::Table::Variables;
            showChosenRow(variables ? 0 : fault.row, variables ? fault.row : fault.member,
                          static_cast<int>(fault.column));
        }
        messages().showError(this, toQString(fault.message(m_state.texts)));
        return;
    }
    if (!confirmConflicts()) {
        return;
    }
    bool saved = false;
    runGuarded(this, [&] {
        m_editor.save(m_state.session.project().accessFile());
        saved = true;
    });
    if (saved) {
        accept();
    }
}

bool AccessEditorWindow::confirmConflicts() {
    const std::vector<std::string> conflicts =
        access::describeConflicts(access::buildDataArrayMap(m_editor.list().toAccessFile()));
    if (conflicts.empty()) {
        return true;
    }
    constexpr std::size_t kShown = 15;
    QString text = shownText(m_state.texts, WindowText::ConflictsIntro) + QLatin1Char('\n');
    for (std::size_t k = 0; k < conflicts.size() && k < kShown; ++k) {
        text += QLatin1Char('\n') + toQString(conflicts[k]);
    }
    if (conflicts.size() > kShown) {
        text += QLatin1Char('\n') +
                shownText(m_state.texts, WindowText::ConflictsMore).arg(conflicts.size() - kShown);
    }
    text += QStringLiteral("\n\n") + shownText(m_state.texts, WindowText::ConflictsQuestion);
    return messages().show(this, MessageService::Icon::Warning, {}, text, MessageService::Buttons::YesNo) ==
           MessageService::Answer::Yes;
}

void AccessEditorWindow::onCancelClicked() {
    reject();
}

void AccessEditorWindow::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) {
        m_closedGeometry = saveGeometry(); // the next showing comes back as the user left it
    }
    QDialog::hideEvent(event);
}

bool AccessEditorWindow::hasChanges() const {
    return !m_loading && !m_openFailed && m_editor.hasChanges();
}

void AccessEditorWindow::closeWithoutAsking() {
    m_closingUnasked = true;
    reject();
}

void AccessEditorWindow::reject() {
    if (m_asking) {
        return; // the question is open; its answer decides
    }
    if (!m_closingUnasked && hasChanges()) {
        // Esc, Cancel and the close button all come here: changes are never dropped without a word.
        m_asking = true;
        const MessageService::Answer answer =
            messages().show(this, MessageService::Icon::Question, {},
                            shownText(m_state.texts, WindowText::UnsavedAccessChanges),
                            MessageService::Buttons::SaveDiscardCancel);
        m_asking = false;
        if (!m_closingUnasked) {
            if (answer == MessageService::Answer::Yes) {
                onOkClicked(); // closes only when the list passes OK's checks and is saved
                return;
            }
            if (answer != MessageService::Answer::No) {
                return;
            }
        }
    }
    if (m_closingUnasked && hasChanges()) {
        std::fputs("sw40512: the access list's unsaved changes were discarded\n", stderr);
    }
    m_closingUnasked = false;
    // Work under way is given up: what it would bring is of no use to a closed window.
    m_job.cancel();
    m_devicePane->cancelWork();
    m_mapPage->cancelWork();
    m_loading = false;
    showWorking({});
    QDialog::reject();
}

bool AccessEditorWindow::eventFilter(QObject* watched, QEvent* event) {
    const bool dropEvent = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                           event->type() == QEvent::Drop;
    if (dropEvent && (watched == m_variablesTable->viewport() || watched == m_dataSetsTable->viewport())) {
        // A leaf attribute or a data set dragged from the tree is added where it is dropped, as Add Var.
        auto* drop = static_cast<QDropEvent*>(event);
        const SclObject* node = m_devicePane->treeModel()->droppedNode(drop->mimeData());
        if (node == nullptr || busy()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop) {
            m_editor.selectTreeNode(node);
            onAddVarClicked();
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        for (QTableView* view : {m_variablesTable, m_dataSetsTable, m_membersTable}) {
            if (watched != view) {
                continue;
            }
            if (moveToNextCellOnEnter(view, key, m_state.settings.enableJumpFieldTables)) {
                return true;
            }
            // Enter stays with the table, where it opens the cell, and never reaches a button of the
            // dialog: it would add a device or save the list while the user only meant to type.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                const QModelIndex current = view->currentIndex();
                // From a cell editor Enter comes here after the editor has taken the text; the cell
                // is being closed then, not opened.
                if (view->hasFocus() && current.isValid() && (current.flags() & Qt::ItemIsEditable)) {
                    view->edit(current);
                }
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace sw::gui
