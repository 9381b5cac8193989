// Handing a generated declaration to the certification helper: the next-step dialog, the guarded
// viewing of the PDF, the size limits of the two editions, the helper windows the main window
// opens, and the result of a completed run written back on the declaration's registry entry.
#include "core/project_file.h"
#include "helper/webdriver/session.h"
#include "main_window_fixture.h"
#include "storage/stored_files.h"
#include "ui/connected_handoff_dialog.h"
#include "ui/generated_documents.h"
#include "ui/kyvra_helper_app.h"
#include "ui/practice_lessons_window.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

using namespace korvel;
using korvel::testing::MainWindowTest;

namespace {

// The helpers build on one another: record_theory fills the window and calls record, which leaves
// the path of the stored copy in the shared member that offer and the tests then use, while entry
// reads back what the registry holds. A declaration therefore has to be recorded before it can be
// offered. Closed dialogs go away through deferred deletion, so a test settles the events before
// it looks at what is left.
class HandoffTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The helper windows read and write their own files (credentials, browser choice,
        // downloads): all of them inside this test's folder, never in the real home.
        ASSERT_TRUE(home_.isValid());
        // Kept so that TearDown can put it back: the environment belongs to the whole process and
        // would otherwise leak into the tests that follow.
        saved_home_ = qgetenv("HOME");
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + QStringLiteral("/config")).toUtf8());
        qunsetenv("APPDATA");
        // The base class sets up only now, so that whatever it creates already sees the redirected
        // folders. The viewer is replaced afterwards, because the window has to exist first.
        MainWindowTest::SetUp();
        // The system viewer is the one thing a test cannot look at: note what it was asked to open.
        window_->documents().open_with_default_app = [this](const QString& path, QString*) {
            // Noted in order, so a test can check both how often the viewer was asked and for
            // which file. Returning true reports a successful opening.
            opened.push_back(path);
            return true;
        };
    }

    void TearDown() override {
        // The base class goes first, while HOME still points into the test folder, so anything
        // written on the way out stays there too.
        MainWindowTest::TearDown();
        qputenv("HOME", saved_home_);
        qunsetenv("XDG_CONFIG_HOME");
    }

    QString path(const QString& name) const { return QDir(data_dir_.path()).filePath(name); }

    static void settle() {
        // Handling one event can post others, such as a layout after a show, so a few rounds are
        // made instead of one.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
        // Processing events outside a running loop does not carry out deferred deletions. They are
        // sent explicitly, for every object, or closed dialogs would still seem alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns nothing because the fatal assertions inside need a void function. A failure leaves
    // only this function; the calling test goes on.
    static void write_file(const QString& file_path, const QByteArray& bytes) {
        QFile file(file_path);
        // Truncating matters where a test rewrites the stored file: a shorter content must not
        // keep the tail of the longer one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A PDF-looking file of exactly `size` bytes.
    static QByteArray pdf_bytes(qint64 size, char fill = ' ') {
        QByteArray bytes("%PDF-1.4\n");
        // The header counts towards the size: it is 9 bytes, so a request for 3145728 adds 3145719
        // fill bytes. The size asked for must be at least 9.
        bytes.append(QByteArray(size - bytes.size(), fill));
        return bytes;
    }

    // The open project: one B program with one dated lesson, and its theory declaration recorded.
    DocumentDescriptor record_theory(const QByteArray& bytes = QByteArray("%PDF-1.4\n% theory\n")) {
        window_->set_theory_programs({TheoryProgram::make("111/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β")});
        field("last_name")->setText(QStringLiteral("ΝΙΚΟΛΑΟΥ"));
        // The blanks around the name are deliberate: the job built from this project is expected
        // to carry the name without them.
        field("first_name")->setText(QStringLiteral(" ΜΑΡΙΑ "));
        field("afm")->setText(QStringLiteral("123456789"));
        return record(THEORY_DOCUMENT, bytes);
    }

    DocumentDescriptor record(std::string_view type, const QByteArray& bytes) {
        // Takes the first 6 characters of the type, so theory gives written_theory.pdf and
        // practice gives written_practi.pdf. A type shorter than 6 characters would be read past
        // its end.
        const QString written = path(QStringLiteral("written_%1.pdf").arg(QString::fromUtf8(type.data(), 6)));
        write_file(written, bytes);
        ui::GeneratedDocuments& documents = window_->documents();
        // Needs at least one declaration in the open project, so the programs must be set before
        // this is called. The descriptor is copied, since the list it comes from is a temporary.
        const DocumentDescriptor d = documents.descriptors(type).front();
        // Project, key, protocol and category come from the one descriptor, so the entry can be
        // found again by the same key. The path returned is that of the stored copy, which the
        // tests then alter or remove in place of the file written above.
        stored = documents.record(written, type, d.project, d.key, d.protocol_number, d.category, window_.get());
        return d;
    }

    // With no parent given the dialog belongs to the main window. The pointer returned is plain,
    // and the dialog deletes itself when closed, so a test that looks at it after closing has to
    // hold it in a QPointer.
    ui::ConnectedHandoffDialog* offer(const DocumentDescriptor& d, std::string_view type = THEORY_DOCUMENT,
                                      bool created_now = true) {
        auto* dialog = window_->offer_connected_handoff(stored, type, d.project, nullptr, created_now, d.key);
        settle();
        return dialog;
    }

    // The reference points into the registry, so it is best read at once and not kept across a
    // later change.
    const GeneratedDocumentRecord& entry(const DocumentDescriptor& d, std::string_view type = THEORY_DOCUMENT) {
        const GeneratedDocumentRecord* found = window_->documents().registry().find(type, d.key);
        EXPECT_NE(found, nullptr);
        // A static empty record gives a valid reference when nothing is found: the expectation
        // above has already marked the failure, and the checks that follow compare against empty
        // fields instead of crashing.
        static const GeneratedDocumentRecord none;
        return found != nullptr ? *found : none;
    }

    // Paths passed to the replaced system viewer, in the order of the requests.
    std::vector<QString> opened;
    // Path of the copy kept by the latest call of record; a second recording replaces it.
    QString stored;
    QTemporaryDir home_;
    QByteArray saved_home_;
};

// Varies only the two values that the registry entry depends on. The session is null, as no
// browser takes part, and the message is fixed.
helper::AutomationResult result_of(bool uploaded, const std::string& verified) {
    return helper::AutomationResult{nullptr, verified, uploaded, "Ολοκληρώθηκε."};
}

} // namespace

