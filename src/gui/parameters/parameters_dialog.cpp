#include "gui/parameters/parameters_dialog.h"

#include "core/parameters/parameter_check.h"
#include "core/parameters/parameter_file.h"
#include "core/parameters/parameter_input.h"
#include "gui/common/dialog_layout.h"
#include "gui/common/message_service.h"
#include "gui/common/shown_text.h"
#include "gui/common/text_conversion.h"
#include "gui/common/title_panel.h"
#include "gui/common/wheel_scrolling.h"
#include "gui/parameters/collapsible_group.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace sw::gui {

namespace {

constexpr int kTextCaption = 400;
constexpr int kTextDescription = 401;
constexpr int kTextOk = 402;
constexpr int kTextCancel = 403;
constexpr int kTextOkHint = 404;
constexpr int kTextCancelHint = 405;
constexpr int kTextClientGroup = 406;
constexpr int kTextIpAddress = 407;
constexpr int kTextFirstIpByteHint = 408;
constexpr int kTextSubnetMask = 412;
constexpr int kTextFirstMaskByteHint = 413;
constexpr int kTextGateway = 417;
constexpr int kTextGatewayHint = 418;
constexpr int kTextFirstGatewayByteHint = 419;
constexpr int kTextVlan = 423;
constexpr int kTextVlanHint = 424;
constexpr int kTextApplicationId = 425;
constexpr int kTextApplicationIdHint = 426;
constexpr int kTextSerialGroup = 754;
constexpr int kTextSerial = 755;
constexpr int kTextSerialHint = 756;
constexpr int kTextBaudrate = 757;
constexpr int kTextBaudrateHint = 758;
constexpr int kTextParity = 759;
constexpr int kTextParityHint = 760;
constexpr int kTextStopBits = 761;
constexpr int kTextStopBitsHint = 762;

constexpr int kClientWidth = 460;
constexpr int kClientHeight = 700;
constexpr int kTitleHeight = 69;
constexpr int kButtonStripHeight = 40;
constexpr int kLabelColumnWidth = 110;
constexpr int kByteWidth = 40;
constexpr int kDotWidth = 6;
constexpr int kSpacing = 4;
// VLAN, application identifier and the lists span the four byte boxes with their dots.
constexpr int kFieldSpanWidth = 4 * kByteWidth + 3 * kDotWidth + 6 * kSpacing;

QLineEdit* makeEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QLabel* makeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

template <std::size_t N>
QComboBox* makeList(QWidget* parent, const char* name, const std::array<std::string_view, N>& entries) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    for (std::string_view entry : entries) {
        list->addItem(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())));
    }
    list->setFixedWidth(kFieldSpanWidth);
    return list;
}

QGridLayout* makeGroupGrid(QWidget* body) {
    auto* grid = new QGridLayout(body);
    // The 12 pixels under the last field keep it clear of the next group's header.
    grid->setContentsMargins(8, 8, 8, 12);
    grid->setHorizontalSpacing(kSpacing);
    grid->setColumnMinimumWidth(0, kLabelColumnWidth);
    return grid;
}

// Four byte boxes side by side with a "." between neighbours, from column 1 of `row`.
void addByteRow(QGridLayout* grid, int row, const std::array<QLineEdit*, 4>& edits) {
    for (int i = 0; i < 4; ++i) {
        edits[static_cast<std::size_t>(i)]->setFixedWidth(kByteWidth);
        grid->addWidget(edits[static_cast<std::size_t>(i)], row, 1 + 2 * i);
        if (i < 3) {
            auto* dot = new QLabel(QStringLiteral("."), grid->parentWidget());
            dot->setFixedWidth(kDotWidth);
            dot->setAlignment(Qt::AlignCenter);
            grid->addWidget(dot, row, 2 + 2 * i);
        }
    }
}

QString text(const ProgramState& state, int index) {
    return toQString(state.texts.Get(index));
}

template <class... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

