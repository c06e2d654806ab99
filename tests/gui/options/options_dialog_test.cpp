#include "core/language/builtin_texts.h"
#include "core/options/version_check.h"
#include "gui/options/options_dialog.h"
#include "gui/options/version_checker.h"
#include "gui/parameters/parameters_dialog.h"
#include "gui/shell/main_window.h"
#include "gui/shell/project_dialogs.h"
#include "support/gui/fake_message_service.h"
#include "support/gui/layout_checks.h"
#include "support/gui/named_child.h"
#include "support/gui/recording_link_opener.h"
#include "support/gui/scripted_dialogs.h"
#include "test_project.h"
#include "test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>

using namespace std::chrono_literals;
using sw::gui::MainWindow;
using sw::gui::MessageService;
using sw::gui::OptionsDialog;
using sw::test::FakeMessageService;
using sw::test::namedChild;
using sw::test::ScriptedDialogs;
using sw::test::TempDir;

namespace {

// What a version check gives back, without asking any service.
sw::VersionCheckResult answer(bool newer) {
    sw::VersionCheckResult result;
    result.outcome =
        newer ? sw::VersionCheckResult::Outcome::Newer : sw::VersionCheckResult::Outcome::NotNewer;
    return result;
}

sw::VersionCheckResult failure(sw::VersionCheckFailure why, std::string detail = {}) {
    sw::VersionCheckResult result;
    result.failure = why;
    result.detail = std::move(detail);
    return result;
}

// The program state of a program folder whose LANGUAGE folder holds the named language files.
struct OptionsFixture {
    explicit OptionsFixture(std::initializer_list<std::string> languages) {
        state.session.languageFolder = dir.path();
        sw::fillBuiltinTexts(state.texts);
        for (const std::string& name : languages) {
            sw::test::writeFile(dir / (name + ".lng"), "STR0000 = " + name + "\n");
        }
    }
    TempDir dir;
    sw::ProgramState state;
};

void writePicture(const std::filesystem::path& file, Qt::GlobalColor colour) {
    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(colour);
    QVERIFY(picture.save(QString::fromStdString(file.string()), "BMP"));
}

// The picture and the name of a language slot, counted from 0 as the page shows them.
QLabel* flagLabel(const OptionsDialog* dialog, int slot) {
    return namedChild<QLabel>(dialog, QByteArray("I_L" + QByteArray::number(slot + 1)).constData());
}
QLabel* languageLabel(const OptionsDialog* dialog, int slot) {
    return namedChild<QLabel>(dialog, QByteArray("L_L" + QByteArray::number(slot + 1)).constData());
}
constexpr int kLanguageSlots = 6;

// The names in the six slots, "" for a hidden one, joined by commas.
QString shownNames(const OptionsDialog& dialog) {
    QStringList names;
    for (int slot = 0; slot < kLanguageSlots; ++slot) {
        const QLabel* label = languageLabel(&dialog, slot);
        names << (label->isVisible() ? label->text() : QString());
    }
    return names.join(QLatin1Char(','));
}

QString pictureColour(const QLabel* image) {
    return image->pixmap().toImage().pixelColor(10, 10).name();
}

// A program folder with the language files the program ships.
void copyShippedLanguages(const TempDir& dir) {
    const auto shipped = std::filesystem::path(SW_GUI_PATH).parent_path() / "LANGUAGE";
    std::filesystem::create_directory(dir / "LANGUAGE");
    for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
        std::filesystem::copy_file(entry.path(), dir / "LANGUAGE" / entry.path().filename());
    }
}

} // namespace

class OptionsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void sevenLanguagesMakeTwoPages() {
        OptionsFixture fixture({"G", "b", "A", "C", "d", "E", "F"});
        OptionsDialog dialog(fixture.state);
        dialog.show();
        QCOMPARE(shownNames(dialog), QStringLiteral("A,b,C,d,E,F"));
        QCOMPARE(namedChild<QLabel>(&dialog, "L_Page_Lang")->text(), QStringLiteral("Page 1 / 2"));
        QCOMPARE(namedChild<QLabel>(&dialog, "L_Sel_Lang")->text(),
                 QStringLiteral("Selected Language : English"));
        QVERIFY(!namedChild<QPushButton>(&dialog, "Btn_Prev")->isVisible());
        QVERIFY(namedChild<QPushButton>(&dialog, "Btn_Next")->isVisible());
        QCOMPARE(namedChild<QTabWidget>(&dialog, "PC_Options")->currentWidget(),
                 namedChild<QWidget>(&dialog, "TS_Language"));

