#include "gui/options/options_dialog.h"

#include "core/common/path_text.h"
#include "core/language/language_file.h"
#include "core/options/language_list.h"
#include "core/options/version_check.h"
#include "gui/common/dialog_layout.h"
#include "gui/common/link_opener.h"
#include "gui/common/message_service.h"
#include "gui/common/shown_text.h"
#include "gui/common/text_conversion.h"
#include "gui/common/title_panel.h"
#include "gui/options/version_checker.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace sw::gui {

namespace {

constexpr int kTextCaption = 300;
constexpr int kTextDescription = 301;
constexpr int kTextLanguageTab = 302;
constexpr int kTextConnectionTab = 303;
constexpr int kTextSelectedLanguage = 304;
constexpr int kTextPage = 305;
constexpr int kTextPageOf = 306;
constexpr int kTextPrevious = 307;
constexpr int kTextNext = 308;
constexpr int kTextEnableInternet = 309;
constexpr int kTextCheckAtStart = 310;
constexpr int kTextCheckNow = 311;
constexpr int kTextOk = 312;
constexpr int kTextCancel = 313;
constexpr int kTextNewVersion = 314;
constexpr int kTextNoUpdate = 315;
constexpr int kTextChangeLanguageFrom = 316;
constexpr int kTextChangeLanguageTo = 317;
constexpr int kTextChangeLanguageEnd = 318;
constexpr int kTextSettingsTab = 319;
constexpr int kTextJumpField = 320;
constexpr int kTextAutoSize = 321;

constexpr int kClientWidth = 509;
constexpr int kClientHeight = 373;
constexpr int kFlagSize = 48;

template <class Widget> Widget* make(QWidget* parent, const char* name) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

OptionsDialog::OptionsDialog(ProgramState& state, QWidget* parent)
    : QDialog(parent), m_state(state), m_checker(new VersionChecker(this)) {
    setObjectName(QStringLiteral("OptionsDialog"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QWidget* title = makeTitlePanel(this, state.product, m_softwareCodeLabel, m_softwareDescriptionLabel);

    m_pages = make<QTabWidget>(this, "PC_Options");
    m_pages->addTab(buildLanguageTab(), QString());
    m_pages->addTab(buildConnectionTab(), QString());
    m_pages->addTab(buildSettingsTab(), QString());

    auto* buttonPanel = make<QWidget>(this, "P_Button");
    m_okButton = make<QPushButton>(buttonPanel, "Btn_OK");
    m_cancelButton = make<QPushButton>(buttonPanel, "Btn_Cancel");
    alignButtonsRight(buttonPanel, {m_okButton, m_cancelButton});
    stackDialogPanels(this, title, m_pages, buttonPanel);
    fixSizeGrowingToFit(this, QSize(kClientWidth, kClientHeight));

    connect(m_nextButton, &QPushButton::clicked, this, &OptionsDialog::onNextClicked);
    connect(m_prevButton, &QPushButton::clicked, this, &OptionsDialog::onPrevClicked);
    for (QCheckBox* box : {m_enableConnectionBox, m_updateBox, m_jumpTableBox, m_doubleClickAutoSizeBox}) {
        connect(box, &QCheckBox::toggled, this, &OptionsDialog::updateCheckBox);
    }
    connect(m_checkUpdateButton, &QPushButton::clicked, this, &OptionsDialog::onCheckForUpdateClicked);
    connect(m_checkUpdateLink, &QLabel::linkActivated, this, &OptionsDialog::onCheckUpdateLinkClicked);
    connect(m_checker, &VersionChecker::checked, this, &OptionsDialog::showCheckResult);
    connect(m_okButton, &QPushButton::clicked, this, &OptionsDialog::onOkClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &OptionsDialog::onCancelClicked);
    applyTexts();
}

QWidget* OptionsDialog::buildLanguageTab() {
    m_languageTab = make<QWidget>(nullptr, "TS_Language");
    m_selectedLanguageLabel = make<QLabel>(m_languageTab, "L_Sel_Lang");
    auto* slotGrid = new QGridLayout;
    slotGrid->setHorizontalSpacing(24);
    for (int k = 0; k < kLanguagesPerPage; ++k) {
        const auto at = static_cast<std::size_t>(k);
        // Each slot keeps its place when its picture or name is hidden, so the page never jumps.
        auto* slot = new QWidget(m_languageTab);
        slot->setFixedHeight(kFlagSize + 4);
        const QByteArray number = QByteArray::number(k + 1);
        m_flagLabels[at] = make<QLabel>(slot, ("I_L" + number).constData());
        m_flagLabels[at]->setFixedSize(kFlagSize, kFlagSize);
        m_flagLabels[at]->setScaledContents(true);
        m_languageLabels[at] = make<QLabel>(slot, ("L_L" + number).constData());
        for (QLabel* clickable : {m_flagLabels[at], m_languageLabels[at]}) {
            clickable->setCursor(Qt::PointingHandCursor);
            clickable->installEventFilter(this);
        }
        auto* row = new QHBoxLayout(slot);
        row->setContentsMargins(0, 2, 0, 2);
        row->addWidget(m_flagLabels[at]);
        row->addWidget(m_languageLabels[at], 1);
        // Slots 1 to 3 fill the left column from the top, 4 to 6 the right one.
        slotGrid->addWidget(slot, k % 3, k / 3);
    }
    m_languagePageLabel = make<QLabel>(m_languageTab, "L_Page_Lang");
    m_prevButton = make<QPushButton>(m_languageTab, "Btn_Prev");
    m_nextButton = make<QPushButton>(m_languageTab, "Btn_Next");
    auto* paging = new QHBoxLayout;
    paging->addWidget(m_languagePageLabel, 1);
    paging->addWidget(m_prevButton);
    paging->addWidget(m_nextButton);
    auto* layout = new QVBoxLayout(m_languageTab);
    layout->addWidget(m_selectedLanguageLabel);
    layout->addLayout(slotGrid);
    layout->addStretch(1);
    layout->addLayout(paging);
    return m_languageTab;
}

QWidget* OptionsDialog::buildConnectionTab() {
    m_connectionTab = make<QWidget>(nullptr, "TS_Con_Options");
    m_enableConnectionBox = make<QCheckBox>(m_connectionTab, "CB_En_Con");
    m_updateBox = make<QCheckBox>(m_connectionTab, "CB_Update");
    m_checkUpdateButton = make<QPushButton>(m_connectionTab, "Btn_Check_Update");
    m_checkUpdateLink = make<QLabel>(m_connectionTab, "LL_Check_Update");
    m_checkUpdateLink->setTextFormat(Qt::RichText);
    m_checkUpdateLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_checkUpdateLink->setWordWrap(true);
    auto* layout = new QVBoxLayout(m_connectionTab);
    layout->addWidget(m_enableConnectionBox);
    auto* indented = new QHBoxLayout;
    indented->addSpacing(20);
    indented->addWidget(m_updateBox, 1);
    layout->addLayout(indented);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(m_checkUpdateButton);
    checkRow->addStretch(1);
    layout->addLayout(checkRow);
    layout->addWidget(m_checkUpdateLink);
    layout->addStretch(1);
    return m_connectionTab;
}

QWidget* OptionsDialog::buildSettingsTab() {
    m_settingsTab = make<QWidget>(nullptr, "TS_Soft_Settings");
    m_jumpTableBox = make<QCheckBox>(m_settingsTab, "CB_Soft_Set_Jump_Table");
    m_doubleClickAutoSizeBox = make<QCheckBox>(m_settingsTab, "CB_DoubleClick_Auto_Size");
    auto* layout = new QVBoxLayout(m_settingsTab);
    layout->addWidget(m_jumpTableBox);
    layout->addWidget(m_doubleClickAutoSizeBox);
    layout->addStretch(1);
    return m_settingsTab;
}

void OptionsDialog::applyTexts() {
    const auto text = [this](int index) { return toQString(m_state.texts.Get(index)); };
    setWindowTitle(text(kTextCaption));
    m_softwareDescriptionLabel->setText(text(kTextDescription));
    m_pages->setTabText(m_pages->indexOf(m_languageTab), text(kTextLanguageTab));
    m_pages->setTabText(m_pages->indexOf(m_connectionTab), text(kTextConnectionTab));
    m_pages->setTabText(m_pages->indexOf(m_settingsTab), text(kTextSettingsTab));
    m_selectedLanguageLabel->setText(text(kTextSelectedLanguage));
    m_languagePageLabel->setText(text(kTextPage) + QStringLiteral("1") + text(kTextPageOf) +
                                 QStringLiteral("1"));
    m_prevButton->setText(text(kTextPrevious));
    m_nextButton->setText(text(kTextNext));
    m_enableConnectionBox->setText(text(kTextEnableInternet));
    m_updateBox->setText(text(kTextCheckAtStart));
    m_checkUpdateButton->setText(text(kTextCheckNow));
    m_jumpTableBox->setText(text(kTextJumpField));
    m_doubleClickAutoSizeBox->setText(text(kTextAutoSize));
    m_okButton->setText(text(kTextOk));
    m_cancelButton->setText(text(kTextCancel));
}

void OptionsDialog::prepareShowing() {
    chosenLanguage = m_state.settings.languageName;
    languageNames();
    updateCheckBox();
    m_checkUpdateLink->hide();
    m_pages->setCurrentWidget(m_languageTab);
    m_enableConnectionBox->setChecked(m_state.settings.enableInternet);
    m_updateBox->setChecked(m_state.settings.enableUpdateCheck);
    m_jumpTableBox->setChecked(m_state.settings.enableJumpFieldTables);
    m_doubleClickAutoSizeBox->setChecked(m_state.settings.doubleClickAutoSize);
    // A box whose state did not change sends no signal.
    updateCheckBox();
}

void OptionsDialog::languageNames() {
    shownLanguageFiles = languageFiles(m_state.session.languageFolder);
    shownPage = 1;
    updateLanguagePage(shownPage);
}

void OptionsDialog::updateLanguagePage(int pageNumber) {
    const auto& t = m_state.texts;
    const LanguagePage page = languagePage(shownLanguageFiles, pageNumber);
    m_selectedLanguageLabel->setText(toQString(t.Get(kTextSelectedLanguage) + chosenLanguage));
    m_languagePageLabel->setText(toQString(t.Get(kTextPage) + std::to_string(pageNumber) +
                                           t.Get(kTextPageOf) + std::to_string(page.pageCount)));
    m_prevButton->setVisible(page.previousVisible);
    m_nextButton->setVisible(page.nextVisible);
    for (std::size_t k = 0; k < page.slotFiles.size(); ++k) {
        const std::string& file = page.slotFiles[k];
        m_languageLabels[k]->setVisible(!file.empty());
        m_flagLabels[k]->setVisible(!file.empty());
        if (file.empty()) {
            continue;
        }
        const std::string name = languageNameOf(file);
        m_languageLabels[k]->setText(toQString(name));
        const auto flag = flagPicture(m_state.session.languageFolder, name);
        const QPixmap picture = flag ? QPixmap(toQString(utf8Of(*flag))) : QPixmap();
        // A picture that cannot be read counts as a missing one; the name can still be clicked.
        m_flagLabels[k]->setPixmap(picture);
        m_flagLabels[k]->setVisible(!picture.isNull());
    }
}

void OptionsDialog::onNextClicked() {
    if (languagePageCount(shownLanguageFiles.size()) >= shownPage + 1) {
        ++shownPage;
    }
    updateLanguagePage(shownPage);
}

void OptionsDialog::onPrevClicked() {
    if (shownPage - 1 > 0) {
        --shownPage;
    }
    updateLanguagePage(shownPage);
}

void OptionsDialog::onLanguageClicked(int slot) {
    const auto index = languageIndexOfSlot(shownLanguageFiles, shownPage, slot);
    if (!index) {
        return;
    }
    const std::string name = languageNameOf(shownLanguageFiles[*index]);
    const auto& t = m_state.texts;
    const std::string question = t.Get(kTextChangeLanguageFrom) + chosenLanguage +
                                 t.Get(kTextChangeLanguageTo) + name + t.Get(kTextChangeLanguageEnd);
    if (!messages().askYesNo(this, toQString(question))) {
        return;
    }
    // The table takes the new language now; the stored setting changes only with OK. A file that went
    // away since the list was made falls back to English, and the dialog then says so.
    std::string loaded = name;
    LoadLanguage(m_state.texts, m_state.session.languageFolder, loaded);
    chosenLanguage = loaded;
    if (m_changeLanguage) {
        m_changeLanguage();
    } else {
        applyTexts();
    }
    updateLanguagePage(shownPage);
}

void OptionsDialog::updateCheckBox() {
    m_updateBox->setEnabled(m_enableConnectionBox->isChecked());
    m_checkUpdateButton->setEnabled(m_updateBox->isEnabled() && m_updateBox->isChecked());
}

void OptionsDialog::onCheckForUpdateClicked() {
    m_checker->start();
}

void OptionsDialog::showCheckResult(const VersionCheckResult& result) {
    const auto& t = m_state.texts;
    switch (result.outcome) {
    case VersionCheckResult::Outcome::Newer:
        m_checkUpdateLink->setText(
            QStringLiteral("<a href=\"%1\">%2</a>")
                .arg(toQString(downloadPageAddress()), toQString(t.Get(kTextNewVersion))));
        break;
    case VersionCheckResult::Outcome::NotNewer:
        m_checkUpdateLink->setText(toQString(t.Get(kTextNoUpdate)).toHtmlEscaped());
        break;
    case VersionCheckResult::Outcome::Failed:
        // Asked for by hand, a failure is said as one: never as "no update".
        m_checkUpdateLink->setText(shownText(t, WindowText::VersionCheckFailed)
                                       .arg(toQString(t.Get(versionFailureText(result.failure)))
                                                .replace(QStringLiteral("%1"), toQString(result.detail)))
                                       .toHtmlEscaped());
        break;
    }
    m_checkUpdateLink->show();
}

void OptionsDialog::onCheckUpdateLinkClicked(const QString& address) {
    openLink(address);
}

void OptionsDialog::onOkClicked() {
    m_state.settings.languageName = chosenLanguage;
    m_state.settings.enableInternet = m_enableConnectionBox->isChecked();
    m_state.settings.enableUpdateCheck = m_updateBox->isChecked();
    m_state.settings.enableJumpFieldTables = m_jumpTableBox->isChecked();
    m_state.settings.doubleClickAutoSize = m_doubleClickAutoSizeBox->isChecked();
    accept();
}

void OptionsDialog::onCancelClicked() {
    reject();
}

void OptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        prepareShowing();
        centerOnScreen(this);
    }
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (std::size_t k = 0; k < m_flagLabels.size(); ++k) {
            if (watched == m_flagLabels[k] || watched == m_languageLabels[k]) {
                onLanguageClicked(static_cast<int>(k) + 1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace sw::gui