ParametersDialog::ParametersDialog(const ProgramState& state, QWidget* parent)
    : QDialog(parent), m_state(state) {
    setObjectName(QStringLiteral("ParametersDialog"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont dialogFont(QStringLiteral("Verdana"));
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(248, 247, 237));
    setPalette(background);
    setAutoFillBackground(true);

    QWidget* title = makeTitlePanel(this, state.product, m_softwareCodeLabel, m_softwareDescriptionLabel);
    title->setFixedHeight(kTitleHeight);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("CPG"));
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    auto* stack = new QWidget(m_scrollArea);
    stack->setObjectName(QStringLiteral("CPG_Stack"));
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(2, 2, 2, 2);
    stackLayout->setSpacing(2);
    stackLayout->addWidget(buildClientGroup());
    stackLayout->addWidget(buildSerialGroup());
    stackLayout->addStretch(1);
    m_scrollArea->setWidget(stack);

    auto* buttonStrip = new QWidget(this);
    buttonStrip->setFixedHeight(kButtonStripHeight);
    m_okButton = new QPushButton(buttonStrip);
    m_okButton->setObjectName(QStringLiteral("Btn_OK"));
    m_cancelButton = new QPushButton(buttonStrip);
    m_cancelButton->setObjectName(QStringLiteral("Btn_Cancel"));
    alignButtonsRight(buttonStrip, {m_okButton, m_cancelButton});
    stackDialogPanels(this, title, m_scrollArea, buttonStrip);

    // The group titles are composed once: a later language switch leaves them as they are.
    m_clientGroup->setTitle(QStringLiteral("1. ") + text(m_state, kTextClientGroup));
    m_serialGroup->setTitle(QStringLiteral("2. ") + text(m_state, kTextSerialGroup));
    setTabOrderOfFields();

    scrollAreaUnderWheel(m_scrollArea);

    m_fields = {
        TextControl{m_clientIp1Edit, &ParameterSet::IEC61850_Client_IP1},
        TextControl{m_clientIp2Edit, &ParameterSet::IEC61850_Client_IP2},
        TextControl{m_clientIp3Edit, &ParameterSet::IEC61850_Client_IP3},
        TextControl{m_clientIp4Edit, &ParameterSet::IEC61850_Client_IP4},
        TextControl{m_clientMask1Edit, &ParameterSet::IEC61850_Client_SM1},
        TextControl{m_clientMask2Edit, &ParameterSet::IEC61850_Client_SM2},
        TextControl{m_clientMask3Edit, &ParameterSet::IEC61850_Client_SM3},
        TextControl{m_clientMask4Edit, &ParameterSet::IEC61850_Client_SM4},
        TextControl{m_clientGateway1Edit, &ParameterSet::IEC61850_Client_GAT1},
        TextControl{m_clientGateway2Edit, &ParameterSet::IEC61850_Client_GAT2},
        TextControl{m_clientGateway3Edit, &ParameterSet::IEC61850_Client_GAT3},
        TextControl{m_clientGateway4Edit, &ParameterSet::IEC61850_Client_GAT4},
        FlagControl{m_gatewayEnabledBox, &ParameterSet::IEC61850_Client_En_GAT},
        TextControl{m_vlanEdit, &ParameterSet::IEC61850_Client_VLAN},
        TextControl{m_appIdEdit, &ParameterSet::IEC61850_Client_Application_ID},
        ListControl{m_serialInterfaceList, &ParameterSet::SERIAL_SERIAL},
        ListControl{m_serialBaudrateList, &ParameterSet::SERIAL_BAUDRATE},
        ListControl{m_serialParityList, &ParameterSet::SERIAL_PARITY},
        ListControl{m_serialStopBitsList, &ParameterSet::SERIAL_STOPBITS},
    };

    connect(m_okButton, &QPushButton::clicked, this, &ParametersDialog::onOkClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &ParametersDialog::onCancelClicked);
    connect(m_vlanEdit, &QLineEdit::textEdited, this, [this](const QString& edited) {
        if (acceptsVlanEdit(toUtf8String(m_acceptedVlan), toUtf8String(edited))) {
            m_acceptedVlan = edited;
            return;
        }
        const int cursor =
            m_vlanEdit->cursorPosition() - static_cast<int>(edited.size() - m_acceptedVlan.size());
        m_vlanEdit->setText(m_acceptedVlan);
        m_vlanEdit->setCursorPosition(std::max(0, cursor));
    });

    // Only the height may change.
    setFixedWidth(kClientWidth);
    resize(kClientWidth, kClientHeight);
    setValues(ParameterSet{});
    applyTexts();
}

