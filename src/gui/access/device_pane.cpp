#include "gui/access/device_pane.h"

#include "core/access/access_editor.h"
#include "core/access/device_references.h"
#include "core/common/path_text.h"
#include "core/scl/scl_model.h"
#include "core/scl/scl_search.h"
#include "gui/access/access_texts.h"
#include "gui/access/file_chooser.h"
#include "gui/access/ied_picker_dialog.h"
#include "gui/access/scl_tree_model.h"
#include "gui/common/dialog_runner.h"
#include "gui/common/error_text.h"
#include "gui/common/message_service.h"
#include "gui/common/shown_text.h"
#include "gui/common/text_conversion.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace sw::gui {

namespace {

QPushButton* makeButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    // No button answers Enter: the tables use it.
    button->setAutoDefault(false);
    return button;
}

} // namespace

DevicePane::DevicePane(const ProgramState& state, access::AccessEditor& editor, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), m_state(state), m_editor(editor) {
    setObjectName(QStringLiteral("SP_Left"));
    m_treeModel = new SclTreeModel(this);
    addWidget(buildCatalogColumn());
    addWidget(buildTreeColumn());

    connect(m_addIecDeviceButton, &QPushButton::clicked, this, &DevicePane::onAddIecDeviceClicked);
    connect(m_removeIecDeviceButton, &QPushButton::clicked, this, &DevicePane::onRemoveIecDeviceClicked);
    connect(m_deviceList, &QListWidget::currentRowChanged, this, &DevicePane::onDeviceChosen);
    // Only a click makes a tree node the candidate for Add Var; moving through the tree with the keys
    // only looks.
    connect(m_deviceTree, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { m_editor.selectTreeNode(SclTreeModel::object(index)); });
    // A double click on a leaf attribute or a data set adds it, as Add Var does.
    connect(m_deviceTree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        m_editor.selectTreeNode(SclTreeModel::object(index));
        if (m_editor.selectedAttribute() != nullptr || m_editor.selectedDataSet() != nullptr) {
            emit nodeToAddChosen();
        }
    });
}

QWidget* DevicePane::buildCatalogColumn() {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("P_Catalog"));
    m_addIecDeviceButton = makeButton(column, "Btn_Add_IEC_Device");
    m_deviceList = new QListWidget(column);
    m_deviceList->setObjectName(QStringLiteral("LB_IEC_Devices"));
    m_removeIecDeviceButton = makeButton(column, "Btn_Remove_IEC_Device");
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_addIecDeviceButton);
    layout->addWidget(m_deviceList, 1);
    layout->addWidget(m_removeIecDeviceButton);
    return column;
}

QWidget* DevicePane::buildTreeColumn() {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("P_Tree"));
    m_treeSearchEdit = new QLineEdit(column);
    m_treeSearchEdit->setObjectName(QStringLiteral("E_TreeSearch"));
    m_treeSearchEdit->installEventFilter(this);
    m_treeSearchCountLabel = new QLabel(column);
    m_treeSearchCountLabel->setObjectName(QStringLiteral("L_TreeSearchCount"));
    m_deviceTree = new QTreeView(column);
    m_deviceTree->setObjectName(QStringLiteral("TV_IEC_Device"));
    m_deviceTree->setModel(m_treeModel);
    m_deviceTree->setHeaderHidden(true);
    m_deviceTree->setUniformRowHeights(true);
    m_deviceTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_deviceTree->setDragEnabled(true);
    m_deviceTree->setDragDropMode(QAbstractItemView::DragOnly);
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(200);
    connect(m_searchTimer, &QTimer::timeout, this, &DevicePane::applyTreeSearch);
    connect(m_treeSearchEdit, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_treeSearchEdit, 1);
    searchRow->addWidget(m_treeSearchCountLabel);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(searchRow);
    layout->addWidget(m_deviceTree, 1);
    return column;
}

void DevicePane::applyTexts() {
    const LangTable& t = m_state.texts;
    applyButtonTexts(t, {{m_addIecDeviceButton, kTextAccessAddDevice, kTextAccessAddDeviceHint},
                         {m_removeIecDeviceButton, kTextAccessRemoveDevice, kTextAccessRemoveDeviceHint}});
    m_treeSearchEdit->setPlaceholderText(shownText(t, WindowText::TreeSearchPlaceholder));
    m_treeSearchEdit->setToolTip(shownText(t, WindowText::TreeSearchHint));
}

void DevicePane::clear() {
    m_treeModel->setDevice(nullptr);
    m_deviceList->clear();
}