TEST_F(HandoffTest, NextStepDialogShowsTheDeclarationOverTheMainWindow) {
    const DocumentDescriptor d = record_theory();
    // Moved away from the screen's corner, so that a dialog placed without regard to the main
    // window would be noticed.
    window_->move(40, 30);
    // The guarded pointer turns null when the dialog is deleted, which is how the test later sees
    // that closing really removed it.
    QPointer<ui::ConnectedHandoffDialog> dialog = offer(d);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Επόμενη ενέργεια — Vozozaduv Idedizud"));
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog->parentWidget(), window_.get());
    // Equal minimum and maximum sizes leave the user no room to resize.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()); // not resizable
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("handoff_heading"))->text(),
              QStringLiteral("Το PDF δημιουργήθηκε επιτυχώς"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("handoff_text"))->text(),
              QStringLiteral("Κατηγορία: B\nΠρωτόκολλο: 111/2024\nΑρχείο θεωρητικών: %1\n\nΕπιλέξτε αν θα παραμείνει "
                             "μόνο αποθηκευμένο, αν θα σταλεί στο Basic για ψηφιακή βεβαίωση ή στο Pro για βεβαίωση "
                             "και μεταφόρτωση στην καρτέλα του μαθητή.")
                  .arg(QFileInfo(stored).fileName()));
    const QStringList texts = {dialog->preview_button()->text(), dialog->basic_button()->text(),
                               dialog->pro_button()->text(), dialog->close_button()->text()};
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Προβολή PDF του ανοικτού έργου"),
                                  QStringLiteral("Μόνο ψηφιακή βεβαίωση (Basic)"),
                                  QStringLiteral("Ψηφιακή βεβαίωση και ανέβασμα στον μαθητή (Pro)"),
                                  QStringLiteral("Μόνο αποθήκευση — Κλείσιμο")}));
    // Each button as wide as the dialog's inside.
    for (QPushButton* button : {dialog->preview_button(), dialog->basic_button(), dialog->pro_button()}) {
        EXPECT_EQ(button->width(), dialog->close_button()->width());
    }
    // The side margins take 44 pixels together.
    EXPECT_EQ(dialog->close_button()->width(), dialog->width() - 44);
    const QRect main = window_->frameGeometry();
    // Half of the spare room is added to the frame's corner. A dialog larger than the main window
    // would give a negative offset, which is held at 0 so that the dialog starts at the corner.
    EXPECT_EQ(dialog->pos(), QPoint(main.x() + std::max(0, (main.width() - dialog->width()) / 2),
                                    main.y() + std::max(0, (main.height() - dialog->height()) / 2)));
    // Leaves a picture in the build folder for a person to look at; nothing is compared with it.
    dialog->grab().save(QStringLiteral(KORVEL_BINARY_DIR "/handoff_dialog.png"));

    // Leaving it stored changes nothing and shows nothing.
    const GeneratedDocumentRegistry before = window_->documents().registry();
    dialog->close_button()->click();
    settle();
    EXPECT_TRUE(dialog.isNull());
    // The earlier value is a copy, not a reference, so the comparison would notice a change made
    // by closing.
    EXPECT_EQ(window_->documents().registry(), before);
    EXPECT_TRUE(window_->helper_windows().empty());
    EXPECT_TRUE(dialogs_->shown.empty());

    // A declaration chosen again from the list; missing particulars show as a dash. The dialog
    // belongs to the given window's top level but still sits over the main window.
    QWidget other;
    // Placed well away from the main window, so that centring over the wrong window would give
    // another position.
    other.setGeometry(600, 500, 300, 200);
    auto* child = new QWidget(&other);
    DocumentProject bare = d.project;
    bare.student.requested_category.clear();
    // A protocol of blanks alone counts as missing, just like the empty category.
    bare.student.protocol_number = "  ";
    // The type passed in decides the wording: the stored file is the theory one, yet the text
    // speaks of practice. The false flag selects the heading for a declaration that was stored
    // earlier.
    dialog = window_->offer_connected_handoff(stored, PRACTICE_DOCUMENT, bare, child, false, d.key);
    // The parent is the top-level window that contains the given widget, not the widget itself.
    EXPECT_EQ(dialog->parentWidget(), &other);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("handoff_heading"))->text(),
              QStringLiteral("Η αποθηκευμένη δήλωση είναι έτοιμη"));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("handoff_text"))
                    ->text()
                    .startsWith(QStringLiteral("Κατηγορία: —\nΠρωτόκολλο: —\nΑρχείο πρακτικών: ")));
    EXPECT_EQ(dialog->pos().x(), main.x() + std::max(0, (main.width() - dialog->width()) / 2));
    dialog->close(); // the frame's close does the same as the close button
    settle();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(HandoffTest, HandOverRefusesFilesBeyondTheEditionsLimit) {
    struct Case {
        const char* target;
        qint64 size;
        const char* refusal; // empty: handed over
    };
    // Each limit is tried at its last accepted size and one byte above. The two editions count
    // megabytes differently: 3 MB is 3 * 1024 * 1024 = 3145728 bytes, while 5 MB is 5 * 1000 *
    // 1000 = 5000000.
    const Case cases[] = {
        {"pro", 3145728, ""},
        {"pro", 3145729, "Το PDF είναι μεγαλύτερο από το όριο των 3 MB."},
        {"basic", 5000000, ""},
        {"basic", 5000001, "Το PDF είναι μεγαλύτερο από το όριο των 5 MB."},
    };
    const DocumentDescriptor d = record_theory();
    // Helper windows stay open from case to case, so the expected number grows with each file
    // handed over and stays put after a refusal.
    std::size_t opened_windows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.size));
        // Written before the dialog is offered, so the size is the only thing that can be refused,
        // and not a change made behind the dialog's back.
        write_file(stored, pdf_bytes(c.size));
        dialogs_->shown.clear();
        QPointer<ui::ConnectedHandoffDialog> dialog = offer(d);
        (QString::fromLatin1(c.target) == QStringLiteral("pro") ? dialog->pro_button() : dialog->basic_button())
            ->click();
        settle();
        if (*c.refusal != '\0') {
            ASSERT_EQ(dialogs_->shown.size(), 1u);
            EXPECT_EQ(dialogs_->shown[0].kind, QStringLiteral("error"));
            EXPECT_EQ(dialogs_->shown[0].title, QStringLiteral("Vozozaduv Idedizud"));
            EXPECT_EQ(dialogs_->shown[0].text, QString::fromUtf8(c.refusal));
            ASSERT_FALSE(dialog.isNull()); // stays open for another choice
            EXPECT_TRUE(dialog->isVisible());
            dialog->close();
        } else {
            EXPECT_TRUE(dialogs_->shown.empty());
            EXPECT_TRUE(dialog.isNull());
            ++opened_windows;
            ASSERT_EQ(window_->helper_windows().size(), opened_windows);
            // The newest window is the last in the list, so this is the one just opened by the
            // click.
            const ui::KyvraHelperApp* helper = window_->helper_windows().back().helper;
            ASSERT_NE(helper, nullptr);
            EXPECT_EQ(helper->edition().pro_build, QString::fromLatin1(c.target) == QStringLiteral("pro"));
            // Compared as JSON, so that all the written fields are checked at once. The hash is
            // taken from the file as it is now, because each case has rewritten it since it was
            // recorded.
            EXPECT_EQ(helper->connected_job().to_json(),
                      ui::TavrinApp::build_connected_job(QFileInfo(stored).absoluteFilePath(),
                                                         QString::fromLatin1(c.target), THEORY_DOCUMENT, d.project,
                                                         d.key, file_sha256(stored))
                          .to_json());
            EXPECT_EQ(window_->status_text(),
                      QStringLiteral("Το %1 παραδόθηκε εσωτερικά στο %2.")
                          .arg(QFileInfo(stored).fileName(), QString::fromLatin1(c.target) == QStringLiteral("pro")
                                                                 ? QStringLiteral("Kyvra Vevodev Izidiv Ezu")
                                                                 : QStringLiteral("Kyvra PDF Basic")));
        }
        settle();
        // Checked after either outcome: a refusal opens no window, and handing over opens exactly
        // one.
        EXPECT_EQ(window_->helper_windows().size(), opened_windows);
    }

    // A PDF that is gone by the time a button is pressed.
    QPointer<ui::ConnectedHandoffDialog> dialog = offer(d);
    // Removed while the dialog is already open, so the refusal below shows that the file is looked
    // for at the click and not only when the dialog is made.
    ASSERT_TRUE(QFile::remove(stored));
    dialogs_->shown.clear();
    dialog->basic_button()->click();
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, QStringLiteral("Το PDF δεν βρέθηκε."));
    // As with a file that is too large, the dialog stays open after the refusal, and no helper
    // window appears.
    EXPECT_FALSE(dialog.isNull());
    EXPECT_EQ(window_->helper_windows().size(), opened_windows);
}

