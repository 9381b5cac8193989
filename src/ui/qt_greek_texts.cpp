/*
 * Gives Qt's own texts a Greek form through a translator that holds its whole dictionary in code.
 * Once installed, Qt hands each text it is about to show to translate(), which looks it up in a
 * table built on the first lookup and constant afterwards. A text the table lacks comes back as a
 * null string, and Qt then shows the source text. The application object owns the translator, so
 * both live equally long.
 */
#include "ui/qt_greek_texts.h"

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>

namespace korvel::ui {
namespace {

// Qt's source texts, whatever their context, and their Greek form. Mnemonics are dropped:
// the Greek forms read better without them and no shortcut of ours depends on them.
const QHash<QString, QString>& greek_texts() {
    // Keys match character for character, including ampersands, dots and line breaks, which is why
    // "OK" and "&OK" both stand here. A source text that differs by one character stays in
    // English. Keep %1 in the Greek form wherever the key has it, since Qt puts the file name
    // there after the lookup. If a key is entered twice, the later entry wins.
    static const QHash<QString, QString> texts = {
        // Standard buttons (QPlatformTheme, QDialogButtonBox, QMessageBox)
        {"OK", "Εντάξει"},
        {"&OK", "Εντάξει"},
        {"Save", "Αποθήκευση"},
        {"&Save", "Αποθήκευση"},
        {"Save All", "Αποθήκευση όλων"},
        {"Open", "Άνοιγμα"},
        {"&Open", "Άνοιγμα"},
        {"&Yes", "Ναι"},
        {"Yes", "Ναι"},
        {"Yes to &All", "Ναι σε όλα"},
        {"&No", "Όχι"},
        {"No", "Όχι"},
        {"N&o to All", "Όχι σε όλα"},
        {"Abort", "Διακοπή"},
        {"Retry", "Επανάληψη"},
        {"Ignore", "Παράβλεψη"},
        {"Close", "Κλείσιμο"},
        {"&Close", "Κλείσιμο"},
        {"Cancel", "Άκυρο"},
        {"&Cancel", "Άκυρο"},
        {"Discard", "Απόρριψη"},
        {"Don't Save", "Χωρίς αποθήκευση"},
        {"Close without Saving", "Κλείσιμο χωρίς αποθήκευση"},
        {"Help", "Βοήθεια"},
        {"Apply", "Εφαρμογή"},
        {"Reset", "Επαναφορά"},
        {"Restore Defaults", "Επαναφορά προεπιλογών"},
        {"Show Details...", "Εμφάνιση λεπτομερειών..."},
        {"Hide Details...", "Απόκρυψη λεπτομερειών..."},
        {"What's This?", "Τι είναι αυτό;"},
        // File dialog
        {"Look in:", "Αναζήτηση σε:"},
        {"Back", "Πίσω"},
        {"Forward", "Εμπρός"},
        {"Parent Directory", "Γονικός φάκελος"},
        {"Create New Folder", "Νέος φάκελος"},
        {"List View", "Προβολή λίστας"},
        {"Detail View", "Προβολή λεπτομερειών"},
        {"File &name:", "Όνομα αρχείου:"},
        {"File name:", "Όνομα αρχείου:"},
        {"Files of type:", "Τύπος αρχείων:"},
        {"Directory:", "Φάκελος:"},
        {"&Choose", "Επιλογή"},
        {"Save As", "Αποθήκευση ως"},
        {"Find Directory", "Επιλογή φακέλου"},
        {"&Rename", "Μετονομασία"},
        {"&Delete", "Διαγραφή"},
        {"Show &hidden files", "Εμφάνιση κρυφών αρχείων"},
        {"&New Folder", "Νέος φάκελος"},
        {"New Folder", "Νέος φάκελος"},
        {"All Files (*)", "Όλα τα αρχεία (*)"},
        {"Directories", "Φάκελοι"},
        {"Recent Places", "Πρόσφατες θέσεις"},
        {"My Computer", "Υπολογιστής"},
        {"Computer", "Υπολογιστής"},
        {"Go back", "Πίσω"},
        {"Go forward", "Εμπρός"},
        {"Go to the parent directory", "Μετάβαση στον γονικό φάκελο"},
        {"Create a New Folder", "Δημιουργία νέου φακέλου"},
        {"Change to list view mode", "Προβολή λίστας"},
        {"Change to detail view mode", "Προβολή λεπτομερειών"},
        {"Sidebar", "Πλευρική στήλη"},
        {"List of places and bookmarks", "Θέσεις και σελιδοδείκτες"},
        {"Files", "Αρχεία"},
        {"%1 already exists.\nDo you want to replace it?", "Το %1 υπάρχει ήδη.\nΝα αντικατασταθεί;"},
        {"%1\nFile not found.\nPlease verify the correct file name was given.",
         "%1\nΤο αρχείο δεν βρέθηκε.\nΕλέγξτε ότι το όνομα του αρχείου είναι σωστό."},
        {"%1\nDirectory not found.\nPlease verify the correct directory name was given.",
         "%1\nΟ φάκελος δεν βρέθηκε.\nΕλέγξτε ότι το όνομα του φακέλου είναι σωστό."},
        {"Are you sure you want to delete '%1'?", "Να διαγραφεί το «%1»;"},
        {"Could not delete directory.", "Ο φάκελος δεν διαγράφηκε."},
        {"'%1' is write protected.\nDo you want to delete it anyway?",
         "Το «%1» προστατεύεται από εγγραφή.\nΝα διαγραφεί παρ' όλα αυτά;"},
        {"Delete", "Διαγραφή"},
        {"Invalid filename", "Μη έγκυρο όνομα αρχείου"},
        // File system model and icon provider
        {"Name", "Όνομα"},
        {"Size", "Μέγεθος"},
        {"Type", "Τύπος"},
        {"Kind", "Τύπος"},
        {"Date Modified", "Τροποποίηση"},
        {"Drive", "Μονάδα δίσκου"},
        {"Folder", "Φάκελος"},
        {"File Folder", "Φάκελος"},
        {"Alias", "Συντόμευση"},
        {"Shortcut", "Συντόμευση"},
        {"File", "Αρχείο"},
        {"%1 File", "Αρχείο %1"},
        {"Unknown", "Άγνωστο"},
        // Text fields' own menus (the edit menu of the application replaces them, but a
        // field outside its reach must not speak English either)
        {"&Undo", "Αναίρεση"},
        {"&Redo", "Επανάληψη"},
        {"Cu&t", "Αποκοπή"},
        {"&Copy", "Αντιγραφή"},
        {"&Paste", "Επικόλληση"},
        {"Select All", "Επιλογή όλων"},
        {"&Select All", "Επιλογή όλων"},
        {"Copy &Link Location", "Αντιγραφή διεύθυνσης"},
        {"&Step up", "Αύξηση"},
        {"Step &down", "Μείωση"},
        // Scroll bar menu
        {"Scroll here", "Κύλιση εδώ"},
        {"Left edge", "Αριστερό άκρο"},
        {"Top", "Αρχή"},
        {"Right edge", "Δεξί άκρο"},
        {"Bottom", "Τέλος"},
        {"Page left", "Σελίδα αριστερά"},
        {"Page up", "Σελίδα επάνω"},
        {"Page right", "Σελίδα δεξιά"},
        {"Page down", "Σελίδα κάτω"},
        {"Scroll left", "Κύλιση αριστερά"},
        {"Scroll up", "Κύλιση επάνω"},
        {"Scroll right", "Κύλιση δεξιά"},
        {"Scroll down", "Κύλιση κάτω"},
    };
    return texts;
}

// Overrides the lookup itself, so no translation file is loaded and the base class holds no data.
class GreekQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    // The context is ignored, so one source text has one Greek form in every dialog, and also
    // answers a tr() call of the application that uses the same words. The count n is ignored too:
    // the table has no plural forms.
    QString translate(const char* context, const char* source_text, const char* disambiguation, int n) const override {
        Q_UNUSED(context);
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // A missing source text gets the same null answer as an unknown one.
        if (source_text == nullptr) {
            return {};
        }
        // value() returns a null QString for a missing key, and null is what tells Qt to go on to
        // the next translator and finally to the source text. "&Yes" gives "Ναι", while a key that
        // is not listed stays as Qt wrote it. An empty but non-null string would count as a
        // translation and show a blank label.
        return greek_texts().value(QString::fromUtf8(source_text));
    }

    // The base class reports itself empty because no file was loaded, and Qt does not announce a
    // language change for an empty translator. Answering false makes the installation count.
    bool isEmpty() const override { return false; }
};

} // namespace

// The flag is kept for the whole process and is not guarded against concurrent calls, so call this
// from the main thread.
void install_greek_qt_texts(QCoreApplication& app) {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    // installTranslator() does not take ownership. The application as parent keeps the object
    // alive as long as texts may be asked for and deletes it at the end.
    QCoreApplication::installTranslator(new GreekQtTexts(&app));
}

} // namespace korvel::ui
