#include "gui/shell/project_dialogs.h"

#include "core/shell/projects.h"
#include "gui/common/dialog_layout.h"
#include "gui/common/message_service.h"
#include "gui/common/text_conversion.h"
#include "gui/common/title_panel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace sw::gui {

namespace {

constexpr int kTextNewCaption = 100;
constexpr int kTextNewDescription = 101;
constexpr int kTextNewPrompt = 102;
constexpr int kTextNewOk = 103;
constexpr int kTextNewCancel = 104;
constexpr int kTextNewNameHint = 108;
constexpr int kTextNewOkHint = 109;
constexpr int kTextNewCancelHint = 110;

constexpr int kTextOpenCaption = 200;
constexpr int kTextOpenDescription = 201;
constexpr int kTextOpenListCaption = 202;
constexpr int kTextOpenOk = 203;
constexpr int kTextOpenCancel = 204;
constexpr int kTextOpenListHint = 205;
constexpr int kTextOpenOkHint = 206;
constexpr int kTextOpenCancelHint = 207;

QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

NewProjectDialog::NewProjectDialog(ProgramState& state, QWidget* parent) : QDialog(parent), m_state(state) {
    setObjectName(QStringLiteral("NewProjectDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeTitlePanel(this, state.product, m_softwareCodeLabel, m_softwareDescriptionLabel));
    m_productLabel = new QLabel(this);
    m_productLabel->setObjectName(QStringLiteral("Label1"));
    m_projectNameEdit = new QLineEdit(this);
    m_projectNameEdit->setObjectName(QStringLiteral("E_New_Proj"));
    m_okButton = new QPushButton(this);
    m_okButton->setObjectName(QStringLiteral("Btn_OK"));
    m_okButton->setAutoDefault(false);
    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("Btn_Cancel"));
    m_cancelButton->setAutoDefault(false);
    layout->addWidget(m_productLabel);
    layout->addWidget(m_projectNameEdit);
    layout->addStretch();
    layout->addLayout(buttonRow(m_okButton, m_cancelButton));
    fixSizeGrowingToFit(this, QSize(331, 162));
    connect(m_okButton, &QPushButton::clicked, this, &NewProjectDialog::onOkClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the name field confirms exactly as the OK button does.
    connect(m_projectNameEdit, &QLineEdit::returnPressed, this, &NewProjectDialog::onOkClicked);
    applyTexts();
}

void NewProjectDialog::applyTexts() {
    const auto& t = m_state.texts;
    setWindowTitle(toQString(t.Get(kTextNewCaption)));
    m_softwareDescriptionLabel->setText(toQString(t.Get(kTextNewDescription)));
    m_productLabel->setText(toQString(t.Get(kTextNewPrompt)));
    m_okButton->setText(toQString(t.Get(kTextNewOk)));
    m_cancelButton->setText(toQString(t.Get(kTextNewCancel)));
    m_projectNameEdit->setToolTip(toQString(t.Get(kTextNewNameHint)));
    m_okButton->setToolTip(toQString(t.Get(kTextNewOkHint)));
    m_cancelButton->setToolTip(toQString(t.Get(kTextNewCancelHint)));
}

void NewProjectDialog::prepareShowing() {
    m_projectNameEdit->clear();
    m_projectNameEdit->setFocus();
}

void NewProjectDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        prepareShowing();
    }
}

void NewProjectDialog::onOkClicked() {
    runGuarded(this, [this] {
        if (const auto refused = createNewProject(m_state, toUtf8String(m_projectNameEdit->text()))) {
            messages().showError(this, toQString(m_state.texts.Get(*refused)));
            return;
        }
        accept();
    });
}

OpenProjectDialog::OpenProjectDialog(ProgramState& state, QWidget* parent) : QDialog(parent), m_state(state) {
    setObjectName(QStringLiteral("OpenProjectDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeTitlePanel(this, state.product, m_softwareCodeLabel, m_softwareDescriptionLabel));
    m_productLabel = new QLabel(this);
    m_productLabel->setObjectName(QStringLiteral("Label1"));
    m_projectList = new QListWidget(this);
    m_projectList->setObjectName(QStringLiteral("ListBox1"));
    m_projectList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_projectList->setSortingEnabled(false);
    m_okButton = new QPushButton(this);
    m_okButton->setObjectName(QStringLiteral("Btn_OK"));
    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("Btn_Cancel"));
    layout->addWidget(m_productLabel);
    layout->addWidget(m_projectList, 1);
    layout->addLayout(buttonRow(m_okButton, m_cancelButton));
    resize(377, 351);
    connect(m_projectList, &QListWidget::currentRowChanged, this, &OpenProjectDialog::ListBox1Click);
    connect(m_projectList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    applyTexts();
}

void OpenProjectDialog::applyTexts() {
    const auto& t = m_state.texts;
    setWindowTitle(toQString(t.Get(kTextOpenCaption)));
    m_softwareDescriptionLabel->setText(toQString(t.Get(kTextOpenDescription)));
    m_productLabel->setText(toQString(t.Get(kTextOpenListCaption)));
    m_okButton->setText(toQString(t.Get(kTextOpenOk)));
    m_cancelButton->setText(toQString(t.Get(kTextOpenCancel)));
    m_projectList->setToolTip(toQString(t.Get(kTextOpenListHint)));
    m_okButton->setToolTip(toQString(t.Get(kTextOpenOkHint)));
    m_cancelButton->setToolTip(toQString(t.Get(kTextOpenCancelHint)));
}

void OpenProjectDialog::prepareShowing() {
    const std::vector<std::string> names = projectNames(m_state.session.projectsFolder);
    const QSignalBlocker blocker(m_projectList);
    m_projectList->clear();
    for (const auto& name : names) {
        m_projectList->addItem(toQString(name));
    }
    int row = findProjectName(names, activeProjectFolderName(m_state));
    if (row < 0 && !names.empty()) {
        row = 0;
    }
    if (row >= 0) {
        m_projectList->setCurrentRow(row);
        chosenName = names[static_cast<std::size_t>(row)];
    }
}

void OpenProjectDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        prepareShowing();
    }
}

void OpenProjectDialog::ListBox1Click() {
    if (QListWidgetItem* item = m_projectList->currentItem()) {
        chosenName = toUtf8String(item->text());
    }
}

} // namespace sw::gui
