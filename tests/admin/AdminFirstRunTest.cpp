#include "tests/admin/AdminFixture.h"

#include "admin/frmSetup.h"
#include "gui/CatalogueWaitNote.h"
#include "settings/clsEnvironment.h"
#include "settings/clsIniFile.h"
#include "tests/support/SilentListener.h"
#include "views/ucProgramView.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <chrono>

namespace portico::admin::test {
namespace {

using portico::MessageAnswer;
using portico::MessageButtons;
using portico::MessageIcon;

// PorticoAdmin started on a program folder that holds nothing yet, or settings
// that name no catalogue or a file that is not one.
class AdminFirstRunTest : public ::testing::Test {
protected:
    AdminFirstRunTest() : programFolder_(folder.path()) { std::filesystem::create_directories(folder / "pictures"); }
    ~AdminFirstRunTest() override {
        program.reset();
        processDeletes();
    }

    bool start() {
        program = std::make_unique<modMain>(folder / "pictures");
        program->setModalRunner([](QDialog& window) { window.show(); });
        return program->start();
    }

    std::filesystem::path catalogue() const { return folder / "data" / "Portico.mdb"; }
    std::string settings() const { return (folder / "Portico.ini").string(); }

    std::string iniValue(const std::string& section, const std::string& key) {
        clsIniFile ini;
        ini.setFullPath(settings());
        ini.setSectionName(section);
        return ini.GetString(key, "<missing>");
    }

    ShownMessage missingOffer(const std::filesystem::path& file) const {
        return {"Invalid Path sent to property\n\nThere is no catalogue file at " + file.string() +
                    " (DatabasePath in " + settings() +
                    ").\n\nCreate a new, empty catalogue there? Choose No to pick another catalogue.",
                "Question", MessageIcon::Question, MessageButtons::YesNoCancel};
    }

    TempFolder folder;

private:
    portico::test::ScopedProgramFolder programFolder_;

protected:
    ScriptedDialogService dialogs;
    std::unique_ptr<modMain> program;
};

TEST_F(AdminFirstRunTest, AnEmptyProgramFolderGetsOnlyTheOfferToCreateACatalogue) {
    dialogs.answerMessage(MessageAnswer::Yes);

    ASSERT_TRUE(start());

    EXPECT_EQ(dialogs.messages(), std::vector<ShownMessage>{missingOffer(catalogue())});
    EXPECT_EQ(dialogs.calls.size(), 1u);
    ASSERT_TRUE(std::filesystem::is_regular_file(catalogue()));
    frmSetup* setup = program->loadedSetupWindow();
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->isVisible());
    EXPECT_EQ(setup->txtDatabaseLocation->text().toStdString(), catalogue().string());
    EXPECT_EQ(program->CurrentTheme(), "");
    EXPECT_EQ(program->environment().DefaultDialogDatabasePath(), (folder / "data").string());
    // The new catalogue is one the data layer works with.
    EXPECT_TRUE(program->database().AddFolder("Tools", folder.str()));
    EXPECT_EQ(dialogs.messages().size(), 1u);
}

TEST_F(AdminFirstRunTest, GarbageSettingsStartOnTheDefaultCatalogueWithTheDialogFoldersSetRight) {
    std::filesystem::create_directories(folder / "data");
    CatalogueFile::create(catalogue());
    folder.write("Portico.ini", std::string("\x7f" "ELF\x02\x01\x01\0garbage\n[[[=\n", 20));

    ASSERT_TRUE(start());

    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_TRUE(program->loadedSetupWindow()->isVisible());
    EXPECT_EQ(iniValue("General", "DefaultDialogIconPath"), folder.str() + "/");
    EXPECT_EQ(iniValue("General", "DefaultDialogDBPath"), (folder / "data").string());
    EXPECT_EQ(program->environment().DefaultDialogDatabasePath(), (folder / "data").string());
}

TEST_F(AdminFirstRunTest, ASiteFileNamingOnlyTheCatalogueStartsWithDialogFoldersThatExist) {
    std::filesystem::create_directories(folder / "data");
    CatalogueFile::create(catalogue());
    folder.write("Portico.ini", "[Database]\nDatabasePath=" + catalogue().string() + "\n");

    ASSERT_TRUE(start());

    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_TRUE(program->loadedSetupWindow()->isVisible());
    EXPECT_EQ(program->environment().DefaultDialogIconPath(), folder.str() + "/");
    EXPECT_EQ(program->environment().DefaultDialogDatabasePath(), (folder / "data").string());
}

TEST_F(AdminFirstRunTest, AServerThatNeverAnswersShowsTheWaitingNoteThenOneFailure) {
    using namespace std::chrono_literals;
    const portico::test::SilentListener silent;
    folder.write("Portico.ini", "[Database]\nDatabasePath=" + silent.connectionString() + "\n");
    CatalogueWaitNote note(100ms);
    // Timers run while the server keeps the program waiting: what they see is
    // what a user sees on the screen.
    bool noteShownDuringWait = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (note.note() && note.note()->isVisible() && note.note()->text() == QString::fromUtf8("Waiting for the catalogue\u2026"))
            noteShownDuringWait = true;
    });
    look.start(200);

    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(start());
    const auto waited = std::chrono::steady_clock::now() - began;

    EXPECT_TRUE(noteShownDuringWait);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text,
              "8001, Cannot connect to the catalogue server: connection to server at \"127.0.0.1\", port " +
                  std::to_string(silent.port()) + " failed: timeout expired");
    // The connect timeout ends the wait, not a command's.
    EXPECT_GE(waited, 9s);
    EXPECT_LT(waited, 30s);
    QTRY_VERIFY(!note.note()->isVisible());
}

