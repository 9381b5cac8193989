#include "helper/pdf_identity.h"

#include "core/native_module.h"
#include "helper/helper_errors.h"
#include "helper/pdf_identity_detail.h"
#include "mupdf/bounded_context.h"
#include "mupdf/mupdf_library.h"
#include "platform/ocr.h"

#include <QDir>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <exception>
#include <optional>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace korvel::helper {

namespace {

// The labels that can stand right after the surname's value on the same line or the next one.
const char* const NEXT_FIELD = R"((?:ΟΝΟΜΑ(?:\s+(?:ΠΑΤΕΡΑ|ΜΗΤΕΡΑΣ))?|ΠΑΤΡΩΝΥΜΟ|ΜΗΤΡΩΝΥΜΟ|ΗΜΕΡΟΜΗΝΙΑ)"
                               R"(|ΗΜΕΡ\.?(?:\s+ΓΕΝΝΗΣΗΣ)?|Α\.?\s*Φ\.?\s*Μ\.?|ΑΔΤ|ΑΡΙΘΜΟΣ|ΚΙΝΗΤΟ|ΤΗΛΕΦΩΝΟ|ΔΙΕΥΘΥΝΣΗ)"
                               R"(|ΤΟΠΟΣ|EMAIL|E-MAIL))";

// Everything that cannot be part of a surname as the portal stores it.
const char* const NOT_SURNAME_CHARACTER = R"([^A-ZΑ-ΩΆΈΉΊΌΎΏΪΫa-zα-ωάέήίόύώϊϋΐΰ'’\-\s])";

constexpr float OCR_SCALE = 2.0f;
constexpr int MAX_OCR_PAGES = 6;
// Pixels of one page image for recognition: an A2 sheet at 144 dots per inch; a declaration
// is A4 (2 million). A larger page is not rendered: it ends the recognition as a failure would.
constexpr double MAX_OCR_PIXELS = 8.5e6;

// Printed labels come in any letter case, Greek as Latin, with the final sigma matching Σ and σ.
// A pattern per call: QRegularExpression objects are not to be shared between the helper's
// worker threads, and identity extraction runs once per certified PDF.
QRegularExpression pattern(const QString& source, bool dot_matches_line_breaks = false) {
    QRegularExpression::PatternOptions options =
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;
    if (dot_matches_line_breaks) {
        options |= QRegularExpression::DotMatchesEverythingOption;
    }
    return QRegularExpression(source, options);
}

QString qt(const char* utf8) {
    return QString::fromUtf8(utf8);
}

std::string utf8_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Before any document is opened: a broken installation is the helper's error, not an end.
void load_mupdf() {
    try {
        load_mupdf_library();
    } catch (const NativeModuleError& error) {
        throw AutomationError(error.what());
    }
}

// A bounded, quiet MuPDF context with one PDF open, closed with the object however the caller
// leaves. Only plain C state changes inside fz_try, so no C++ destructor is ever skipped by
// MuPDF's longjmp.
class MupdfDocument {
public:
    explicit MupdfDocument(const std::filesystem::path& path) : ctx_(bounded_.get()) {
        if (ctx_ == nullptr) {
            return;
        }
        const std::string file = utf8_path(path);
        fz_stream* stream = nullptr;
        fz_document* doc = nullptr;
        int pages = 0;
        bool opened = false;
        fz_var(stream);
        fz_var(doc);
        fz_var(pages);
        fz_var(opened);
        fz_try(ctx_) {
            // Always the PDF interpreter, whatever the file is called: MuPDF's other formats have
            // no business reading a certified declaration.
            stream = fz_open_file(ctx_, file.c_str());
            doc = &pdf_open_document_with_stream(ctx_, stream)->super;
            if (!fz_needs_password(ctx_, doc) || fz_authenticate_password(ctx_, doc, "")) {
                pages = fz_count_pages(ctx_, doc);
                opened = true;
            }
        }
        fz_always(ctx_) {
            fz_drop_stream(ctx_, stream);
        }
        fz_catch(ctx_) {
            opened = false;
        }
        doc_ = doc;
        page_count_ = opened ? pages : 0;
        opened_ = opened;
    }
    ~MupdfDocument() {
        if (ctx_ != nullptr) {
            fz_drop_document(ctx_, doc_);
        }
    }
    MupdfDocument(const MupdfDocument&) = delete;
    MupdfDocument& operator=(const MupdfDocument&) = delete;

