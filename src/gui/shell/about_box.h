#pragma once

#include "core/shell/program_state.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace sw::gui {

// The About box: product, version and document code; the logo and the web address open the home page.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const Product& product, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Product& m_product;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_productLabel = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLabel* m_softwareCodeCaption = nullptr;
    QLabel* m_softwareCodeLabel = nullptr;
    QLabel* m_versionCaption = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_documentCodeCaption = nullptr;
    QLabel* m_documentCodeLabel = nullptr;
    QLabel* m_makerLink = nullptr;
    QPushButton* m_okButton = nullptr;
};

} // namespace sw::gui
