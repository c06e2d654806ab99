#include "gui/access/ied_picker_dialog.h"

#include "core/language/lang_table.h"
#include "gui/access/access_texts.h"
#include "gui/common/shown_text.h"
#include "gui/common/text_conversion.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace sw::gui {

IedPickerDialog::IedPickerDialog(const std::vector<SclIedSummary>& ieds, const QString& fileName,
                                 const LangTable& texts, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("IedPickerDialog"));
    setWindowTitle(shownText(texts, WindowText::IedPickerTitle).arg(fileName));
    auto* hint = new QLabel(
        shownText(texts, WindowText::IedPickerHint).arg(static_cast<qsizetype>(ieds.size())), this);
    m_iedTable = new QTableWidget(static_cast<int>(ieds.size()), 5, this);
    m_iedTable->setObjectName(QStringLiteral("TW_IEDs"));
    m_iedTable->setHorizontalHeaderLabels(
        {shownText(texts, WindowText::IedName), shownText(texts, WindowText::IedDescription),
         shownText(texts, WindowText::IedManufacturer), shownText(texts, WindowText::IedType),
         shownText(texts, WindowText::IedAddress)});
    m_iedTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_iedTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_iedTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_iedTable->verticalHeader()->hide();
    m_iedTable->horizontalHeader()->setStretchLastSection(true);
    bool sharedNames = false;
    for (std::size_t r = 0; r < ieds.size(); ++r) {
        const SclIedSummary& ied = ieds[r];
        m_names.push_back(ied.name);
        int column = 0;
        for (const std::string* text : {&ied.name, &ied.desc, &ied.manufacturer, &ied.type, &ied.ipAddress}) {
            m_iedTable->setItem(static_cast<int>(r), column++, new QTableWidgetItem(toQString(*text)));
        }
        // IEDs of one name would look alike: each shows its place among them.
        if (ied.sameNameCount > 1) {
            sharedNames = true;
            m_iedTable->item(static_cast<int>(r), 0)
                ->setText(shownText(texts, WindowText::IedNameShared)
                              .arg(toQString(ied.name), QString::number(ied.sameNamePosition),
                                   QString::number(ied.sameNameCount)));
        }
    }
    m_iedTable->resizeColumnsToContents();
    if (!ieds.empty()) {
        m_iedTable->selectRow(0);
    }

    m_okButton = new QPushButton(toQString(texts.Get(kTextAccessOk)), this);
    m_okButton->setObjectName(QStringLiteral("Btn_OK"));
    m_cancelButton = new QPushButton(toQString(texts.Get(kTextAccessCancel)), this);
    m_cancelButton->setObjectName(QStringLiteral("Btn_Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    if (sharedNames) {
        auto* sharedHint = new QLabel(shownText(texts, WindowText::IedNamesSharedHint), this);
        sharedHint->setObjectName(QStringLiteral("L_SharedNames"));
        sharedHint->setWordWrap(true);
        layout->addWidget(sharedHint);
    }
    layout->addWidget(m_iedTable, 1);
    layout->addLayout(buttons);
    // Large enough to show every column and a dozen IEDs without scrolling, as far as the screen allows.
    const int tableWidth = m_iedTable->horizontalHeader()->length() + 2 * m_iedTable->frameWidth() + 24;
    const int tableHeight =
        m_iedTable->horizontalHeader()->height() + 2 * m_iedTable->frameWidth() +
        std::min(m_iedTable->rowCount(), 12) * m_iedTable->verticalHeader()->defaultSectionSize();
    // Around the table: the hint above it, the buttons below and the margins, as the layout wants them.
    const QSize around = sizeHint() - m_iedTable->sizeHint();
    QSize wanted(std::max(tableWidth + around.width(), 420), tableHeight + around.height() + 4);
    if (const QScreen* shownOn = screen()) {
        const QSize room = shownOn->availableGeometry().size() * 9 / 10;
        wanted = wanted.boundedTo(room);
    }
    resize(wanted);

    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_iedTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_okButton->setEnabled(m_iedTable->selectionModel()->hasSelection()); });
    connect(m_iedTable, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
}

std::vector<std::string> IedPickerDialog::pickedNames() const {
    std::set<int> rows;
    for (const QModelIndex& index : m_iedTable->selectionModel()->selectedRows()) {
        rows.insert(index.row());
    }
    std::vector<std::string> picked;
    for (const int row : rows) {
        picked.push_back(m_names[static_cast<std::size_t>(row)]);
    }
    return picked;
}

} // namespace sw::gui