QWidget* ParametersDialog::buildClientGroup() {
    m_clientGroup = new CollapsibleGroup;
    m_clientGroup->setObjectName(QStringLiteral("CP_IEC61850_Client"));
    QWidget* body = m_clientGroup->body();
    QGridLayout* grid = makeGroupGrid(body);

    m_clientIpLabel = makeLabel(body, "L_IEC61850_Client_IP");
    m_clientIp1Edit = makeEdit(body, "E_IEC61850_Client_IP1");
    m_clientIp2Edit = makeEdit(body, "E_IEC61850_Client_IP2");
    m_clientIp3Edit = makeEdit(body, "E_IEC61850_Client_IP3");
    m_clientIp4Edit = makeEdit(body, "E_IEC61850_Client_IP4");
    m_clientMaskLabel = makeLabel(body, "L_IEC61850_Client_SM");
    m_clientMask1Edit = makeEdit(body, "E_IEC61850_Client_SM1");
    m_clientMask2Edit = makeEdit(body, "E_IEC61850_Client_SM2");
    m_clientMask3Edit = makeEdit(body, "E_IEC61850_Client_SM3");
    m_clientMask4Edit = makeEdit(body, "E_IEC61850_Client_SM4");
    m_gatewayEnabledBox = new QCheckBox(body);
    m_gatewayEnabledBox->setObjectName(QStringLiteral("CB_IEC61850_Client_En_GAT"));
    m_clientGateway1Edit = makeEdit(body, "E_IEC61850_Client_GAT1");
    m_clientGateway2Edit = makeEdit(body, "E_IEC61850_Client_GAT2");
    m_clientGateway3Edit = makeEdit(body, "E_IEC61850_Client_GAT3");
    m_clientGateway4Edit = makeEdit(body, "E_IEC61850_Client_GAT4");
    m_vlanLabel = makeLabel(body, "L_IEC61850_Client_VLAN");
    m_vlanEdit = makeEdit(body, "E_IEC61850_Client_VLAN");
    m_appIdLabel = makeLabel(body, "L_IEC61850_Client_AppID");
    m_appIdEdit = makeEdit(body, "E_IEC61850_Client_AppID");

    m_byteEdits = {m_clientIp1Edit,      m_clientIp2Edit,      m_clientIp3Edit,      m_clientIp4Edit,
                   m_clientMask1Edit,    m_clientMask2Edit,    m_clientMask3Edit,    m_clientMask4Edit,
                   m_clientGateway1Edit, m_clientGateway2Edit, m_clientGateway3Edit, m_clientGateway4Edit};
    static_assert(std::tuple_size_v<decltype(m_byteEdits)> == kByteFieldCount);

    grid->addWidget(m_clientIpLabel, 0, 0);
    addByteRow(grid, 0, {m_clientIp1Edit, m_clientIp2Edit, m_clientIp3Edit, m_clientIp4Edit});
    grid->addWidget(m_clientMaskLabel, 1, 0);
    addByteRow(grid, 1, {m_clientMask1Edit, m_clientMask2Edit, m_clientMask3Edit, m_clientMask4Edit});
    grid->addWidget(m_gatewayEnabledBox, 2, 0);
    addByteRow(grid, 2,
               {m_clientGateway1Edit, m_clientGateway2Edit, m_clientGateway3Edit, m_clientGateway4Edit});
    grid->addWidget(m_vlanLabel, 3, 0);
    grid->addWidget(m_vlanEdit, 3, 1, 1, 7);
    grid->addWidget(m_appIdLabel, 4, 0);
    grid->addWidget(m_appIdEdit, 4, 1, 1, 7);
    grid->setColumnStretch(8, 1);

    for (QLineEdit* edit : m_byteEdits) {
        edit->installEventFilter(this);
    }
    return m_clientGroup;
}