void DevicePane::cancelWork() {
    m_job.cancel();
}

QString DevicePane::loadingText(const std::filesystem::path& file) const {
    return shownText(m_state.texts, WindowText::Loading).arg(toQString(utf8Of(file.filename())));
}

template <class Result>
void DevicePane::startWork(const QString& what, std::function<Result(const JobContext&)> work,
                           std::function<void(Result)> done) {
    emit workStarted(what);
    m_job.start<Result>(
        std::move(work),
        [this, done = std::move(done)](Result result) {
            emit workEnded();
            done(std::move(result));
        },
        [this](const std::exception_ptr& error) {
            emit workEnded();
            messages().showError(window(), errorText(error));
        });
}

void DevicePane::showDevices() {
    const QSignalBlocker quiet(m_deviceList);
    m_deviceList->clear();
    for (const access::CatalogDevice& device : m_editor.list().devices()) {
        m_deviceList->addItem(toQString(device.listText()));
    }
    if (const std::optional<std::size_t> chosen = m_editor.chosenDevice()) {
        m_deviceList->setCurrentRow(static_cast<int>(*chosen));
    }
}

void DevicePane::showTree() {
    const SclIed* device = m_editor.chosenModel();
    m_treeModel->setDevice(device);
    m_treeMatch = 0;
    m_treeSearchCountLabel->clear();
    if (device == nullptr) {
        return;
    }
    if (!m_treeSearchEdit->text().isEmpty()) {
        applyTreeSearch();
        return;
    }
    // The device, its logical devices and their nodes open; everything below opens on demand.
    const QModelIndex root = m_treeModel->index(0, 0);
    m_deviceTree->expand(root);
    for (int ld = 0; ld < m_treeModel->rowCount(root); ++ld) {
        const QModelIndex ldIndex = m_treeModel->index(ld, 0, root);
        m_deviceTree->expand(ldIndex);
        for (int ln = 0; ln < m_treeModel->rowCount(ldIndex); ++ln) {
            m_deviceTree->expand(m_treeModel->index(ln, 0, ldIndex));
        }
    }
}

void DevicePane::onDeviceChosen() {
    const int row = m_deviceList->currentRow();
    if (row < 0) {
        return;
    }
    m_editor.chooseDevice(static_cast<std::size_t>(row));
    showTree();
}

void DevicePane::onAddIecDeviceClicked() {
    QWidget* dialog = window();
    const QString chosen = fileChooser().chooseFileToOpen(
        dialog, m_addIecDeviceButton->text(),
        {shownText(m_state.texts, WindowText::SclFiles), shownText(m_state.texts, WindowText::AnyFile)});
    if (chosen.isEmpty()) {
        return;
    }
    std::optional<std::filesystem::path> copied;
    runGuarded(dialog, [&] {
        const auto ask = [dialog] {
            switch (messages().show(dialog, MessageService::Icon::Question, {},
                                    QString::fromUtf8(access::kOverwriteQuestion),
                                    MessageService::Buttons::YesNoCancel)) {
            case MessageService::Answer::Yes:
                return access::OverwriteAnswer::Yes;
            case MessageService::Answer::No:
                return access::OverwriteAnswer::No;
            default:
                return access::OverwriteAnswer::Cancel;
            }
        };
        copied = access::copyIntoCatalog(m_state.session.project(), pathFromUtf8(toUtf8String(chosen)), ask);
    });
    if (!copied) {
        return;
    }
    const std::filesystem::path file = *copied;
    startWork<std::vector<SclIedSummary>>(
        loadingText(file), [file](const JobContext& context) { return listIeds(file, context.stopToken()); },
        [this, file](const std::vector<SclIedSummary>& ieds) {
            std::vector<std::string> picked{std::string()};
            const bool named = ieds.size() > 1;
            if (named) {
                IedPickerDialog picker(ieds, toQString(utf8Of(file.filename())), m_state.texts, window());
                if (openDialog(&picker) != QDialog::Accepted || picker.pickedNames().empty()) {
                    return;
                }
                picked = picker.pickedNames();
            }
            addLoadedDevices(file, picked, named);
        });
}

void DevicePane::addLoadedDevices(const std::filesystem::path& file, const std::vector<std::string>& names,
                                  bool named) {
    startWork<std::vector<std::unique_ptr<SclIed>>>(
        loadingText(file),
        [file, names](const JobContext& context) {
            return SclIed::loadIeds(file, names, {}, context.stopToken());
        },
        [this, file, names, named](std::vector<std::unique_ptr<SclIed>> devices) {
            runGuarded(window(), [&] {
                if (m_editor.appendDevices(file, names, named, std::move(devices))) {
                    showDevices();
                    showTree();
                    emit devicesAdded();
                }
            });
        });
}

