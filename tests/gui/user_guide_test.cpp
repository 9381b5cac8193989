// The user guide from the windows: F1 and "Βοήθεια" in the lesson book and in both helpers hand the
// guide's first page to the desktop, and a guide that is missing or that nothing opens is said.
// The desktop's opener is observed, never run: the lesson book's through Qt's handler for file
// URLs, the helper's through its own opener.

#include "helper_window_fixture.h"
#include "main_window_fixture.h"
#include "ui/user_guide.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QUrl>

#include <vector>

namespace korvel::testing {
namespace {

// A guide installed where the programs look first (KORVEL_DATA_DIR): its first page's path.
class InstalledGuide {
public:
    // Keeps the old value before replacing it, then writes a small page and points the variable at
    // the temporary folder. The page is closed when the constructor ends, so its text is on disk
    // before a test asks for it.
    InstalledGuide() {
        saved_ = qgetenv("KORVEL_DATA_DIR");
        // qgetenv gives an empty array for an unset variable and for an empty one, so the flag is
        // what tells the destructor which of the two to bring back.
        was_set_ = qEnvironmentVariableIsSet("KORVEL_DATA_DIR");
        QDir(folder_.path()).mkpath(QStringLiteral("guide"));
        index_ = QDir(folder_.path()).filePath(QStringLiteral("guide/index.html"));
        QFile page(index_);
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<!DOCTYPE html><title>Οδηγός χρήσης</title>");
        qputenv("KORVEL_DATA_DIR", folder_.path().toUtf8());
    }
    // Runs on a failed ASSERT as well, since that is a plain return from the test, so later tests
    // in the process find the environment as it was.
    ~InstalledGuide() {
        if (was_set_) {
            qputenv("KORVEL_DATA_DIR", saved_);
        } else {
            qunsetenv("KORVEL_DATA_DIR");
        }
    }
    const QString& index() const { return index_; }
    // The guide folder itself, not the temporary root: the directory part of index_.
    QString folder() const { return QFileInfo(index_).absolutePath(); }

private:
    // Removed with its contents after the destructor's body has run, so the variable has stopped
    // pointing here by the time the folder goes.
    QTemporaryDir folder_;
    QString index_;
    QByteArray saved_;
    bool was_set_ = false;
};

// Takes the file URLs that QDesktopServices::openUrl would hand to the desktop.
class FileUrlRecorder : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by the slot's name, so the string must match the slot below, and the
    // class needs Q_OBJECT and the moc include at the end. The registration holds for the whole
    // process.
    FileUrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Without this Qt would keep a handler on an object that no longer exists.
    ~FileUrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // In the order of the calls; the tests read it by index.
    std::vector<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.push_back(url); }
};

// Adds nothing to its base; it gives these tests a suite name of their own.
class LessonBookGuideTest : public MainWindowTest {};

TEST_F(LessonBookGuideTest, F1AndTheHelpButtonOpenTheGuidesFirstPage) {
    // Declared before the recorder, so on leaving the test the URL handler is taken away first and
    // the environment is restored after it.
    const InstalledGuide guide;
    FileUrlRecorder desktop;
    window_->activateWindow();
    // Qt fires a window's shortcuts only while that window is active, so the test stops here
    // instead of blaming the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));

    QTest::keyClick(window_.get(), Qt::Key_F1);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(guide.index()));
    EXPECT_EQ(window_->status_text(), QStringLiteral("Ο οδηγός χρήσης άνοιξε στο πρόγραμμα περιήγησης."));

    // From a field of the window too, where the keys usually go.
    field("last_name")->setFocus();
    QTest::keyClick(field("last_name"), Qt::Key_F1);
    EXPECT_EQ(desktop.opened.size(), 2u);

    QPushButton* help = find<QPushButton>(QStringLiteral("user_guide"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), QStringLiteral("Βοήθεια"));
    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_EQ(desktop.opened.size(), 3u);
    EXPECT_EQ(desktop.opened[2], QUrl::fromLocalFile(guide.index()));
    // Three successful openings must leave no message behind.
    EXPECT_TRUE(dialogs_->shown.empty());
}

// The parameter picks the edition: true is PRO_EDITION, false is BASIC_EDITION.
class HelperGuideTest : public HelperWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HelperGuideTest, F1AndTheHelpButtonOpenTheGuidesFirstPage) {
    const InstalledGuide guide;
    // The guide is already in place at this point, so the window finds it whether it looks at
    // start or at the key press.
    open_window(GetParam() ? helper::PRO_EDITION : helper::BASIC_EDITION);
    app->root()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->root()));

    QTest::keyClick(app->root(), Qt::Key_F1);
    ASSERT_EQ(opened_urls.size(), 1u);
    EXPECT_EQ(opened_urls[0], QUrl::fromLocalFile(guide.index()));

    // A second press from inside an entry, where the entry gets the key first; the count going
    // from 1 to 2 shows that it did not swallow it.
    entry("pdf_entry")->setFocus();
    QTest::keyClick(entry("pdf_entry"), Qt::Key_F1);
    EXPECT_EQ(opened_urls.size(), 2u);

    QPushButton* help = button("user_guide");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), QStringLiteral("Βοήθεια"));
    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_EQ(opened_urls.size(), 3u);
    EXPECT_EQ(opened_urls[2], QUrl::fromLocalFile(guide.index()));
    EXPECT_TRUE(dialogs->shown.empty());
}