    bool is_open() const { return opened_; }
    int page_count() const { return page_count_; }
    // Whether the file went past a bound of its context (memory, a page's text or work).
    bool bound_reached() const { return bounded_.bound_reached(); }

    // The plain text of one page in reading order; false when MuPDF could not read it.
    bool page_text(int index, std::string& text) {
        fz_page* page = nullptr;
        fz_stext_page* stext = nullptr;
        fz_device* device = nullptr;
        fz_device* bounded_device = nullptr;
        fz_buffer* buffer = nullptr;
        fz_output* out = nullptr;
        bool failed = false;
        fz_var(page);
        fz_var(stext);
        fz_var(device);
        fz_var(bounded_device);
        fz_var(buffer);
        fz_var(out);
        fz_try(ctx_) {
            buffer = fz_new_buffer(ctx_, 4096);
            out = fz_new_output_with_buffer(ctx_, buffer);
            fz_stext_options options = {};
            page = fz_load_page(ctx_, doc_, index);
            bounded_.check_page_content(page);
            // What fz_new_stext_page_from_page does, through a device that stops past the page's
            // bounds.
            stext = fz_new_stext_page(ctx_, fz_bound_page(ctx_, page));
            device = fz_new_stext_device(ctx_, stext, &options);
            bounded_device = bounded_.new_page_device(device);
            fz_run_page_contents(ctx_, page, bounded_device, MUPDF_IDENTITY, nullptr);
            fz_close_device(ctx_, bounded_device);
            if (bounded_.bound_reached()) {
                fz_throw(ctx_, FZ_ERROR_ABORT, "bound reached");
            }
            fz_print_stext_page_as_text(ctx_, out, stext);
            fz_close_output(ctx_, out);
        }
        fz_always(ctx_) {
            fz_drop_output(ctx_, out);
            fz_drop_device(ctx_, bounded_device);
            fz_drop_device(ctx_, device);
            fz_drop_stext_page(ctx_, stext);
            fz_drop_page(ctx_, page);
        }
        fz_catch(ctx_) {
            failed = true;
        }
        if (!failed) {
            unsigned char* data = nullptr;
            const size_t size = fz_buffer_storage(ctx_, buffer, &data);
            text.assign(reinterpret_cast<const char*>(data), size);
        }
        fz_drop_buffer(ctx_, buffer);
        return !failed;
    }

    enum class Render { Done, TooLarge, Failed };

    // Renders one page at `scale` into a PNG file. TooLarge: the image would pass MAX_OCR_PIXELS,
    // or the page went past a bound of the context. Failed: MuPDF's message in `failure`.
    Render render_png(int index, float scale, const std::filesystem::path& png, std::string& failure) {
        const std::string file = utf8_path(png);
        fz_page* page = nullptr;
        fz_pixmap* pixmap = nullptr;
        fz_device* device = nullptr;
        fz_device* bounded_device = nullptr;
        bool failed = false;
        bool too_large = false;
        fz_var(page);
        fz_var(pixmap);
        fz_var(device);
        fz_var(bounded_device);
        fz_var(too_large);
        fz_try(ctx_) {
            page = fz_load_page(ctx_, doc_, index);
            bounded_.check_page_content(page);
            // What fz_new_pixmap_from_page does, once the image's size is known to be sane and
            // through a device that stops past the page's bounds.
            const fz_matrix ctm = fz_scale(scale, scale);
            const fz_irect box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx_, page), ctm));
            const double pixels = static_cast<double>(box.x1 - box.x0) * static_cast<double>(box.y1 - box.y0);
            if (fz_is_empty_irect(box) || pixels > MAX_OCR_PIXELS) {
                too_large = true;
                fz_throw(ctx_, FZ_ERROR_ABORT, "page too large");
            }
            pixmap = fz_new_pixmap_with_bbox(ctx_, fz_device_gray(ctx_), box, nullptr, 0);
            fz_clear_pixmap_with_value(ctx_, pixmap, 0xFF);
            device = fz_new_draw_device(ctx_, ctm, pixmap);
            bounded_device = bounded_.new_page_device(device);
            fz_run_page(ctx_, page, bounded_device, MUPDF_IDENTITY, nullptr);
            fz_close_device(ctx_, bounded_device);
            if (bounded_.bound_reached()) {
                fz_throw(ctx_, FZ_ERROR_ABORT, "bound reached");
            }
            // Stored in the PNG, so that the recognition knows the size of the print.
            fz_set_pixmap_resolution(ctx_, pixmap, static_cast<int>(72 * scale), static_cast<int>(72 * scale));
            fz_save_pixmap_as_png(ctx_, pixmap, file.c_str());
        }
        fz_always(ctx_) {
            fz_drop_device(ctx_, bounded_device);
            fz_drop_device(ctx_, device);
            fz_drop_pixmap(ctx_, pixmap);
            fz_drop_page(ctx_, page);
        }
        fz_catch(ctx_) {
            failed = true;
        }
        if (!failed) {
            return Render::Done;
        }
        if (too_large || bounded_.bound_reached()) {
            return Render::TooLarge;
        }
        failure = fz_caught_message(ctx_);
        return Render::Failed;
    }

