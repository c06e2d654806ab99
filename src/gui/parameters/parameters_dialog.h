#pragma once

#include "core/parameters/parameter_set.h"
#include "core/shell/program_state.h"

#include <QDialog>

#include <array>
#include <string>
#include <variant>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace sw::gui {

class CollapsibleGroup;

// Step 2: the converter's network and serial settings. Each showing reloads them from the project's
// parameter file; OK checks and rewrites the file, Cancel and the close box write nothing.
class ParametersDialog : public QDialog {
    Q_OBJECT
public:
    explicit ParametersDialog(const ProgramState& state, QWidget* parent = nullptr);

    // Captions and hints from the language table; the two group titles keep the language of creation.
    void applyTexts();

    // The parameter set the fields hold now, and filling the fields from one.
    ParameterSet values() const;
    void setValues(const ParameterSet& set);

public slots:
    // Reloads the fields from the parameter file; an unreadable file is reported and the fields keep what
    // they held.
    void prepareShowing();
    void onOkClicked();
    void onCancelClicked();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Each value of the parameter set with the control that shows it; filling the controls and reading
    // them back both walk this one table.
    struct TextControl {
        QLineEdit* edit;
        std::string ParameterSet::*member;
    };
    struct FlagControl {
        QCheckBox* box;
        bool ParameterSet::*member;
    };
    struct ListControl {
        QComboBox* list;
        int ParameterSet::*member;
    };
    using FieldControl = std::variant<TextControl, FlagControl, ListControl>;

    QWidget* buildClientGroup();
    QWidget* buildSerialGroup();
    void setTabOrderOfFields();

    const ProgramState& m_state;
    std::array<FieldControl, 19> m_fields;
    // The twelve byte fields in the order "." moves through them.
    std::array<QLineEdit*, 12> m_byteEdits{};
    // The VLAN text as last accepted, so an edit that breaks the typing rule can be undone.
    QString m_acceptedVlan;
    QLabel* m_softwareCodeLabel = nullptr;
    QLabel* m_softwareDescriptionLabel = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    CollapsibleGroup* m_clientGroup = nullptr;
    QLabel* m_clientIpLabel = nullptr;
    QLineEdit* m_clientIp1Edit = nullptr;
    QLineEdit* m_clientIp2Edit = nullptr;
    QLineEdit* m_clientIp3Edit = nullptr;
    QLineEdit* m_clientIp4Edit = nullptr;
    QLabel* m_clientMaskLabel = nullptr;
    QLineEdit* m_clientMask1Edit = nullptr;
    QLineEdit* m_clientMask2Edit = nullptr;
    QLineEdit* m_clientMask3Edit = nullptr;
    QLineEdit* m_clientMask4Edit = nullptr;
    QCheckBox* m_gatewayEnabledBox = nullptr;
    QLineEdit* m_clientGateway1Edit = nullptr;
    QLineEdit* m_clientGateway2Edit = nullptr;
    QLineEdit* m_clientGateway3Edit = nullptr;
    QLineEdit* m_clientGateway4Edit = nullptr;
    QLabel* m_vlanLabel = nullptr;
    QLineEdit* m_vlanEdit = nullptr;
    QLabel* m_appIdLabel = nullptr;
    QLineEdit* m_appIdEdit = nullptr;
    CollapsibleGroup* m_serialGroup = nullptr;
    QLabel* m_serialInterfaceLabel = nullptr;
    QComboBox* m_serialInterfaceList = nullptr;
    QLabel* m_serialBaudrateLabel = nullptr;
    QComboBox* m_serialBaudrateList = nullptr;
    QLabel* m_serialParityLabel = nullptr;
    QComboBox* m_serialParityList = nullptr;
    QLabel* m_serialStopBitsLabel = nullptr;
    QComboBox* m_serialStopBitsList = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace sw::gui