// Bool() gives false and then true, and the lambda turns them into Basic and Pro in the test
// names, which is what a test filter has to match.
INSTANTIATE_TEST_SUITE_P(BothEditions, HelperGuideTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Pro" : "Basic"; });

// The folders are searched in order; a folder without index.html is passed over.
TEST(UserGuide, FirstPageIsTakenFromTheFirstFolderThatHoldsOne) {
    QTemporaryDir root;
    const QDir dir(root.path());
    // missing/guide is left out on purpose: the search must pass over a folder that does not exist
    // as well as one without a page.
    for (const char* name : {"empty/guide", "first/guide", "second/guide"}) {
        dir.mkpath(QString::fromLatin1(name));
    }
    for (const char* page : {"first/guide/index.html", "second/guide/index.html"}) {
        QFile file(dir.filePath(QString::fromLatin1(page)));
        // Opening for writing is enough to create the file. The pages stay empty, so the search
        // goes by the file being there and not by what it holds.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(ui::user_guide_index(
                  {dir.filePath(QStringLiteral("missing/guide")), dir.filePath(QStringLiteral("empty/guide")),
                   dir.filePath(QStringLiteral("first/guide")), dir.filePath(QStringLiteral("second/guide"))}),
              dir.filePath(QStringLiteral("first/guide/index.html")));
    // With no page in the folders given, the answer compares equal to an empty string.
    EXPECT_EQ(ui::user_guide_index({dir.filePath(QStringLiteral("empty/guide"))}), QString());
}

// Where the programs look: the catalogue's folders, with the guide's folder in each.
TEST(UserGuide, FoldersAreTheCataloguesFoldersGuideFolder) {
    // Fixes the variable to a known folder, so the first entry of the list can be foretold on
    // whatever machine the test runs.
    const InstalledGuide guide;
    const QStringList folders = ui::user_guide_folders();
    ASSERT_FALSE(folders.isEmpty());
    // Both sides are cleaned, so a doubled slash or a dot in one of them is no difference.
    EXPECT_EQ(QDir::cleanPath(folders.first()), QDir::cleanPath(guide.folder()));
    const QString program = QCoreApplication::applicationDirPath();
    // A program in /opt/k/bin gives /opt/k/share/korvel/guide. contains compares whole strings, so
    // the list must hold the cleaned form, without the two dots.
    EXPECT_TRUE(folders.contains(QDir::cleanPath(program + QStringLiteral("/../share/korvel/guide"))));
    EXPECT_TRUE(folders.contains(QDir::cleanPath(program + QStringLiteral("/data/guide"))));
    // This test program lives in the build tree, whose guide the build writes.
    EXPECT_TRUE(folders.contains(QDir::cleanPath(QStringLiteral(KORVEL_DATA_DIR "/guide"))));
}

// Three calls on one folder: no page, a page whose opener refuses, a page that opens. The counter
// and the dialogs carry over between them, so opened goes 0, 1, 2 and the dialogs 1, 2, 2.
TEST(UserGuide, MissingGuideOrNoBrowserIsSaidAndNothingElseHappens) {
    QTemporaryDir root;
    const QString empty = QDir(root.path()).filePath(QStringLiteral("guide"));
    QDir(root.path()).mkpath(QStringLiteral("guide"));
    ScriptedDialogs dialogs;
    int opened = 0;
    const ui::GuideOpener count = [&opened](const QUrl&) {
        ++opened;
        return true;
    };
    // With no page to hand over the opener must not be called at all, hence the count of 0 below.
    EXPECT_FALSE(ui::open_user_guide(nullptr, dialogs, count, {empty}));
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Οδηγός χρήσης"));
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("Ο οδηγός χρήσης δεν βρέθηκε")))
        << dialogs.shown[0].text.toStdString();
    // The message shows the path as the platform writes it, with backslashes on Windows, so the
    // expected text is converted too.
    EXPECT_TRUE(dialogs.shown[0].text.contains(QDir::toNativeSeparators(empty))) << dialogs.shown[0].text.toStdString();

    // An empty page is enough to turn the same folder from a missing guide into one that is found.
    QFile page(QDir(empty).filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    // Shares the counter with the opener above, so a call to either one shows.
    const ui::GuideOpener refuses = [&opened](const QUrl&) {
        ++opened;
        return false;
    };
    EXPECT_FALSE(ui::open_user_guide(nullptr, dialogs, refuses, {empty}));
    // One attempt, with no second try after the refusal. This message names the page's file, where
    // the earlier one named the folder.
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs.shown[1].text,
              QStringLiteral("Δεν ήταν δυνατό να ανοίξει ο οδηγός χρήσης: δεν βρέθηκε πρόγραμμα περιήγησης.\n\n") +
                  QDir::toNativeSeparators(page.fileName()));

    EXPECT_TRUE(ui::open_user_guide(nullptr, dialogs, count, {empty}));
    EXPECT_EQ(opened, 2);
    // Still the two earlier errors: success is silent.
    EXPECT_EQ(dialogs.shown.size(), 2u);
}

} // namespace
} // namespace korvel::testing

#include "user_guide_test.moc"