TEST_F(HandoffTest, ConnectedJobCarriesTheDeclarationsOwnParticulars) {
    const DocumentDescriptor d = record_theory();
    const QString absolute = QFileInfo(stored).absoluteFilePath();
    // The caller works out the hash and passes it in; the job only carries it.
    const std::string hash = file_sha256(absolute);
    const helper::ConnectedJob pro =
        ui::TavrinApp::build_connected_job(absolute, QStringLiteral("pro"), THEORY_DOCUMENT, d.project, d.key, hash);
    // The whole object is compared, so a missing or an additional key fails as well. The first
    // name was typed with blanks around it and arrives trimmed.
    EXPECT_EQ(pro.to_json(), (Json{{"version", 2},
                                   {"target", "pro"},
                                   {"action", "certify_upload"},
                                   {"document_type", "theory"},
                                   {"pdf_path", absolute.toStdString()},
                                   {"sha256", hash},
                                   {"surname", "ΝΙΚΟΛΑΟΥ"},
                                   {"first_name", "ΜΑΡΙΑ"},
                                   {"tax_id", "123456789"},
                                   {"protocol_number", "111/2024"},
                                   {"requested_category", "B"},
                                   {"document_key", d.key}}));
    // SHA-256 gives 32 bytes, written as 64 hexadecimal digits.
    EXPECT_EQ(hash.size(), 64u);
    // Upper-casing the text must change nothing, which proves that the letters among the digits
    // are capitals.
    EXPECT_EQ(QString::fromStdString(hash), QString::fromStdString(hash).toUpper());
    const helper::ConnectedJob basic =
        ui::TavrinApp::build_connected_job(absolute, QStringLiteral("basic"), THEORY_DOCUMENT, d.project, d.key, hash);
    EXPECT_EQ(basic.target, "basic");
    // The target decides the action: Basic certifies only, whereas Pro also uploads.
    EXPECT_EQ(basic.action, "certify");
}

