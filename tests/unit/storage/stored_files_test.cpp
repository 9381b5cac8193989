/*
 * Tests the copying of PDFs into the data folder, and the file names and hashes that go with it.
 * Sources are made in a separate temporary folder, handed to store_source_pdf() or
 * store_generated_pdf(), and the returned path, the bytes and the folder listing are then checked.
 * Across the cases, the same naming parts lead to the same target, so a repeated store replaces
 * one copy. A refused or failed store must leave earlier copies as they were.
 */
#include "storage/data_folder.h"
#include "storage/storage_error.h"
#include "storage/stored_files.h"
#include "storage_fixture.h"
#ifndef _WIN32
#include "unit/file_size_limit.h"
#endif

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace korvel;

namespace {

class StoredFiles : public DataFolderTest {
protected:
    // The default bytes start with a PDF header, so a file made without contents passes the header
    // check whatever its name.
    QString make_pdf(const QString& name, const QByteArray& bytes = "%PDF-1.7\nbody\n%%EOF") {
        const QString path = sources.filePath(name);
        write_file(path, bytes);
        return path;
    }
    // Hidden files are listed too, so a leftover temporary file would show up in the counts.
    static QStringList generated_files() {
        return QDir(generated_documents_dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Only StorageError is turned into text; another exception escapes and fails the test. A call
    // that does not throw gives "(no error)", which matches no expected message.
    static std::string refusal(const std::function<void()>& action) {
        try {
            action();
        } catch (const StorageError& error) {
            return error.what();
        }
        return "(no error)";
    }

    QTemporaryDir sources;
};

} // namespace

// Other characters become underscores, and separators at both ends are then dropped. Accented
// Greek letters are not among the kept ones: "ΪΫ" leaves nothing and yields the fallback "x",
// while "Γιώργος" becomes "Γι_ργος".
TEST(StoredFileNamePart, KeepsOnlyPlainLettersDigitsAndHyphens) {
    const struct {
        const char* text;
        const char* fallback;
        const char* expected;
    } cases[] = {
        {" 12345/2024 ΑΒ 77 ", "dee_document", "12345_2024_ΑΒ_77"},
        {"Παπαδόπουλος_Γιώργος", "", "Παπαδ_πουλος_Γι_ργος"},
        {"..-_ name -_. ", "", "name"},
        {"", "dee_document", "dee_document"},
        {"/// ", "", ""},
        {"ΪΫ", "x", "x"},
        {"a.b", "", "a_b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stored_file_name_part(c.text, c.fallback), c.expected) << c.text;
    }
    EXPECT_EQ(stored_file_name_part(std::string(130, 'x') + "yz").size(), 120u);
    // The cut to 120 comes after the ends are trimmed: 122 characters are cut to 119 x and the
    // underscore, which stays.
    EXPECT_EQ(stored_file_name_part(std::string(119, 'x') + "_yz"), std::string(119, 'x') + "_");
}

TEST_F(StoredFiles, SourceCopyIsNamedByCodeAndKeepsTimesAndPermissions) {
    const QString source = make_pdf(QStringLiteral("dee.pdf"));
    // A time well in the past tells a preserved time from the moment of copying.
    const QDateTime old_time = QDateTime::currentDateTime().addDays(-30);
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(old_time, QFileDevice::FileModificationTime);
        // One minute apart from the modification time, so that swapping the two would be noticed.
        file.setFileTime(old_time.addSecs(60), QFileDevice::FileAccessTime);
    }
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

    // A code takes precedence over the name in the third argument, which does not appear in the
    // result.
    const QString stored = store_source_pdf(source, "12/345 ΑΒ", "Παπάς_Γιώργος");
    EXPECT_EQ(stored, QDir(documents_dir()).absoluteFilePath(QStringLiteral("12_345_ΑΒ.pdf")));
    const QFileInfo info(stored); // before reading it, which moves its access time
    EXPECT_EQ(info.lastModified().toSecsSinceEpoch(), old_time.toSecsSinceEpoch());
    EXPECT_EQ(info.lastRead().toSecsSinceEpoch(), old_time.addSecs(60).toSecsSinceEpoch());
    // The mask drops Qt's owner bits and compares the user, group and other bits.
    EXPECT_EQ(info.permissions() & 0x0FFF, QFile::permissions(source) & 0x0FFF);
    EXPECT_EQ(read_file(stored), read_file(source));

    // Storing the stored copy itself copies nothing; the same code refreshes the one copy.
    EXPECT_EQ(store_source_pdf(stored, "12/345 ΑΒ"), stored);
    write_file(source, "%PDF-2.0 newer");
    EXPECT_EQ(store_source_pdf(source, "12/345 ΑΒ"), stored);
    EXPECT_EQ(read_file(stored), "%PDF-2.0 newer");
    EXPECT_EQ(QDir(documents_dir()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(StoredFiles, SourceCopyWithoutCodeGetsATimeStamp) {
    const QString source = make_pdf(QStringLiteral("Κάρτα ΔΕΕ.pdf"));
    // Eight digits, an underscore and six digits; only the shape is checked, as the time differs
    // on each run.
    const QRegularExpression stamp(QStringLiteral("_\\d{8}_\\d{6}\\.pdf$"));
    const QString by_name = QFileInfo(store_source_pdf(source, "", "Παπαδόπουλος_Νίκος")).fileName();
    EXPECT_TRUE(by_name.startsWith(QStringLiteral("Παπαδ_πουλος_Ν_κος_"))) << by_name.toStdString();
    EXPECT_TRUE(stamp.match(by_name).hasMatch());
    // With neither code nor name, the source's own file name without its extension is used.
    const QString by_stem = QFileInfo(store_source_pdf(source)).fileName();
    EXPECT_TRUE(by_stem.startsWith(QStringLiteral("Κ_ρτα_ΔΕΕ_"))) << by_stem.toStdString();
    EXPECT_TRUE(stamp.match(by_stem).hasMatch());
    // This stem is a single accented letter, so nothing of it survives and the fixed fallback
    // takes over.
    const QString fallback = QFileInfo(store_source_pdf(make_pdf(QStringLiteral("ά.pdf")))).fileName();
    EXPECT_TRUE(fallback.startsWith(QStringLiteral("dee_document_"))) << fallback.toStdString();

    EXPECT_EQ(refusal([&] { store_source_pdf(sources.filePath(QStringLiteral("none.pdf"))); }),
              "Δεν βρέθηκε το PDF: " + QDir::toNativeSeparators(sources.filePath(QStringLiteral("none.pdf"))).toStdString());
}

TEST_F(StoredFiles, GeneratedCopiesOfTwoProtocolsKeepApart) {
    const QString first = make_pdf(QStringLiteral("out1.pdf"), "%PDF-1.7 first");
    // The upper-case extension is accepted, and the stored name still ends in ".pdf".
    const QString second = make_pdf(QStringLiteral("out2.PDF"), "%PDF-1.7 second");
    // Code and kind are the same in both calls, so only the last two arguments, "111" with "Β" and
    // "222" with "Α2", keep the second copy from replacing the first.
    const QString a = store_generated_pdf(first, "theory", "ΚΩΔ 1", "Παπάς", "111", "Β");
    const QString b = store_generated_pdf(second, "theory", "ΚΩΔ 1", "Παπάς", "222", "Α2");
    EXPECT_EQ(QFileInfo(a).fileName(), QStringLiteral("ΚΩΔ_1_111_Β_theory.pdf"));
    EXPECT_EQ(QFileInfo(b).fileName(), QStringLiteral("ΚΩΔ_1_222_Α2_theory.pdf"));
    write_file(first, "%PDF-1.7 again");
    EXPECT_EQ(store_generated_pdf(first, "theory", "ΚΩΔ 1", "Παπάς", "111", "Β"), a);
    EXPECT_EQ(read_file(a), "%PDF-1.7 again");
    EXPECT_EQ(read_file(b), "%PDF-1.7 second");
    EXPECT_EQ(generated_files().size(), 2);

    // Without a code the person's name leads, and without either the source's stem does. Empty
    // parts are left out together with their underscore.
    EXPECT_EQ(QFileInfo(store_generated_pdf(first, "practice", "", "Παπάς_Νίκος")).fileName(),
              QStringLiteral("Παπ_ς_Ν_κος_practice.pdf"));
    EXPECT_EQ(QFileInfo(store_generated_pdf(first, "practice", "", "", "", "B")).fileName(),
              QStringLiteral("out1_B_practice.pdf"));
    // Code, "111", "Β" and kind lead back to the path of a itself, so source and target are one
    // file. The empty name has no effect while a code is given.
    EXPECT_EQ(store_generated_pdf(a, "theory", "ΚΩΔ 1", "", "111", "Β"), a); // itself: nothing copied
}

// Each input that breaks two rules shows which is checked first: the kind, then existence, then
// the extension.
TEST_F(StoredFiles, GeneratedCopyRefusalsComeInOrderAndWriteNothing) {
    const QString text = make_pdf(QStringLiteral("notes.txt"));
    const QString bad_header = make_pdf(QStringLiteral("broken.pdf"), "<html>");
    const QString missing = sources.filePath(QStringLiteral("missing.txt"));
    EXPECT_EQ(refusal([&] { store_generated_pdf(missing, "receipt"); }), "Μη έγκυρο είδος παραγόμενου εγγράφου.");
    EXPECT_EQ(refusal([&] { store_generated_pdf(missing, "theory"); }), "Δεν βρέθηκε το PDF: " + QDir::toNativeSeparators(missing).toStdString());
    // notes.txt holds a valid PDF header, so this refusal comes from its name alone; broken.pdf
    // below is the reverse case.
    EXPECT_EQ(refusal([&] { store_generated_pdf(text, "theory"); }), "Το παραγόμενο αρχείο δεν είναι PDF.");
    EXPECT_EQ(refusal([&] { store_generated_pdf(bad_header, "theory"); }),
              "Το παραγόμενο αρχείο δεν έχει έγκυρη κεφαλίδα PDF.");
    // A folder exists but is not a file, and is reported as not found.
    EXPECT_EQ(refusal([&] { store_generated_pdf(sources.path(), "theory"); }),
              "Δεν βρέθηκε το PDF: " + QDir::toNativeSeparators(sources.path()).toStdString());
    EXPECT_TRUE(generated_files().isEmpty());
}

#ifndef _WIN32 // a full disk is imitated with a file size limit, which Windows does not have
TEST_F(StoredFiles, FailedCopyKeepsThePreviousCopyAndLeavesNoTemporaryFile) {
    const QString source = make_pdf(QStringLiteral("out.pdf"), "%PDF-1.7 first");
    const QString stored = store_generated_pdf(source, "theory", "ΚΩΔ");
    // Written before the limit applies. These 38 bytes exceed the limit of 20, while the 14 bytes
    // of the first copy would have fitted.
    write_file(source, "%PDF-1.7 second, longer than the first");
    {
        // The disk fills up half-way through the copy.
        const test::FileSizeLimit full(20);
        try {
            store_generated_pdf(source, "theory", "ΚΩΔ");
            ADD_FAILURE() << "stored past the limit";
        } catch (const StorageError& error) {
            // The system's reason in Greek, not its English text.
            EXPECT_TRUE(std::string(error.what()).ends_with(": το αρχείο ξεπερνά το μέγιστο μέγεθος που επιτρέπεται"))
                << error.what();
        }
    }
    // The old copy survives because new bytes go to a temporary file that is moved over the target
    // only once complete.
    EXPECT_EQ(read_file(stored), "%PDF-1.7 first");
    EXPECT_EQ(QDir(generated_documents_dir()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A folder where the target should be: the copy is written, the move fails, the
    // temporary file goes.
    const QString target = QDir(generated_documents_dir()).absoluteFilePath(QStringLiteral("ΑΛΛΟ_theory.pdf"));
    // The inner folder keeps the target from being empty, so it cannot be removed as an empty
    // folder to make way.
    QDir().mkpath(target + QStringLiteral("/blocker"));
    EXPECT_THROW(store_generated_pdf(source, "theory", "ΑΛΛΟ"), StorageError);
    // Only files are listed, so the blocking folder does not count and the one entry is the
    // earlier copy.
    EXPECT_EQ(QDir(generated_documents_dir()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // The next successful copy removes what killed copies of the same file left.
    const QString kept = QDir(generated_documents_dir()).absoluteFilePath(QStringLiteral("ΚΩΔ_theory.pdf"));
    // Two leftover forms must be recognised: a plain ".tmp" suffix and one with a random part
    // before it.
    write_file(kept + QStringLiteral(".tmp"), "%PDF half");
    write_file(kept + QStringLiteral(".x9Y8z7.tmp"), "%PDF half");
    EXPECT_EQ(store_generated_pdf(source, "theory", "ΚΩΔ"), kept);
    EXPECT_EQ(QDir(generated_documents_dir()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ΚΩΔ_theory.pdf")});
}
#endif

TEST_F(StoredFiles, FileHashIsUpperCaseSha256) {
    const QString empty = make_pdf(QStringLiteral("empty"), "");
    // The SHA-256 of no bytes at all: an empty file is hashed, not refused.
    EXPECT_EQ(file_sha256(empty), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    const QString abc = make_pdf(QStringLiteral("abc"), "abc");
    EXPECT_EQ(file_sha256(abc), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    // Larger than one read block.
    QByteArray big(3 * 1024 * 1024 + 17, 'a');
    // The 17 bytes beyond 3 MiB make the last read a partial one, so dropped or repeated bytes at
    // the end would change the hash.
    const QString large = make_pdf(QStringLiteral("large"), big);
    EXPECT_EQ(file_sha256(large),
              QCryptographicHash::hash(big, QCryptographicHash::Sha256).toHex().toUpper().toStdString());
    // A missing file must throw, not pass for an empty one.
    EXPECT_THROW(file_sha256(sources.filePath(QStringLiteral("none"))), StorageError);
}
