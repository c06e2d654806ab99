#include "gui/shell/about_box.h"

#include "gui/common/dialog_layout.h"
#include "gui/common/link_opener.h"
#include "gui/common/text_conversion.h"
#include "gui/shell/main_window.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace sw::gui {

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text = {}) {
    auto* created = new QLabel(text, parent);
    created->setObjectName(QLatin1String(name));
    return created;
}

} // namespace

AboutDialog::AboutDialog(const Product& product, QWidget* parent) : QDialog(parent), m_product(product) {
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("About"));
    m_iconLabel = label(this, "Image2");
    m_iconLabel->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64));
    m_iconLabel->setCursor(Qt::PointingHandCursor);
    m_productLabel = label(this, "Label1", QStringLiteral("Configurator"));
    QFont titleFont = m_productLabel->font();
    titleFont.setBold(true);
    m_productLabel->setFont(titleFont);
    m_descriptionLabel = label(this, "Label2");
    m_softwareCodeCaption = label(this, "Label6", QStringLiteral("Software Code : "));
    m_softwareCodeLabel = label(this, "Label9");
    m_versionCaption = label(this, "Label3", QStringLiteral("Version :"));
    m_versionLabel = label(this, "Label10");
    m_documentCodeCaption = label(this, "Label8", QStringLiteral("Document Code :"));
    m_documentCodeLabel = label(this, "Label12");
    m_makerLink = label(this, "Label4", QString::fromUtf8(sw::kMakerHost));
    m_makerLink->setCursor(Qt::PointingHandCursor);
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("LbButton1"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_iconLabel, 0, 0, 4, 1, Qt::AlignTop);
    grid->addWidget(m_productLabel, 0, 1, 1, 2);
    grid->addWidget(m_descriptionLabel, 1, 1, 1, 2);
    grid->addWidget(m_softwareCodeCaption, 2, 1);
    grid->addWidget(m_softwareCodeLabel, 2, 2);
    grid->addWidget(m_versionCaption, 3, 1);
    grid->addWidget(m_versionLabel, 3, 2);
    grid->addWidget(m_documentCodeCaption, 4, 1);
    grid->addWidget(m_documentCodeLabel, 4, 2);
    grid->addWidget(m_makerLink, 5, 0, 1, 2);
    grid->addWidget(m_okButton, 5, 2, Qt::AlignRight);

    m_iconLabel->installEventFilter(this);
    m_makerLink->installEventFilter(this);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    fixSizeGrowingToFit(this, QSize(425, 148));
}

void AboutDialog::showEvent(QShowEvent* event) {
    m_descriptionLabel->setText(toQString(m_product.softwareDescription));
    m_softwareCodeLabel->setText(toQString(m_product.softwareCode));
    m_versionLabel->setText(QString::fromUtf8(sw::kSoftwareVersion));
    m_documentCodeLabel->setText(QStringLiteral("MN40512"));
    QDialog::showEvent(event);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_iconLabel || watched == m_makerLink) && event->type() == QEvent::MouseButtonRelease) {
        openLink(makerHomePage());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace sw::gui
