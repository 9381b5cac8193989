// The lesson book's look: the named styles keep their colours and fonts, and no widget of the
// main window or of the lesson table is laid out through a style sheet (Qt's style sheet style
// matches its rules against every widget it polishes, which made a table of rows slow to build).
#include "main_window_fixture.h"
#include "ui/app_style.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QScrollBar>
#include <QStyle>
#include <QThreadPool>

#include <utility>

namespace {

using korvel::testing::MainWindowTest;

class AppStyleTest : public MainWindowTest {};

struct Expected {
    const char* object_name;
    const char* style_name;
    QColor text;
    QColor background; // invalid: not filled
    int point_size;
    bool bold;
};

TEST_F(AppStyleTest, NamedStylesKeepTheirColoursAndFonts) {
    const QColor navy(0x17, 0x36, 0x5d);
    const Expected cases[] = {
        {"title_banner", "Title", Qt::white, navy, 15, true},
        {"status_bar", "Status", navy, QColor(0xd9, 0xe4, 0xef), 9, false},
        {"total_hours", "TotalHours", navy, {}, 10, true},
        {"two_category_indicator", "Indicator", QColor(0xb9, 0x1c, 0x1c), QColor(0xfe, 0xe2, 0xe2), 10, true},
    };
    for (const Expected& expected : cases) {
        SCOPED_TRACE(expected.object_name);
        auto* widget = find<QWidget>(QString::fromLatin1(expected.object_name));
        ASSERT_NE(widget, nullptr);
        widget->ensurePolished();
        EXPECT_EQ(widget->property("kstyle").toString(), QString::fromLatin1(expected.style_name));
        EXPECT_EQ(widget->palette().color(QPalette::WindowText), expected.text);
        if (expected.background.isValid()) {
            EXPECT_EQ(widget->palette().color(QPalette::Window), expected.background);
        }
        EXPECT_EQ(widget->font().pointSize(), expected.point_size);
        EXPECT_EQ(widget->font().bold(), expected.bold);
        EXPECT_EQ(widget->font().family(), korvel::ui::ui_font_family());
    }
    // The candidate card is white inside its frame; the window around it keeps the window colour.
    EXPECT_EQ(window_->candidate_panel()->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(window_->palette().color(QPalette::Window), QColor(0xed, 0xf1, 0xf5));

    // A declaration button changes its style as its state changes, and back.
    auto* button = new QPushButton(QStringLiteral("Δήλωση"), window_.get());
    korvel::ui::set_style_name(button, "Ready");
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(0x16, 0x65, 0x34));
    EXPECT_TRUE(button->font().bold());
    korvel::ui::set_style_name(button, "Warning");
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(0x9a, 0x34, 0x12));
    korvel::ui::set_style_name(button, "");
    EXPECT_EQ(button->palette().color(QPalette::ButtonText), window_->palette().color(QPalette::ButtonText));
    EXPECT_FALSE(button->font().bold());
}

TEST_F(AppStyleTest, NoWidgetIsStyledThroughAStyleSheet) {
    choose_category(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
    ASSERT_GT(table()->row_count(), 0);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    const QList<QWidget*> widgets = window_->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        EXPECT_FALSE(widget->style()->inherits("QStyleSheetStyle"))
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
}

// The first and last row of the handle along a vertical scroll bar's middle, or (-1, -1).
std::pair<int, int> handle_span(QScrollBar* bar) {
    const QColor handle(0xc5, 0xcf, 0xda);
    const QImage image = bar->grab().toImage();
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(image.width() / 2, y) == handle) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    return {first, last};
}

// The scroll bars are flat and drawn where Fusion places their parts, so the handle is where the
// pointer finds it; and painting the window starts no worker threads (Qt's raster engine hands
// tall strokes and gradient fills to a thread pool span by span, which on the office's two-core
// machines cost more than the drawing and slowed every paint, the first one most).
TEST_F(AppStyleTest, ScrollBarsAreFlatAndPaintingStartsNoThreads) {
    window_->resize(1100, 700);
    choose_category(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
    window_->toggle_theory_help(); // the rows then need a scroll bar
    QTest::qWait(20);

    QThreadPool::globalInstance()->waitForDone(); // and its threads gone
    const auto threads = [] {
#ifdef __linux__
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
#else
        return qsizetype{1}; // the threads of a process are counted on Linux only
#endif
    };
    const qsizetype before = threads();
    ASSERT_GT(before, 0);
    const QImage window_image = window_->grab().toImage();
    EXPECT_FALSE(window_image.isNull());
    EXPECT_EQ(threads(), before);

    QScrollBar* bar = table()->scroll_area()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    const auto [top_first, top_last] = handle_span(bar);
    bar->setValue(bar->maximum());
    const auto [end_first, end_last] = handle_span(bar);
    ASSERT_GE(top_first, 0) << "no handle drawn at the top";
    ASSERT_GE(end_first, 0) << "no handle drawn at the end";
    EXPECT_GT(top_last - top_first, 10);
    EXPECT_LT(top_first, bar->width() + 2);                // right below the arrow
    EXPECT_GT(end_last, bar->height() - bar->width() - 3); // right above the other
    EXPECT_EQ(end_last - end_first, top_last - top_first);
    EXPECT_EQ(bar->grab().toImage().pixelColor(bar->width() / 2, top_first + 2), QColor(0xe8, 0xec, 0xf1)); // groove
    EXPECT_EQ(threads(), before);
}

} // namespace