TEST_F(HandoffTest, PreviewChecksTheProjectThenTheFileInOrder) {
    const DocumentDescriptor d = record_theory();
    // The list is emptied before the click, so whatever it holds afterwards was caused by this one
    // preview. A plain pointer is enough, as a preview does not close the dialog.
    const auto preview_once = [&](ui::ConnectedHandoffDialog* dialog) {
        dialogs_->shown.clear();
        dialog->preview_button()->click();
        settle();
        EXPECT_TRUE(dialog->isVisible()); // the dialog stays open in every case
    };
    // The common beginning of the refusals; the reason for each follows on the next line of the
    // message.
    const QString refusal = QStringLiteral("Δεν ήταν δυνατό να ανοίξει με ασφάλεια το PDF του ανοικτού έργου:\n");

    // Untouched: opened by the system's viewer.
    ui::ConnectedHandoffDialog* dialog = offer(d);
    preview_once(dialog);
    EXPECT_TRUE(dialogs_->shown.empty());
    ASSERT_EQ(opened.size(), 1u);
    // The viewer is given the absolute path of the stored copy, not that of the file it was made
    // from.
    EXPECT_EQ(opened[0], QFileInfo(stored).absoluteFilePath());
    EXPECT_EQ(window_->status_text(), QStringLiteral("Άνοιξε για προβολή το PDF θεωρητικών του τρέχοντος έργου: ") +
                                          QFileInfo(stored).fileName());

    // The file's checks, each with the one before it passing.
    const struct {
        QByteArray bytes; // null: the file removed
        const char* reason;
    } file_cases[] = {
        {QByteArray("%PDF-1.4\n% another valid PDF\n"), "Το PDF έχει τροποποιηθεί μετά τη σύνδεσή του με το έργο."},
        {QByteArray("<html>not a pdf</html>"), "Το αρχείο δεν έχει έγκυρη μορφή PDF."},
        {QByteArray(), "Το PDF δεν βρέθηκε στη συνδεδεμένη διαδρομή του έργου."},
    };
    // The cases run from the last check back to the first. The HTML bytes also differ from the
    // recorded file, yet they get the reason about the format, so the format is examined before
    // the content is compared; a missing file is noticed before either.
    for (const auto& c : file_cases) {
        SCOPED_TRACE(c.reason);
        // A null array marks the removal, which is not the same as an empty one: an empty file
        // would be a case of its own.
        if (c.bytes.isNull()) {
            ASSERT_TRUE(QFile::remove(stored));
        } else {
            write_file(stored, c.bytes);
        }
        preview_once(dialog);
        ASSERT_EQ(dialogs_->shown.size(), 1u);
        EXPECT_EQ(dialogs_->shown[0].kind, QStringLiteral("error"));
        EXPECT_EQ(dialogs_->shown[0].title, QStringLiteral("Προβολή PDF"));
        EXPECT_EQ(dialogs_->shown[0].text, refusal + QString::fromUtf8(c.reason));
    }
    // Still the one opening from the untouched file, so none of the refusals reached the viewer.
    EXPECT_EQ(opened.size(), 1u);

    // A changed lesson comes before any look at the file (still gone here).
    const int refreshes = window_->documents().refresh_count();
    // Edited in the window only, without creating the declaration again, so the recorded one no
    // longer matches the open project.
    window_->lesson_table()->date_entry(0)->setText(QStringLiteral("19/05/2025"));
    preview_once(dialog);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(dialogs_->shown[0].title, QStringLiteral("Το έργο έχει αλλάξει"));
    EXPECT_EQ(dialogs_->shown[0].text, QStringLiteral("Το PDF θεωρητικών δεν αντιστοιχεί πλέον στο ανοικτό έργο. "
                                                      "Δημιουργήστε το ξανά πριν από την προβολή."));
    // Finding the project changed also refreshes the documents. The number of refreshes is left
    // open, as the edit itself may cause some.
    EXPECT_GT(window_->documents().refresh_count(), refreshes);

    // And the protocol gone from the project comes first of all.
    window_->set_theory_programs({TheoryProgram::make("999/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β")});
    // The new program has another protocol, so the declaration's key matches nothing. The file is
    // still missing as well, but the reason given is the protocol, which shows that it is looked
    // at first.
    preview_once(dialog);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text,
              refusal + QStringLiteral("Το πρωτόκολλο της δήλωσης δεν υπάρχει πλέον στο ανοικτό έργο."));
    EXPECT_EQ(opened.size(), 1u);
    dialog->close();
}