void DevicePane::onRemoveIecDeviceClicked() {
    if (const std::optional<std::size_t> chosen = m_editor.chosenDevice()) {
        const access::AccessList::DeviceUsers users = m_editor.list().usersOfDevice(*chosen);
        if (!users.empty()) {
            const auto rowList = [](const std::vector<std::size_t>& rows) {
                QStringList numbers;
                for (const std::size_t row : rows) {
                    numbers << QString::number(row);
                }
                return numbers.join(QStringLiteral(", "));
            };
            QString text =
                shownText(m_state.texts, WindowText::DeviceInUse)
                    .arg(m_deviceList->currentItem() != nullptr ? m_deviceList->currentItem()->text()
                                                                : QString::number(*chosen));
            if (!users.variables.empty()) {
                text += QLatin1Char('\n') +
                        shownText(m_state.texts, WindowText::VariablesRows).arg(rowList(users.variables));
            }
            if (!users.dataSets.empty()) {
                text += QLatin1Char('\n') +
                        shownText(m_state.texts, WindowText::DataSetRows).arg(rowList(users.dataSets));
            }
            messages().show(window(), MessageService::Icon::Warning, {}, text, MessageService::Buttons::Ok);
            return;
        }
    }
    if (!m_editor.removeChosenDevice()) {
        return;
    }
    showDevices();
    showTree();
    emit deviceRemoved();
}

void DevicePane::applyTreeSearch() {
    m_searchTimer->stop();
    m_treeMatch = 0;
    const SclIed* device = m_treeModel->device();
    const QString text = m_treeSearchEdit->text();
    if (device == nullptr || text.isEmpty()) {
        m_treeSearchCountLabel->clear();
        if (m_treeModel->search() != nullptr) {
            showTree();
        }
        return;
    }
    auto search = std::make_shared<const SclSearch>(*device, text.toStdString());
    const std::size_t matches = search->matches().size();
    m_treeModel->setSearch(search);
    m_treeSearchCountLabel->setText(matches == 1
                                        ? shownText(m_state.texts, WindowText::OneMatch)
                                        : shownText(m_state.texts, WindowText::Matches).arg(matches));
    // The matches are shown open; past a few thousand only the first ones, and the rest as Enter reaches
    // them.
    constexpr std::size_t kOpenedMatches = 2000;
    for (std::size_t k = 0; k < matches && k < kOpenedMatches; ++k) {
        for (const SclObject* above = search->matches()[k]->parent(); above != nullptr;
             above = above->parent()) {
            const QModelIndex index = m_treeModel->indexOf(above);
            if (m_deviceTree->isExpanded(index)) {
                break;
            }
            m_deviceTree->expand(index);
        }
    }
}

void DevicePane::goToTreeMatch(bool backwards) {
    if (m_searchTimer->isActive()) {
        applyTreeSearch();
    }
    const SclSearch* search = m_treeModel->search();
    if (search == nullptr || search->matches().empty()) {
        return;
    }
    const std::size_t count = search->matches().size();
    if (m_treeMatch == 0) {
        m_treeMatch = backwards ? count : 1;
    } else if (backwards) {
        m_treeMatch = m_treeMatch == 1 ? count : m_treeMatch - 1;
    } else {
        m_treeMatch = m_treeMatch == count ? 1 : m_treeMatch + 1;
    }
    const SclObject* match = search->matches()[m_treeMatch - 1];
    for (const SclObject* above = match->parent(); above != nullptr; above = above->parent()) {
        m_deviceTree->expand(m_treeModel->indexOf(above));
    }
    const QModelIndex index = m_treeModel->indexOf(match);
    m_deviceTree->setCurrentIndex(index);
    m_deviceTree->scrollTo(index);
    m_treeSearchCountLabel->setText(
        shownText(m_state.texts, WindowText::MatchOf).arg(m_treeMatch).arg(count));
}

bool DevicePane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == m_treeSearchEdit) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        // Enter moves between matches and Escape clears the search; neither reaches the dialog.
        if (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter) {
            goToTreeMatch(keyEvent->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
        if (keyEvent->key() == Qt::Key_Escape) {
            m_treeSearchEdit->clear();
            applyTreeSearch();
            return true;
        }
    }
    return QSplitter::eventFilter(watched, event);
}

} // namespace sw::gui