QWidget* ParametersDialog::buildSerialGroup() {
    m_serialGroup = new CollapsibleGroup;
    m_serialGroup->setObjectName(QStringLiteral("CP_Serial"));
    QWidget* body = m_serialGroup->body();
    QGridLayout* grid = makeGroupGrid(body);

    m_serialInterfaceLabel = makeLabel(body, "L_Serial_Serial");
    m_serialInterfaceList = makeList(body, "CB_Serial_Serial", kSerialInterfaceNames);
    m_serialBaudrateLabel = makeLabel(body, "L_Serial_Baudrate");
    m_serialBaudrateList = makeList(body, "CB_Serial_Baudrate", kSerialBaudrateNames);
    m_serialParityLabel = makeLabel(body, "L_Serial_Parity");
    m_serialParityList = makeList(body, "Cb_Serial_Parity", kSerialParityNames);
    m_serialStopBitsLabel = makeLabel(body, "L_Serial_StopBits");
    m_serialStopBitsList = makeList(body, "CB_Serial_StopBits", kSerialStopBitsNames);

    int row = 0;
    for (auto [label, list] : {std::pair{m_serialInterfaceLabel, m_serialInterfaceList},
                               std::pair{m_serialBaudrateLabel, m_serialBaudrateList},
                               std::pair{m_serialParityLabel, m_serialParityList},
                               std::pair{m_serialStopBitsLabel, m_serialStopBitsList}}) {
        grid->addWidget(label, row, 0);
        grid->addWidget(list, row, 1);
        ++row;
    }
    grid->setColumnStretch(2, 1);
    return m_serialGroup;
}

void ParametersDialog::setTabOrderOfFields() {
    const QWidget* order[] = {
        m_okButton,           m_cancelButton,        m_clientIp1Edit,      m_clientIp2Edit,
        m_clientIp3Edit,      m_clientIp4Edit,       m_clientMask1Edit,    m_clientMask2Edit,
        m_clientMask3Edit,    m_clientMask4Edit,     m_gatewayEnabledBox,  m_clientGateway1Edit,
        m_clientGateway2Edit, m_clientGateway3Edit,  m_clientGateway4Edit, m_vlanEdit,
        m_appIdEdit,          m_serialInterfaceList, m_serialBaudrateList, m_serialParityList,
        m_serialStopBitsList,
    };
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
    }
}

void ParametersDialog::applyTexts() {
    setWindowTitle(text(m_state, kTextCaption));
    m_softwareDescriptionLabel->setText(text(m_state, kTextDescription));
    m_okButton->setText(text(m_state, kTextOk));
    m_cancelButton->setText(text(m_state, kTextCancel));
    m_okButton->setToolTip(text(m_state, kTextOkHint));
    m_cancelButton->setToolTip(text(m_state, kTextCancelHint));
    m_clientIpLabel->setText(text(m_state, kTextIpAddress));
    m_clientMaskLabel->setText(text(m_state, kTextSubnetMask));
    m_gatewayEnabledBox->setText(text(m_state, kTextGateway));
    m_gatewayEnabledBox->setToolTip(text(m_state, kTextGatewayHint));
    for (int i = 0; i < 4; ++i) {
        const auto at = static_cast<std::size_t>(i);
        m_byteEdits[at]->setToolTip(text(m_state, kTextFirstIpByteHint + i));
        m_byteEdits[4 + at]->setToolTip(text(m_state, kTextFirstMaskByteHint + i));
        m_byteEdits[8 + at]->setToolTip(text(m_state, kTextFirstGatewayByteHint + i));
    }
    m_vlanLabel->setText(text(m_state, kTextVlan));
    m_vlanEdit->setToolTip(text(m_state, kTextVlanHint));
    m_appIdLabel->setText(text(m_state, kTextApplicationId));
    m_appIdEdit->setToolTip(text(m_state, kTextApplicationIdHint));
    m_serialInterfaceLabel->setText(text(m_state, kTextSerial));
    m_serialInterfaceList->setToolTip(text(m_state, kTextSerialHint));
    m_serialBaudrateLabel->setText(text(m_state, kTextBaudrate));
    m_serialBaudrateList->setToolTip(text(m_state, kTextBaudrateHint));
    m_serialParityLabel->setText(text(m_state, kTextParity));
    m_serialParityList->setToolTip(text(m_state, kTextParityHint));
    m_serialStopBitsLabel->setText(text(m_state, kTextStopBits));
    m_serialStopBitsList->setToolTip(text(m_state, kTextStopBitsHint));
}