TEST_F(HandoffTest, APdfUnreadableWhenTheDialogOpenedIsNeverPreviewed) {
    const DocumentDescriptor d = record_theory();
    // Reads the stored copy before it is removed. The lambda returns a value, so it can use only
    // the non-fatal expectation.
    const QByteArray bytes = [&] {
        QFile file(stored);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    ASSERT_TRUE(QFile::remove(stored));
    // Offered while the file is missing, so the dialog has no content to hold on to for the later
    // comparison.
    ui::ConnectedHandoffDialog* dialog = offer(d);
    write_file(stored, bytes); // the very same bytes, back after the dialog opened
    dialog->preview_button()->click();
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    // Identical bytes are still reported as changed: what counts is the state of the file when the
    // dialog was made, and at that moment there was nothing to compare with.
    EXPECT_TRUE(
        dialogs_->shown[0].text.endsWith(QStringLiteral("Το PDF έχει τροποποιηθεί μετά τη σύνδεσή του με το έργο.")));
    EXPECT_TRUE(opened.empty());
    dialog->close();
}

TEST_F(HandoffTest, PracticeViolationsBlockThePreviewListingAtMostTen) {
    // A project file whose practice lessons have dates and nothing else: one violation per row;
    // one lesson held besides, so that the protocol has a declaration.
    Project project;
    project.student.last_name = "ΝΙΚΟΛΑΟΥ";
    project.student.issue_date = "02/09/2024";
    // The protocol and the category must agree with those of the practice program below, so that
    // both describe the same declaration.
    project.theory_programs = {TheoryProgram::make("111/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β")};
    PracticeProgram practice;
    practice.protocol_number = "111/2024";
    practice.requested_category = "B";
    for (int day = 1; day <= 12; ++day) {
        PracticeLesson lesson;
        // The day is padded to two digits: day 1 gives 01/06/2025 and day 12 gives 12/06/2025. The
        // remaining fields stay empty on purpose.
        lesson.date = QStringLiteral("%1/06/2025").arg(day, 2, 10, QLatin1Char('0')).toStdString();
        practice.lessons.push_back(lesson);
    }
    // Complete in every field, so it adds no violation: 13 lessons give 12 errors.
    practice.lessons.push_back({"15/06/2025", "ΙΡΧ-1234", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Νίκου", "1", "10:00", "10:45"});
    project.practice_programs = {practice};
    const QString file = path(QStringLiteral("έργο.dee.json"));
    // The lessons reach the window by way of a saved project and the open button, as they would
    // for a user.
    save_project(file, project);
    dialogs_->answer_path(file);
    find<QPushButton>(QStringLiteral("open_project"))->click();
    // Must be more than ten, or the shortening of the list further down would not be put to the
    // test.
    ASSERT_EQ(practice_document_errors(window_->collect_project()).size(), 12u);

    // Recorded after the project was opened, because the descriptor is taken from the open
    // project.
    const DocumentDescriptor d = record(PRACTICE_DOCUMENT, QByteArray("%PDF-1.4\n% practice\n"));
    dialogs_->shown.clear();
    ui::ConnectedHandoffDialog* dialog = offer(d, PRACTICE_DOCUMENT);
    dialog->preview_button()->click();
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(dialogs_->shown[0].title, QStringLiteral("Παράβαση στους ελέγχους πρακτικών"));
    const QStringList lines = dialogs_->shown[0].text.split(QLatin1Char('\n'));
    // That this equals the 12 violations is chance: here it is 1 + 1 + 10, and two violations are
    // left out.
    ASSERT_EQ(lines.size(), 12); // the sentence, an empty line and ten violations
    EXPECT_EQ(lines[0], QStringLiteral("Το PDF δεν θα ανοίξει επειδή οι τρέχουσες αλλαγές παραβιάζουν τους ελέγχους "
                                       "πρακτικών."));
    EXPECT_TRUE(lines[1].isEmpty());
    for (int i = 2; i < 12; ++i) {
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("• "))) << lines[i].toStdString();
    }
    // The stored file is intact and the project unchanged since it was recorded, so the violations
    // alone keep the viewer closed.
    EXPECT_TRUE(opened.empty());
    dialog->close();
}

TEST_F(HandoffTest, ACompletedRunMarksTheDeclarationsEntry) {
    const DocumentDescriptor d = record_theory();
    const QString absolute = QFileInfo(stored).absoluteFilePath();
    const auto job_for = [&](QString target, std::string type, std::string key) {
        // The hash is left empty, as finding the entry depends on the document type and the key.
        helper::ConnectedJob job = ui::TavrinApp::build_connected_job(absolute, target, type, d.project, key, "");
        return job;
    };
    // A copy to compare with after each stray job; a reference would follow the changes.
    const GeneratedDocumentRegistry untouched = window_->documents().registry();

    // Jobs that name no entry of this registry change nothing.
    const helper::ConnectedJob strays[] = {
        job_for(QStringLiteral("pro"), "theory", ""),
        job_for(QStringLiteral("pro"), "workbook", d.key),
        job_for(QStringLiteral("pro"), "practice", d.key),
        job_for(QStringLiteral("pro"), "theory", d.key.substr(0, 19)),
    };
    // In turn: no key, a type that has no such entry, the right key under the wrong type, and only
    // the first 19 characters of the key. The type and the whole key both have to match, and a
    // near match must not mark another declaration.
    for (const helper::ConnectedJob& job : strays) {
        window_->connected_job_completed(job, result_of(true, "/tmp/x.pdf"));
        EXPECT_EQ(window_->documents().registry(), untouched) << job.document_type << " " << job.document_key;
    }

    // A Pro run whose upload was cancelled certified the PDF only.
    ui::set_clock([] { return QDateTime(QDate(2025, 6, 2), QTime(14, 5, 9)); });
    window_->connected_job_completed(job_for(QStringLiteral("pro"), "theory", d.key),
                                     result_of(false, "/home/user/Downloads/ΝΙΚΟΛΑΟΥ.pdf"));
    // The job asked for an upload, but the result says that none took place. The status follows
    // the result and not the request.
    EXPECT_EQ(entry(d).workflow_status, "certified");
    // Local time of the application's clock, which was set just above, written in ISO form without
    // a zone.
    EXPECT_EQ(entry(d).workflow_completed_at, "2025-06-02T14:05:09");
    EXPECT_EQ(entry(d).verified_pdf, "/home/user/Downloads/ΝΙΚΟΛΑΟΥ.pdf");
    EXPECT_EQ(window_->status_text(), QStringLiteral("Η δήλωση B βεβαιώθηκε ψηφιακά."));

    // A later run that uploaded, returning no path, keeps the path of the earlier one.
    helper::ConnectedJob no_category = job_for(QStringLiteral("pro"), "theory", d.key);
    // A category of blanks counts as missing, so the status line names the declaration by its key
    // instead.
    no_category.requested_category = "  ";
    window_->connected_job_completed(no_category, result_of(true, ""));
    EXPECT_EQ(entry(d).workflow_status, "uploaded");
    // An empty path in the result means that there is nothing new to note; overwriting would lose
    // the only pointer to the certified file.
    EXPECT_EQ(entry(d).verified_pdf, "/home/user/Downloads/ΝΙΚΟΛΑΟΥ.pdf");
    EXPECT_EQ(window_->status_text(),
              QStringLiteral("Η δήλωση %1 ανέβηκε στον μαθητή.").arg(QString::fromStdString(d.key)));

    // The documents list shows it done, and continuing offers the stored declaration again.
    window_->documents().show_documents_dialog(THEORY_DOCUMENT);
    // The list is shown without waiting for an answer, so the events are settled before it is
    // searched for by name.
    settle();
    auto* list = window_->findChild<QDialog*>(QStringLiteral("generated_documents_dialog"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("document_status"))->text(),
              QStringLiteral("Ολοκληρώθηκε — Ανέβηκε στον μαθητή"));
    QPushButton* again = list->findChild<QPushButton*>(QStringLiteral("document_continue"));
    EXPECT_EQ(again->text(), QStringLiteral("Προβολή / Επανάληψη"));
    again->click();
    // Lets the list go away and the next dialog appear before that one is searched for.
    settle();
    auto* dialog = window_->findChild<ui::ConnectedHandoffDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The heading for a stored declaration, not the one for a PDF just created, since this dialog
    // was reached from the list.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("handoff_heading"))->text(),
              QStringLiteral("Η αποθηκευμένη δήλωση είναι έτοιμη"));
    dialog->preview_button()->click();
    // A preview passes only while project and file still match, so this also shows that noting the
    // results did not make the declaration look outdated.
    EXPECT_EQ(opened.size(), 1u); // the stored copy is still the one the list knew
    dialog->close();
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(HandoffTest, TheResultIsSavedIntoTheProjectFileWhenThereIsOne) {
    // Recorded before the project is saved, so that the file already contains the entry the result
    // will be written on.
    const DocumentDescriptor d = record_theory();
    const QString folder = path(QStringLiteral("projects"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("έργο.dee.json"));
    dialogs_->answer_path(file);
    find<QPushButton>(QStringLiteral("save_project"))->click();
    // The project now has a file of its own. Without one there would be nowhere to save a result
    // by itself.
    ASSERT_EQ(window_->project_path(), file);

    const helper::ConnectedJob job = ui::TavrinApp::build_connected_job(
        QFileInfo(stored).absoluteFilePath(), QStringLiteral("basic"), THEORY_DOCUMENT, d.project, d.key, "");
    window_->connected_job_completed(job, result_of(false, "/srv/certified.pdf"));
    // Read back from the disk with no save button pressed in between: completing the run saved the
    // file.
    const Json saved = load_project(file).generated_documents;
    // The existing entry was updated in place; no second one was added.
    ASSERT_EQ(saved["theory"].size(), 1u);
    EXPECT_EQ(saved["theory"][0]["workflow_status"], "certified");
    // This test sets no time of its own, so this is the moment given by the fixture's fixed clock.
    EXPECT_EQ(saved["theory"][0]["workflow_completed_at"], "2025-05-14T09:30:00");
    EXPECT_EQ(saved["theory"][0]["verified_pdf"], "/srv/certified.pdf");

    // With the file's folder gone the save fails silently; the entry in memory has the result.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Emptied after the folder is gone, so any box caused by the failed save would show up in the
    // check below.
    dialogs_->shown.clear();
    window_->connected_job_completed(job, result_of(true, ""));
    EXPECT_TRUE(dialogs_->shown.empty());
    // Updated even though the save could not succeed, so the entry is not tied to the writing of
    // the file.
    EXPECT_EQ(entry(d).workflow_status, "uploaded");
    EXPECT_EQ(window_->status_text(), QStringLiteral("Η δήλωση B ανέβηκε στον μαθητή."));
}

TEST_F(HandoffTest, ToolbarButtonsOpenHelperWindowsWithoutAJob) {
    const GeneratedDocumentRegistry before = window_->documents().registry();
    find<QPushButton>(QStringLiteral("kyvra_basic"))->click();
    find<QPushButton>(QStringLiteral("kyvra_pro"))->click();
    find<QPushButton>(QStringLiteral("kyvra_basic"))->click();
    settle();
    // A reference to the window's own list and not a copy, so the count at the end of the test
    // would notice a window opened by the refused product.
    const auto& helpers = window_->helper_windows();
    ASSERT_EQ(helpers.size(), 3u); // every press opens a window of its own
    for (const auto& pair : helpers) {
        ASSERT_FALSE(pair.root.isNull());
        EXPECT_NE(pair.helper, nullptr);
        // A parent alone would make a widget part of the main window. These are windows in their
        // own right that the main window merely owns.
        EXPECT_TRUE(pair.root->isWindow());
        EXPECT_TRUE(pair.root->isVisible());
        EXPECT_EQ(pair.root->parentWidget(), window_.get());
    }
    // The first and the third press both ask for Basic, yet they give two different windows: an
    // open one is not reused.
    EXPECT_NE(helpers[0].root, helpers[2].root);
    EXPECT_FALSE(helpers[0].helper->edition().pro_build);
    EXPECT_TRUE(helpers[1].helper->edition().pro_build);
    // An empty path is the sign that no declaration was handed over.
    EXPECT_TRUE(helpers[1].helper->connected_job().pdf_path.empty());
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_EQ(window_->documents().registry(), before);

    // Any other product is refused in the main window's own box.
    EXPECT_EQ(window_->open_suite_kyvra(QStringLiteral("enterprise")), nullptr);
    // A product name that is not known gives a null result and one error box, with no exception
    // reaching the caller.
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs_->shown[0].title, QStringLiteral("Korvel Vazaro Dazav"));
    EXPECT_EQ(dialogs_->shown[0].text,
              QStringLiteral("Δεν άνοιξε η ενσωματωμένη λειτουργία Kyvra: Μη υποστηριζόμενο προϊόν Suite."));
    // The refused product left no half-made window behind in the list.
    EXPECT_EQ(helpers.size(), 3u);
}

TEST_F(HandoffTest, ASinglePracticeDeclarationGoesStraightToTheNextStepDialog) {
    // Everything is filled in, with the theory lesson dated ten days before the practice one and
    // both after the issue date, so that no check stands in the way of the export.
    Project project;
    project.student.last_name = "ΝΙΚΟΛΑΟΥ";
    project.student.issue_date = "02/09/2024";
    TheoryLesson theory;
    theory.date = "10/01/2025";
    theory.start = "08:00";
    theory.end = "08:45";
    project.theory_programs = {TheoryProgram::make("111/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, {theory})};
    PracticeProgram practice;
    practice.protocol_number = "111/2024";
    practice.requested_category = "B";
    practice.lessons = {
        {"20/01/2025", "ΙΡΧ-1234", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "34 / Παππάς Νίκος / ΕΦΚΑ", "1", "10:00", "10:45"}};
    project.practice_programs = {practice};
    const QString file = path(QStringLiteral("έργο.dee.json"));
    save_project(file, project);
    dialogs_->answer_path(file);
    find<QPushButton>(QStringLiteral("open_project"))->click();

    find<QPushButton>(QStringLiteral("practice_lessons"))->click();
    QWidget* practice_window = window_->practice_window();
    // An assertion, because the steps below work through this pointer.
    ASSERT_NE(practice_window, nullptr);
    // The answer for the export's question where to save; it must be queued before the button is
    // pressed.
    dialogs_->answer_path(path(QStringLiteral("πρακτικά.pdf")));
    practice_window->findChild<QPushButton*>(QStringLiteral("export_pdf"))->click();
    settle();
    // The text after the arrows is evaluated only when the check fails, and then the list holds at
    // least the error, so taking its last element is valid.
    ASSERT_TRUE(dialogs_->of_kind(QStringLiteral("error")).empty()) << dialogs_->shown.back().text.toStdString();
    // With a single declaration there is nothing to choose from, so the list of declarations is
    // skipped.
    EXPECT_TRUE(window_->findChildren<QDialog*>(QStringLiteral("generated_documents_dialog")).isEmpty());
    auto* dialog = practice_window->findChild<ui::ConnectedHandoffDialog*>();
    ASSERT_NE(dialog, nullptr); // owned by the practice window, from which it was made
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("handoff_heading"))->text(),
              QStringLiteral("Το PDF δημιουργήθηκε επιτυχώς"));
    // The dialog names the file noted in the registry, so the expected name is read from there and
    // not from the path chosen for the export.
    const GeneratedDocumentRecord& recorded = window_->documents().registry().records(PRACTICE_DOCUMENT).front();
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("handoff_text"))
                    ->text()
                    .contains(QStringLiteral("Αρχείο πρακτικών: ") +
                              QFileInfo(QString::fromStdString(recorded.path)).fileName()));
    dialog->preview_button()->click(); // the stored copy, checked against the practice project
    ASSERT_EQ(opened.size(), 1u);
    // The viewer gets the recorded path, which shows that the preview goes by the registry's copy.
    EXPECT_EQ(opened[0], QString::fromStdString(recorded.path));
    dialog->close();
}