TEST_F(AdminFirstRunTest, CancelEndsTheProgramAndMakesNothing) {
    dialogs.answerMessage(MessageAnswer::Cancel);
    EXPECT_FALSE(start());
    EXPECT_EQ(dialogs.messages(), std::vector<ShownMessage>{missingOffer(catalogue())});
    EXPECT_FALSE(std::filesystem::exists(catalogue()));
    EXPECT_EQ(program->loadedSetupWindow(), nullptr);
}

TEST_F(AdminFirstRunTest, NoPicksAnotherCatalogueWhichTheSettingsThenName) {
    const auto other = folder / "shared" / "Site.mdb";
    std::filesystem::create_directories(other.parent_path());
    CatalogueFile::create(other);
    dialogs.answerMessage(MessageAnswer::No);
    dialogs.answerFile(std::nullopt);  // cancelled: asked again
    dialogs.answerMessage(MessageAnswer::No);
    dialogs.answerFile(other.string());

    ASSERT_TRUE(start());

    EXPECT_EQ(dialogs.messages(), (std::vector<ShownMessage>{missingOffer(catalogue()), missingOffer(catalogue())}));
    EXPECT_EQ(dialogs.calls[1].title, "Select Database...");
    EXPECT_EQ(dialogs.calls[1].startPath, catalogue().string());
    EXPECT_FALSE(std::filesystem::exists(catalogue()));
    EXPECT_EQ(iniValue("Database", "DatabasePath"), other.string());
    // The database dialog's folder, which did not exist, is now the chosen catalogue's.
    EXPECT_EQ(iniValue("General", "DefaultDialogDBPath"), other.parent_path().string());
    EXPECT_EQ(program->loadedSetupWindow()->txtDatabaseLocation->text().toStdString(), other.string());
}

TEST_F(AdminFirstRunTest, AServerStringWithAPasswordIsNeitherShownNorOfferedForCreation) {
    std::filesystem::create_directories(folder / "data");
    folder.write("Portico.ini", "[Database]\nDatabasePath=postgresql://admin:s3cret@db.example/portico\n");
    dialogs.answerMessage(MessageAnswer::Cancel);

    EXPECT_FALSE(start());

    const ShownMessage refused{"Invalid Path sent to property\n\nThe connection string carries a password, which the "
                               "settings file must not hold (keep it in ~/.pgpass or a pg_service.conf entry) "
                               "(DatabasePath in " + settings() + ").\n\nChoose a catalogue file?",
                               "Question", MessageIcon::Question, MessageButtons::OKCancel};
    EXPECT_EQ(dialogs.messages(), std::vector<ShownMessage>{refused});
    EXPECT_EQ(dialogs.messages().front().text.find("s3cret"), std::string::npos);
}

TEST_F(AdminFirstRunTest, AFileThatIsNotACatalogueIsNamedAndAnotherMayBeChosen) {
    folder.write("data/Portico.mdb", "Not a database at all, just some text that someone saved here.");
    const auto other = folder / "data" / "Other.mdb";
    CatalogueFile::create(other);
    const ShownMessage notACatalogue{catalogue().string() +
                                         " is not a Portico catalogue: it is not an SQLite database (file is not a "
                                         "database).\n\nChoose another catalogue?",
                                     "Question", MessageIcon::Question, MessageButtons::YesNo};
    dialogs.answerMessage(MessageAnswer::Yes);
    dialogs.answerFile(other.string());

    ASSERT_TRUE(start());

    EXPECT_EQ(dialogs.messages(), std::vector<ShownMessage>{notACatalogue});
    EXPECT_EQ(program->loadedSetupWindow()->txtDatabaseLocation->text().toStdString(), other.string());

    program.reset();
    processDeletes();
    clsIniFile().IniWrite("Database", "DatabasePath", catalogue().string(), settings());
    dialogs.clear();
    dialogs.answerMessage(MessageAnswer::No);
    EXPECT_FALSE(start());
    EXPECT_EQ(dialogs.messages(), std::vector<ShownMessage>{notACatalogue});
    EXPECT_EQ(program->loadedSetupWindow(), nullptr);
}

}  // namespace
}  // namespace portico::admin::test