        namedChild<QPushButton>(&dialog, "Btn_Next")->click();
        QCOMPARE(shownNames(dialog), QStringLiteral("G,,,,,"));
        for (int k = 1; k < kLanguageSlots; ++k) {
            QVERIFY(!flagLabel(&dialog, k)->isVisible());
        }
        QCOMPARE(namedChild<QLabel>(&dialog, "L_Page_Lang")->text(), QStringLiteral("Page 2 / 2"));
        QVERIFY(namedChild<QPushButton>(&dialog, "Btn_Prev")->isVisible());
        QVERIFY(!namedChild<QPushButton>(&dialog, "Btn_Next")->isVisible());
        namedChild<QPushButton>(&dialog, "Btn_Prev")->click();
        QCOMPARE(dialog.shownPage, 1);
        QCOMPARE(languageLabel(&dialog, 0)->text(), QStringLiteral("A"));
    }

    void sixLanguagesMakeOnePageWithoutPaging() {
        OptionsFixture fixture({"A", "B", "C", "D", "E", "F"});
        OptionsDialog dialog(fixture.state);
        dialog.show();
        QCOMPARE(shownNames(dialog), QStringLiteral("A,B,C,D,E,F"));
        QCOMPARE(namedChild<QLabel>(&dialog, "L_Page_Lang")->text(), QStringLiteral("Page 1 / 1"));
        QVERIFY(!namedChild<QPushButton>(&dialog, "Btn_Prev")->isVisible());
        QVERIFY(!namedChild<QPushButton>(&dialog, "Btn_Next")->isVisible());
    }

    void noLanguageFileShowsNoSlotAndPageOneOfNone() {
        OptionsFixture fixture({});
        OptionsDialog dialog(fixture.state);
        dialog.show();
        QCOMPARE(shownNames(dialog), QStringLiteral(",,,,,"));
        QCOMPARE(namedChild<QLabel>(&dialog, "L_Page_Lang")->text(), QStringLiteral("Page 1 / 0"));
        QVERIFY(!namedChild<QPushButton>(&dialog, "Btn_Prev")->isVisible());
        QVERIFY(namedChild<QPushButton>(&dialog, "Btn_Next")->isVisible());
        namedChild<QPushButton>(&dialog, "Btn_Next")->click();
        QCOMPARE(namedChild<QLabel>(&dialog, "L_Page_Lang")->text(), QStringLiteral("Page 1 / 0"));
    }

    void flagsFallBackToTheDefaultFlagThenToNoPicture() {
        OptionsFixture fixture({"Alpha", "Beta"});
        {
            OptionsDialog dialog(fixture.state);
            dialog.show();
            QVERIFY(!flagLabel(&dialog, 0)->isVisible());
            QVERIFY(languageLabel(&dialog, 0)->isVisible());
        }
        writePicture(fixture.dir / "Alpha.bmp", Qt::red);
        writePicture(fixture.dir / "DefaultFlag.bmp", Qt::blue);
        OptionsDialog dialog(fixture.state);
        dialog.show();
        QCOMPARE(pictureColour(flagLabel(&dialog, 0)), QStringLiteral("#ff0000"));
        QCOMPARE(pictureColour(flagLabel(&dialog, 1)), QStringLiteral("#0000ff"));
        QVERIFY(flagLabel(&dialog, 1)->isVisible());
    }

    void layoutShowsAFullPageWithoutOverlapInAFixedSize() {
        OptionsFixture fixture({"A", "B", "C", "D", "E", "F", "G"});
        writePicture(fixture.dir / "DefaultFlag.bmp", Qt::blue);
        OptionsDialog dialog(fixture.state);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        std::vector<QWidget*> controls = {
            namedChild<QLabel>(&dialog, "L_Sel_Lang"), namedChild<QLabel>(&dialog, "L_Page_Lang"),
            namedChild<QPushButton>(&dialog, "Btn_Next"), namedChild<QPushButton>(&dialog, "Btn_OK"),
            namedChild<QPushButton>(&dialog, "Btn_Cancel")};
        for (int slot = 0; slot < kLanguageSlots; ++slot) {
            controls.push_back(flagLabel(&dialog, slot));
        }
        for (int slot = 0; slot < kLanguageSlots; ++slot) {
            controls.push_back(languageLabel(&dialog, slot));
        }
        QCOMPARE(sw::test::layoutProblem(controls), QString());
        // Slots 1 to 3 run down the left column, 4 to 6 down the right one.
        QVERIFY(languageLabel(&dialog, 1)->mapTo(&dialog, QPoint()).y() >
                languageLabel(&dialog, 0)->mapTo(&dialog, QPoint()).y());
        QVERIFY(languageLabel(&dialog, 3)->mapTo(&dialog, QPoint()).x() >
                languageLabel(&dialog, 2)->mapTo(&dialog, QPoint()).x());
        QCOMPARE(dialog.size(), QSize(509, 373));
    }

    void answeringNoToTheLanguageQuestionChangesNothing() {
        OptionsFixture fixture({"English", "Other"});
        FakeMessageService messages;
        messages.answers = {MessageService::Answer::No};
        OptionsDialog dialog(fixture.state);
        dialog.show();
        QTest::mouseClick(languageLabel(&dialog, 1), Qt::LeftButton);
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Do you want to change the Language from English to Other?")});
        QVERIFY(messages.shown[0].buttons == MessageService::Buttons::YesNo);
        QCOMPARE(dialog.chosenLanguage, std::string("English"));
        QCOMPARE(fixture.state.texts.Get(0), std::string("Begin"));
    }

    void checkButtonShowsTheAnswerWithoutHoldingTheWindow() {
        OptionsFixture fixture({});
        sw::test::RecordingLinkOpener links;
        fixture.state.settings.enableInternet = true;
        fixture.state.settings.enableUpdateCheck = true;
        OptionsDialog dialog(fixture.state);
        std::atomic<bool> release{false};
        std::atomic<int> outcome{0}; // 0 newer, 1 not newer, 2 an HTTP 500, 3 no answer in time
        dialog.versionChecker()->setCheck([&](std::stop_token stop) {
            while (!release && !stop.stop_requested()) {
                std::this_thread::sleep_for(1ms);
            }
            switch (outcome.load()) {
            case 0:
                return answer(true);
            case 1:
                return answer(false);
            case 2:
                return failure(sw::VersionCheckFailure::HttpStatus, "500");
            default:
                return failure(sw::VersionCheckFailure::TimedOut, "Operation timed out after 400 ms");
            }
        });
        dialog.show();
        QVERIFY(namedChild<QLabel>(&dialog, "LL_Check_Update")->isHidden());
        QVERIFY(namedChild<QPushButton>(&dialog, "Btn_Check_Update")->isEnabled());
        namedChild<QPushButton>(&dialog, "Btn_Check_Update")->click();
        // The window goes on while the service is asked.
        QTest::qWait(50);
        QVERIFY(namedChild<QLabel>(&dialog, "LL_Check_Update")->isHidden());
        release = true;
        QTRY_VERIFY(!namedChild<QLabel>(&dialog, "LL_Check_Update")->isHidden());
        QCOMPARE(namedChild<QLabel>(&dialog, "LL_Check_Update")->text(),
                 QStringLiteral("<a href=\"%1\">New Version Available. Click Here for more Details</a>")
                     .arg(QString::fromStdString(sw::downloadPageAddress())));
        emit namedChild<QLabel>(&dialog, "LL_Check_Update")
            ->linkActivated(QString::fromStdString(sw::downloadPageAddress()));
        QCOMPARE(links.opened, QStringList{QString::fromStdString(sw::downloadPageAddress())});

        outcome = 1;
        namedChild<QPushButton>(&dialog, "Btn_Check_Update")->click();
        QTRY_COMPARE(namedChild<QLabel>(&dialog, "LL_Check_Update")->text(),
                     QStringLiteral("No Update Available"));
        // A check that could not tell says so, with its reason from the string table: never "no update".
        outcome = 2;
        namedChild<QPushButton>(&dialog, "Btn_Check_Update")->click();
        QTRY_COMPARE(namedChild<QLabel>(&dialog, "LL_Check_Update")->text(),
                     QStringLiteral("Could not check for a newer version (the service answered with HTTP "
                                    "status 500)."));
        outcome = 3;
        namedChild<QPushButton>(&dialog, "Btn_Check_Update")->click();
        QTRY_COMPARE(
            namedChild<QLabel>(&dialog, "LL_Check_Update")->text(),
            QStringLiteral("Could not check for a newer version (the service did not answer in time)."));
        sw::test::speakItalian(fixture.state.texts);
        outcome = 2;
        namedChild<QPushButton>(&dialog, "Btn_Check_Update")->click();
        QTRY_COMPARE(
            namedChild<QLabel>(&dialog, "LL_Check_Update")->text(),
            QStringLiteral("Impossibile verificare se esiste una versione più recente (il servizio ha "
                           "risposto con lo stato HTTP 500)."));
        // Each showing starts without an answer.
        dialog.hide();
        dialog.show();
        QVERIFY(namedChild<QLabel>(&dialog, "LL_Check_Update")->isHidden());
    }

    void uncheckingInternetDisablesUpdateKeepsItsMarkAndTheTimerStaysOff() {
        TempDir dir;
        sw::test::writeFile(dir / "Mendral.xml",
                            "<Conf_Settings><lastinternet><enable_internet>1</enable_internet>"
                            "<enable_update>1</enable_update></lastinternet></Conf_Settings>");
        ScriptedDialogs dialogs([](QDialog* dialog) {
            auto* options = qobject_cast<OptionsDialog*>(dialog);
            QVERIFY(namedChild<QCheckBox>(options, "CB_En_Con")->isChecked());
            QVERIFY(namedChild<QCheckBox>(options, "CB_Update")->isEnabled());
            QVERIFY(namedChild<QPushButton>(options, "Btn_Check_Update")->isEnabled());
            namedChild<QTabWidget>(options, "PC_Options")
                ->setCurrentWidget(namedChild<QWidget>(options, "TS_Con_Options"));
            namedChild<QCheckBox>(options, "CB_En_Con")->click();
            QVERIFY(!namedChild<QCheckBox>(options, "CB_Update")->isEnabled());
            QVERIFY(namedChild<QCheckBox>(options, "CB_Update")->isChecked());
            QVERIFY(!namedChild<QPushButton>(options, "Btn_Check_Update")->isEnabled());
            namedChild<QPushButton>(options, "Btn_OK")->click();
        });
        MainWindow window(dir.path());
        window.setVersionCheck([](std::stop_token) { return answer(true); });
        QVERIFY(namedChild<QTimer>(&window, "Timer_Update")->isActive());
        QCOMPARE(std::chrono::milliseconds(namedChild<QTimer>(&window, "Timer_Update")->interval()),
                 MainWindow::kFirstUpdateCheck);
        namedChild<QToolButton>(&window, "Btn_Opz")->click();
        QCOMPARE(dialogs.opened.size(), size_t(1));
        QVERIFY(!window.state().settings.enableInternet);
        QVERIFY(window.state().settings.enableUpdateCheck);
        QVERIFY(!namedChild<QTimer>(&window, "Timer_Update")->isActive());
        const std::string saved = sw::test::readFile(dir / "Mendral.xml");
        QVERIFY(saved.find("<enable_internet>0</enable_internet><enable_update>1</enable_update>") !=
                std::string::npos);
    }

    void turningBothOptionsOnChecksFirstAfterItsIntervalThenShowsTheLink() {
        TempDir dir;
        sw::test::RecordingLinkOpener links;
        ScriptedDialogs dialogs([](QDialog* dialog) {
            auto* options = qobject_cast<OptionsDialog*>(dialog);
            namedChild<QCheckBox>(options, "CB_En_Con")->click();
            namedChild<QCheckBox>(options, "CB_Update")->click();
            namedChild<QPushButton>(options, "Btn_OK")->click();
        });
        MainWindow window(dir.path());
        std::atomic<int> checks{0};
        window.setVersionCheck([&checks](std::stop_token) {
            ++checks;
            return answer(true);
        });
        window.setUpdateIntervals(100ms, 1h);
        QVERIFY(!namedChild<QTimer>(&window, "Timer_Update")->isActive());
        namedChild<QToolButton>(&window, "Btn_Opz")->click();
        QVERIFY(namedChild<QTimer>(&window, "Timer_Update")->isActive());
        QVERIFY(!namedChild<QLabel>(&window, "LL_Update")->isVisible());
        window.show();
        QTRY_VERIFY(namedChild<QLabel>(&window, "LL_Update")->isVisible());
        QCOMPARE(checks.load(), 1);
        QVERIFY(namedChild<QLabel>(&window, "LL_Update")
                    ->text()
                    .contains(QStringLiteral(">New Version Available. Click Here for more Details<")));
        emit namedChild<QLabel>(&window, "LL_Update")
            ->linkActivated(QString::fromStdString(sw::downloadPageAddress()));
        QCOMPARE(links.opened, QStringList{QString::fromStdString(sw::downloadPageAddress())});
        // Then every later interval for as long as both options stay on.
        QVERIFY(namedChild<QTimer>(&window, "Timer_Update")->isActive());
        QCOMPARE(std::chrono::milliseconds(namedChild<QTimer>(&window, "Timer_Update")->interval()),
                 std::chrono::milliseconds(1h));
        QVERIFY(sw::test::readFile(dir / "Mendral.xml")
                    .find("<enable_internet>1</enable_internet><enable_update>1") != std::string::npos);

        // An answer that finds nothing newer takes the link away again.
        window.setVersionCheck([](std::stop_token) { return answer(false); });
        window.setUpdateIntervals(100ms, 50ms);
        QTRY_VERIFY(!namedChild<QLabel>(&window, "LL_Update")->isVisible());
        // A periodic check that fails says nothing at all, and the checks go on.
        FakeMessageService messages;
        window.setVersionCheck([&checks](std::stop_token) {
            ++checks;
            return failure(sw::VersionCheckFailure::Unreachable);
        });
        const int before = checks.load();
        QTRY_VERIFY(checks.load() >= before + 2);
        QVERIFY(!namedChild<QLabel>(&window, "LL_Update")->isVisible());
        QVERIFY(messages.shown.empty());
    }

    void pickingALanguageChangesEveryWindowAtOnceAndCancelKeepsTheStoredOne() {
        TempDir dir;
        copyShippedLanguages(dir);
        FakeMessageService messages;
        ScriptedDialogs dialogs([](QDialog* dialog) {
            auto* options = qobject_cast<OptionsDialog*>(dialog);
            QCOMPARE(languageLabel(options, 1)->text(), QStringLiteral("Italiano"));
            QVERIFY(flagLabel(options, 1)->isVisible());
            QTest::mouseClick(flagLabel(options, 1), Qt::LeftButton);
            QCOMPARE(namedChild<QLabel>(options, "L_Sel_Lang")->text(),
                     QStringLiteral("Lingua selezionata : Italiano"));
            QCOMPARE(namedChild<QLabel>(options, "L_Page_Lang")->text(), QStringLiteral("Pagina 1 / 1"));
            QCOMPARE(namedChild<QPushButton>(options, "Btn_Cancel")->text(), QStringLiteral("Annulla"));
            namedChild<QPushButton>(options, "Btn_Cancel")->click();
        });
        MainWindow window(dir.path());
        QCOMPARE(namedChild<QPushButton>(&window, "Btn_New")->text(), QStringLiteral("New Configuration"));
        namedChild<QToolButton>(&window, "Btn_Opz")->click();
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Do you want to change the Language from English to Italiano?")});
        QCOMPARE(namedChild<QPushButton>(&window, "Btn_New")->text(), QStringLiteral("Nuova configurazione"));
        QCOMPARE(namedChild<QToolButton>(&window, "Btn_Opz")->toolTip(), QStringLiteral("Opzioni"));
        QCOMPARE(namedChild<QLabel>(&window, "L_Name_Conf")->text(),
                 QStringLiteral("Nessuna configurazione aperta "));
        QCOMPARE(window.newProjectDialog()->windowTitle(), QStringLiteral("Crea nuova configurazione"));
        QCOMPARE(namedChild<QPushButton>(window.openDialog(), "Btn_Cancel")->text(),
                 QStringLiteral("Annulla"));
        QCOMPARE(window.parametersDialog()->windowTitle(), QStringLiteral("Imposta comunicazione"));
        QCOMPARE(window.optionsDialog()->windowTitle(), QStringLiteral("Opzioni del software"));
        // Cancel stored nothing: the next start is English again.
        QCOMPARE(window.state().settings.languageName, std::string("English"));
        QVERIFY(!std::filesystem::exists(dir / "Mendral.xml"));
        window.close();
        QVERIFY(sw::test::readFile(dir / "Mendral.xml").find("<language>English</language>") !=
                std::string::npos);
        QCOMPARE(namedChild<QPushButton>(&window, "Btn_New")->text(), QStringLiteral("Nuova configurazione"));
    }

    void okStoresThePickedLanguageAtOnce() {
        TempDir dir;
        copyShippedLanguages(dir);
        FakeMessageService messages;
        ScriptedDialogs dialogs([](QDialog* dialog) {
            auto* options = qobject_cast<OptionsDialog*>(dialog);
            options->onLanguageClicked(2);
            namedChild<QPushButton>(options, "Btn_OK")->click();
        });
        MainWindow window(dir.path());
        namedChild<QToolButton>(&window, "Btn_Opz")->click();
        QCOMPARE(window.state().settings.languageName, std::string("Italiano"));
        QVERIFY(sw::test::readFile(dir / "Mendral.xml").find("<language>Italiano</language>") !=
                std::string::npos);
        // The next start comes up in the stored language.
        MainWindow next(dir.path());
        QCOMPARE(namedChild<QPushButton>(&next, "Btn_New")->text(), QStringLiteral("Nuova configurazione"));
    }
};

QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"