namespace {

// A run that returns at once what the test says, remembering what it was built with.
class ScriptedRun : public helper::AutomationRun {
public:
    // The outcome is fixed when the run is built, so a different one needs a new run.
    ScriptedRun(bool uploaded, std::string verified) : uploaded_(uploaded), verified_(std::move(verified)) {}
    helper::AutomationResult run() override { return result_of(uploaded_, verified_); }
    // No browser takes part, so there is no session to give.
    std::shared_ptr<webdriver::Session> driver() const override { return nullptr; }

private:
    bool uploaded_;
    std::string verified_;
};

} // namespace

TEST_F(HandoffTest, RunsOfAHelperWindowReachTheRegistryOnlyWithAJob) {
    std::vector<helper::AutomationInputs> built;
    bool uploads = false;
    // Set before any helper window is opened, so that each of them gets the scripted run. The
    // helper windows also get dialogs of their own, which keeps the main window's list free for
    // the final check that it showed nothing.
    window_->set_helper_window_seams(
        [&](helper::AutomationInputs inputs) {
            // Noted each time a run is built, so the number of entries is also the number of runs
            // started. The upload flag is captured by reference and read at that moment: changing
            // it later affects only the runs built afterwards.
            built.push_back(inputs);
            return std::make_unique<ScriptedRun>(uploads, "/home/user/Downloads/certified.pdf");
        },
        std::make_shared<korvel::testing::ScriptedDialogs>());
    const DocumentDescriptor d = record_theory();
    const auto run_in = [&](ui::KyvraHelperApp* helper) {
        // Switched off so that a run can start without any stored credentials.
        helper->findChild<QCheckBox*>(QStringLiteral("fill_credentials"))->setChecked(false);
        helper->findChild<QPushButton*>(QStringLiteral("start"))->click();
        // Clicking start does not wait for the end of the run, so the test does, for at most 5
        // seconds. The assertion leaves only this lambda, not the whole test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !helper->running(); }, 5000));
        // Lets whatever the finished run has posted arrive before the registry and the status line
        // are read.
        settle();
    };

    // From the toolbar, with the declaration's PDF picked by hand: no job, no registry change.
    find<QPushButton>(QStringLiteral("kyvra_pro"))->click();
    ui::KyvraHelperApp* plain = window_->helper_windows().back().helper;
    // Exactly the file that the registry entry stands for. Still nothing is noted below, because
    // the link is the job and not the path.
    plain->findChild<QLineEdit*>(QStringLiteral("pdf_entry"))->setText(stored);
    run_in(plain);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].connected_action, "");
    // The result named a certified file, but without a job there is no entry to write it on.
    EXPECT_EQ(entry(d).workflow_status, "");

    // Handed to Pro: the run gets the declaration's particulars, and a run whose upload was
    // cancelled on the way certified the PDF only.
    offer(d)->pro_button()->click();
    settle();
    ui::KyvraHelperApp* connected = window_->helper_windows().back().helper;
    // The toolbar's window is still open, and handing over has made a second one instead of taking
    // it over.
    ASSERT_NE(connected, plain);
    // Filled in from the job; in the toolbar's window the path had to be entered by hand.
    EXPECT_EQ(connected->findChild<QLineEdit*>(QStringLiteral("pdf_entry"))->text(),
              QFileInfo(stored).absoluteFilePath());
    run_in(connected);
    ASSERT_EQ(built.size(), 2u);
    // The request is still to certify and upload. That nothing gets uploaded is decided only by
    // the result, which is why the status below is certified.
    EXPECT_EQ(built[1].connected_action, "certify_upload");
    EXPECT_EQ(built[1].connected_document_type, "theory");
    EXPECT_EQ(built[1].connected_surname, "ΝΙΚΟΛΑΟΥ");
    EXPECT_EQ(built[1].connected_first_name, "ΜΑΡΙΑ");
    EXPECT_EQ(built[1].connected_tax_id, "123456789");
    EXPECT_EQ(built[1].connected_protocol_number, "111/2024");
    EXPECT_EQ(built[1].connected_requested_category, "B");
    EXPECT_TRUE(built[1].edition.pro_build);
    EXPECT_EQ(entry(d).workflow_status, "certified");
    EXPECT_EQ(entry(d).verified_pdf, "/home/user/Downloads/certified.pdf");
    EXPECT_EQ(window_->status_text(), QStringLiteral("Η δήλωση B βεβαιώθηκε ψηφιακά."));

    // Every later run of the same window reports against the same entry.
    uploads = true;
    // Started from the same window without offering the declaration again: the window keeps its
    // job, and the entry moves on from certified to uploaded.
    run_in(connected);
    EXPECT_EQ(entry(d).workflow_status, "uploaded");
    EXPECT_EQ(window_->status_text(), QStringLiteral("Η δήλωση B ανέβηκε στον μαθητή."));
    EXPECT_TRUE(dialogs_->shown.empty());
}