ParameterSet ParametersDialog::values() const {
    ParameterSet set;
    for (const FieldControl& field : m_fields) {
        std::visit(Overloaded{
                       [&set](const TextControl& c) { set.*c.member = toUtf8String(c.edit->text()); },
                       [&set](const FlagControl& c) { set.*c.member = c.box->isChecked(); },
                       [&set](const ListControl& c) { set.*c.member = c.list->currentIndex(); },
                   },
                   field);
    }
    return set;
}

void ParametersDialog::setValues(const ParameterSet& set) {
    const ParameterSet shown = asShownInDialog(set);
    for (const FieldControl& field : m_fields) {
        std::visit(Overloaded{
                       [&shown](const TextControl& c) { c.edit->setText(toQString(shown.*c.member)); },
                       [&shown](const FlagControl& c) { c.box->setChecked(shown.*c.member); },
                       [&shown](const ListControl& c) { c.list->setCurrentIndex(shown.*c.member); },
                   },
                   field);
    }
    m_acceptedVlan = m_vlanEdit->text();
}

void ParametersDialog::prepareShowing() {
    runGuarded(this, [this] { setValues(readParameterFile(m_state.session.project().parGenFile())); });
}

void ParametersDialog::onOkClicked() {
    const ParameterSet set = values();
    if (const std::optional<int> failed = checkParameters(set)) {
        // The message names the field; the field itself is shown with what was typed, ready to retype.
        constexpr int kFirstByteError = 649; // address, mask, then gateway bytes, in field order
        constexpr int kTwoStopBitsError = 763;
        QWidget* field = nullptr;
        QString message = text(m_state, *failed);
        if (*failed >= kFirstByteError && *failed < kFirstByteError + static_cast<int>(m_byteEdits.size())) {
            QLineEdit* edit = m_byteEdits[static_cast<std::size_t>(*failed - kFirstByteError)];
            message += QLatin1Char('\n') + shownText(m_state.texts, WindowText::TypedValue).arg(edit->text());
            field = edit;
        } else if (*failed == kTwoStopBitsError) {
            field = m_serialStopBitsList;
        }
        messages().showError(this, message);
        if (field != nullptr) {
            field->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(field)) {
                edit->selectAll();
            }
        }
        return;
    }
    bool saved = false;
    runGuarded(this, [&] {
        writeParameterFile(m_state.session.project().parGenFile(), set);
        saved = true;
    });
    if (saved) {
        accept();
    }
}

void ParametersDialog::onCancelClicked() {
    reject();
}

void ParametersDialog::showEvent(QShowEvent* event) {
    prepareShowing();
    centerOnScreen(this);
    QDialog::showEvent(event);
}

bool ParametersDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* edit = std::find(m_byteEdits.begin(), m_byteEdits.end(), watched);
        if (edit != m_byteEdits.end() && static_cast<QKeyEvent*>(event)->text() == QStringLiteral(".")) {
            const auto position = static_cast<std::size_t>(edit - m_byteEdits.begin());
            if (const std::optional<std::size_t> next = nextByteField(position)) {
                QLineEdit* target = m_byteEdits[*next];
                if (target->isEnabled() && target->isVisible()) {
                    target->setFocus(Qt::TabFocusReason);
                }
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace sw::gui