private:
    BoundedMupdfContext bounded_;
    fz_context* ctx_ = nullptr;
    fz_document* doc_ = nullptr;
    int page_count_ = 0;
    bool opened_ = false;
};

// The digits after the first ΑΦΜ label that has digits after it, separators dropped; none when
// no label has.
std::optional<QString> labelled_tax_digits(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const QString plain = detail::without_accents(QString::fromStdString(text));
    const QRegularExpressionMatch match =
        pattern(qt(R"(Α\.?\s*Φ\.?\s*Μ\.?\s*[:\-]?\s*([0-9][0-9\s.\-]{7,14}[0-9]))")).match(plain);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    QString digits = match.captured(1);
    digits.remove(pattern(qt("[^0-9]")));
    return digits;
}

// A tax number has nine digits: anything else is a misreading, and no number beats a wrong one.
std::string tax_id_of(const QString& digits) {
    return digits.size() == 9 ? digits.toStdString() : std::string();
}

QString join_pages(const QStringList& pages) {
    return pages.join(QStringLiteral("\n\n"));
}

} // namespace

namespace detail {

QString without_accents(const QString& text) {
    const QList<uint> decomposed = text.normalized(QString::NormalizationForm_D).toUcs4();
    QList<uint> kept;
    kept.reserve(decomposed.size());
    for (const uint c : decomposed) {
        if (QChar::category(char32_t(c)) != QChar::Mark_NonSpacing) {
            kept.push_back(c);
        }
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

QString clean_field_value(const QString& value) {
    QString cleaned = value;
    cleaned.replace(QChar(0), QChar(' '));
    cleaned.remove(pattern(qt(R"(^[\s:;,.\-–—]+|[\s:;,.\-–—]+$)")));
    cleaned.replace(pattern(qt(R"(\s+)")), QStringLiteral(" "));
    return cleaned.trimmed();
}

std::string read_embedded_text(const std::filesystem::path& pdf) {
    load_mupdf();
    MupdfDocument document(pdf);
    if (!document.is_open()) {
        return {};
    }
    QStringList pages;
    for (int i = 0; i < document.page_count(); ++i) {
        std::string text;
        if (!document.page_text(i, text)) {
            return {};
        }
        pages.push_back(QString::fromStdString(text));
    }
    return join_pages(pages).toStdString();
}

std::string recognize_image(const std::filesystem::path& image, const std::string& language) {
    return platform::recognize_png(image, language);
}

RecognisedPages read_with_windows_ocr(const std::filesystem::path& pdf, int max_pages, const StatusCallback& status) {
    load_mupdf();
    MupdfDocument document(pdf);
    if (!document.is_open()) {
        return {};
    }
    const int count = std::min(document.page_count(), max_pages);
    if (count <= 0) {
        return {};
    }
    // The page images live only here and go with the folder, however this function ends.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kyvra-ocr-XXXXXX"));
    if (!folder.isValid()) {
        throw AutomationError("Δεν ήταν δυνατή η δημιουργία προσωρινού φακέλου για την αναγνώριση κειμένου: " +
                              folder.errorString().toStdString());
    }
    const std::filesystem::path folder_path = std::filesystem::path(folder.path().toStdU16String());

    QStringList texts;
    RecognisedPages pages;
    bool tax_id_seen = false;
    for (int n = 1; n <= count; ++n) {
        if (status) {
            status("Τοπική αναγνώριση κειμένου PDF, σελίδα " + std::to_string(n) + "/" + std::to_string(count) + "…");
        }
        const std::filesystem::path image = folder_path / ("page-" + std::to_string(n) + ".png");
        std::string failure;
        const MupdfDocument::Render rendered = document.render_png(n - 1, OCR_SCALE, image, failure);
        if (rendered != MupdfDocument::Render::Done) {
            // Past the bounds no declaration reaches, or a damaged page (a broken page tree, a
            // missing page): the PDF is unreadable from here on, and an unreadable PDF gives no
            // identity rather than an error. What the earlier pages gave still counts.
            break;
        }
        std::string text;
        try {
            text = recognize_image(image, "el");
        } catch (const std::exception&) {
            // What the earlier pages gave is still worth reading.
            break;
        }
        texts.push_back(QString::fromStdString(text));
        if (const std::optional<QString> digits = labelled_tax_digits(text); digits && !tax_id_seen) {
            tax_id_seen = true;
            pages.tax_id = tax_id_of(*digits);
            if (pages.tax_id.empty()) {
                // The Greek model alone now and then doubles or adds a digit in bold print
                // ("1111222333" for 111222333); with the English model beside it, digits read
                // true. Only the number is taken from that reading: the names stay Greek-only.
                try {
                    pages.tax_id = tax_id_of(labelled_tax_digits(recognize_image(image, "el+en")).value_or(QString()));
                } catch (const std::exception&) {
                }
            }
        }
        if (!extract_surname_from_text(text).empty()) {
            break;
        }
    }
    pages.text = join_pages(texts).toStdString();
    return pages;
}

} // namespace detail

std::string extract_surname_from_text(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const QString plain = detail::without_accents(QString::fromStdString(text));
    const QRegularExpression not_surname = pattern(qt(NOT_SURNAME_CHARACTER));

    // The labelled value runs until the next label of the form, a blank line or the end.
    const QRegularExpression labelled = pattern(qt(R"(ΕΠΩΝΥΜΟ\s*(?:ΥΠΟΨΗΦΙΟΥ)?\s*[:\-]?\s*(.+?)(?=(?:\s+|\n))") +
                                                    qt(NEXT_FIELD) + qt(R"(\s*[:\-]|\n\s*\n|$))"),
                                                true);
    const QRegularExpressionMatch label = labelled.match(plain);
    if (label.hasMatch()) {
        QString value = label.captured(1);
        // A wide gap is the edge of the value's column: what follows belongs to its neighbour.
        const qsizetype gap = value.indexOf(pattern(qt(R"(\s{2,})")));
        if (gap >= 0) {
            value.truncate(gap);
        }
        value = detail::clean_field_value(value);
        value.remove(not_surname);
        return detail::clean_field_value(value).toStdString();
    }

    // Declarations that print "ΥΠΟΨΗΦΙΟΣ: surname name" start with the surname.
    const QRegularExpressionMatch line =
        pattern(qt(R"((?:^|\n)\s*ΥΠΟΨΗΦΙΟΣ\s*[:\-]?\s*([^\r\n|]{2,160}))")).match(plain);
    if (!line.hasMatch()) {
        return {};
    }
    QString value = detail::clean_field_value(line.captured(1));
    value.replace(not_surname, QStringLiteral(" "));
    const QStringList words = value.split(pattern(qt(R"(\s+)")), Qt::SkipEmptyParts);
    return words.isEmpty() ? std::string() : detail::clean_field_value(words.first()).toStdString();
}

std::string extract_tax_id_from_text(const std::string& text) {
    return tax_id_of(labelled_tax_digits(text).value_or(QString()));
}

CandidateIdentity extract_candidate_identity(const std::filesystem::path& pdf, const StatusCallback& status) {
    const std::string embedded = detail::read_embedded_text(pdf);
    const std::string surname = extract_surname_from_text(embedded);
    const std::string tax_id = extract_tax_id_from_text(embedded);
    if (!surname.empty()) {
        return {surname, tax_id, "pdf_text"};
    }

    if (status) {
        status("Το PDF δεν έχει αναγνώσιμο κείμενο. Εκτέλεση τοπικού ελληνικού OCR…");
    }
    const detail::RecognisedPages recognised = detail::read_with_windows_ocr(pdf, MAX_OCR_PAGES, status);
    // Pages that gave nothing still leave their blank-line separators: only text that has something
    // printable in it counts as read by recognition.
    const bool read_something = !QString::fromStdString(recognised.text).trimmed().isEmpty();
    return {extract_surname_from_text(recognised.text), recognised.tax_id.empty() ? tax_id : recognised.tax_id,
            read_something ? "windows_ocr" : "none"};
}

} // namespace korvel::helper
