#include "ui/app_style.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <utility>

// The look is made of palettes and fonts set on the widgets themselves and a thin layer over
// Fusion for what a palette cannot say (the group boxes' frames and titles, the buttons' padding,
// flat scroll bars).
// An application-wide style sheet would say the same in fewer lines, but Qt then matches every
// rule against every widget as it is polished and lays out through its slower style: that cost
// came back with every row of the lesson and practice tables.

namespace korvel::ui {

namespace {

const QColor WINDOW(0xed, 0xf1, 0xf5);
const QColor WHITE(0xff, 0xff, 0xff);
const QColor BORDER(0xb8, 0xc4, 0xd0);
const QColor NAVY(0x17, 0x36, 0x5d);
const QColor READ_ONLY(0xf4, 0xf6, 0xf8);
// Scroll bars: a plain groove, a handle that darkens under the pointer or while dragged.
const QColor SCROLL_GROOVE(0xe8, 0xec, 0xf1);
const QColor SCROLL_HANDLE(0xc5, 0xcf, 0xda);
const QColor SCROLL_HANDLE_ACTIVE(0xa7, 0xb5, 0xc4);

// One named style: what it changes. An invalid colour or a zero size leaves the value inherited.
struct NamedStyle {
    const char* name = "";
    QColor text;
    QColor background;
    int point_size = 0;
    bool bold = false;
    bool italic = false;
    QMargins padding;
};

const QColor NONE; // an invalid colour: the inherited one

// Labels: name, text, background, point size, bold, italic, padding.
const NamedStyle LABEL_STYLES[] = {
    {"Title", WHITE, NAVY, 15, true, false, {12, 12, 12, 12}},
    {"Header", WHITE, NAVY, 9, true, false, {6, 6, 6, 6}},
    {"White", NONE, WHITE, 0, false, false, {}},
    {"Status", NAVY, QColor(0xd9, 0xe4, 0xef), 0, false, false, {7, 7, 7, 7}},
    {"Indicator", QColor(0xb9, 0x1c, 0x1c), QColor(0xfe, 0xe2, 0xe2), 10, true, false, {10, 6, 10, 6}},
    {"TotalHours", NAVY, NONE, 10, true, false, {}},
    {"Note", QColor(0x33, 0x41, 0x55), NONE, 9, false, true, {}},
    {"Grey", QColor(0x5b, 0x67, 0x73), NONE, 0, false, false, {}},
    {"PaneHeader", NONE, NONE, 11, true, false, {}},
    {"MonthTitle", NONE, NONE, 11, true, false, {}},
    {"DayName", NONE, NONE, 9, true, false, {}},
};

// Buttons; every button has 4 px above and below its text and 10 px beside it unless its style
// says otherwise (a null padding).
const NamedStyle BUTTON_STYLES[] = {
    {"Accent", NONE, NONE, 10, true, false, {}},
    {"Ready", QColor(0x16, 0x65, 0x34), NONE, 9, true, false, {}},
    {"Warning", QColor(0x9a, 0x34, 0x12), NONE, 9, true, false, {}},
    {"Day", NONE, NONE, 0, false, false, {2, 4, 2, 4}},
    {"Picker", NONE, NONE, 0, false, false, {2, 2, 2, 2}},
};
const QMargins BUTTON_PADDING(10, 4, 10, 4);

template <std::size_t N>
const NamedStyle* find_style(const NamedStyle (&table)[N], const QString& name) {
    for (const NamedStyle& style : table) {
        if (name == QLatin1String(style.name)) {
            return &style;
        }
    }
    return nullptr;
}

QString style_name_of(const QWidget* widget) {
    return widget != nullptr ? widget->property("kstyle").toString() : QString();
}

QFont styled_font(int point_size, bool bold, bool italic) {
    QFont font; // only what is set here is taken; the rest comes from the parent
    if (point_size > 0) {
        font.setPointSize(point_size);
    }
    if (bold) {
        font.setBold(true);
    }
    if (italic) {
        font.setItalic(true);
    }
    return font;
}

// The title of a "Card" (11 pt) or "Plain" (9 pt) group box, bold; the box's contents keep the
// application font.
QFont group_title_font(bool card) {
    QFont font = QApplication::font();
    font.setPointSize(card ? 11 : 9);
    font.setBold(true);
    return font;
}

enum class GroupFrame { None, Card, Plain };

// Which of the two named frames a group box has.
GroupFrame group_frame(const QWidget* widget) {
    if (qobject_cast<const QGroupBox*>(widget) == nullptr) {
        return GroupFrame::None;
    }
    const QString name = style_name_of(widget);
    if (name == QLatin1String("Card")) {
        return GroupFrame::Card;
    }
    return name == QLatin1String("Plain") ? GroupFrame::Plain : GroupFrame::None;
}

// A one-pixel frame around `rect`, drawn as four filled strips. The scroll bars are drawn with
// solid fills only: Fusion's gradients and shaded lines along a tall bar made Qt's raster engine
// hand the spans to worker threads, which on a two-core machine cost more than the drawing and
// slowed every other paint of the window besides.
void frame_rect(QPainter* painter, const QRect& rect, const QColor& colour) {
    painter->fillRect(rect.left(), rect.top(), rect.width(), 1, colour);
    painter->fillRect(rect.left(), rect.bottom(), rect.width(), 1, colour);
    painter->fillRect(rect.left(), rect.top() + 1, 1, rect.height() - 2, colour);
    painter->fillRect(rect.right(), rect.top() + 1, 1, rect.height() - 2, colour);
}

class KorvelStyle : public QProxyStyle {
public:
    explicit KorvelStyle(QStyle* base) : QProxyStyle(base) {}

    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        if (auto* edit = qobject_cast<QLineEdit*>(widget); edit != nullptr && edit->isReadOnly()) {
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, READ_ONLY);
            edit->setPalette(palette);
        }
    }
    using QProxyStyle::polish;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        const GroupFrame frame_kind = control == CC_GroupBox ? group_frame(widget) : GroupFrame::None;
        if (frame_kind == GroupFrame::None) {
            return QProxyStyle::subControlRect(control, option, sub, widget);
        }
        const bool card = frame_kind == GroupFrame::Card;
        // The frame starts below a top margin that holds the title, 8 px from the left edge
        // with 4 px beside its text.
        const QRect frame = option->rect.adjusted(0, card ? 16 : 14, 0, 0);
        switch (sub) {
        case SC_GroupBoxFrame:
            return frame;
        case SC_GroupBoxContents:
            return frame.adjusted(1, 1, -1, -1);
        case SC_GroupBoxLabel: {
            const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
            const QFontMetrics metrics(group_title_font(card));
            const int width = box != nullptr ? metrics.horizontalAdvance(box->text) : 0;
            return {option->rect.x() + 8, option->rect.y(), width + 8, metrics.height()};
        }
        default:
            return {};
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
            control == CC_ScrollBar && bar != nullptr) {
            draw_scroll_bar(*bar, painter, widget);
            return;
        }
        const GroupFrame frame_kind = control == CC_GroupBox ? group_frame(widget) : GroupFrame::None;
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        if (frame_kind == GroupFrame::None || box == nullptr) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const bool card = frame_kind == GroupFrame::Card;
        painter->save();
        const QRect frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
        if (card) {
            painter->fillRect(frame, WHITE);
        }
        painter->setPen(BORDER);
        painter->drawRect(frame.adjusted(0, 0, -1, -1));
        if (!box->text.isEmpty()) {
            const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
            if (card) {
                painter->fillRect(label, WHITE);
            }
            painter->setFont(group_title_font(card));
            painter->setPen(card ? NAVY : option->palette.color(QPalette::WindowText));
            painter->drawText(label.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                              box->text);
        }
        painter->restore();
    }

    // Flat, in the window's colours; the parts keep Fusion's places, so what is drawn is where the
    // pointer finds it.
    void draw_scroll_bar(const QStyleOptionSlider& bar, QPainter* painter, const QWidget* widget) const {
        const bool horizontal = bar.orientation == Qt::Horizontal;
        const QRect& area = bar.rect;
        painter->fillRect(area, SCROLL_GROOVE);
        // The edge towards what the bar scrolls.
        painter->fillRect(horizontal ? QRect(area.left(), area.top(), area.width(), 1)
                                     : QRect(area.left(), area.top(), 1, area.height()),
                          BORDER);
        const auto active = [&bar](SubControl part) {
            return (bar.activeSubControls & part) != 0 && (bar.state & (State_MouseOver | State_Sunken)) != 0;
        };
        const QRect handle = proxy()->subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSlider, widget);
        if ((bar.state & State_Enabled) != 0 && bar.maximum > bar.minimum && handle.isValid()) {
            const QRect body = horizontal ? handle.adjusted(0, 2, 0, -1) : handle.adjusted(2, 0, -1, 0);
            painter->fillRect(body, active(SC_ScrollBarSlider) ? SCROLL_HANDLE_ACTIVE : SCROLL_HANDLE);
            frame_rect(painter, body, BORDER);
        }
        const std::pair<SubControl, PrimitiveElement> arrows[] = {
            {SC_ScrollBarSubLine, horizontal ? PE_IndicatorArrowLeft : PE_IndicatorArrowUp},
            {SC_ScrollBarAddLine, horizontal ? PE_IndicatorArrowRight : PE_IndicatorArrowDown},
        };
        for (const auto& [part, arrow] : arrows) {
            QStyleOption button = bar;
            button.rect = proxy()->subControlRect(CC_ScrollBar, &bar, part, widget);
            if (!button.rect.isValid()) {
                continue;
            }
            if (active(part) && (bar.state & State_Sunken) != 0) {
                painter->fillRect(button.rect, SCROLL_HANDLE);
            }
            proxy()->drawPrimitive(arrow, &button, painter, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        if (type == CT_PushButton && qobject_cast<const QPushButton*>(widget) != nullptr) {
            // The text and the padding, without Fusion's minimum button width.
            const NamedStyle* style = find_style(BUTTON_STYLES, style_name_of(widget));
            const QMargins padding = style != nullptr && !style->padding.isNull() ? style->padding : BUTTON_PADDING;
            return contents.grownBy(padding) + QSize(2, 2); // and the one-pixel frame
        }
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }
};

// The application's point size: the probes below ask for it, so that the font engine they load
// is the one the window then uses.
constexpr int APP_POINT_SIZE = 9;

// The first installed family of the list, or what `fallback` gives (asked only then: the
// platform's default family costs a sorted search of every installed font). QFontInfo asks the
// font matcher about one family at a time; listing every installed family first would load the
// whole font database.
template <typename Fallback>
QString first_installed(std::initializer_list<const char*> candidates, Fallback fallback) {
    for (const char* candidate : candidates) {
        const QString name = QString::fromLatin1(candidate);
        QFont font(name, APP_POINT_SIZE);
        font.setStyleHint(QFont::AnyStyle, QFont::NoFontMerging);
        if (QFontInfo(font).family().compare(name, Qt::CaseInsensitive) == 0) {
            return name;
        }
    }
    return fallback();
}

} // namespace

QString ui_font_family() {
    static const QString family = first_installed({"Segoe UI", "DejaVu Sans", "Liberation Sans", "Noto Sans"},
                                                  [] { return QFont().defaultFamily(); });
    return family;
}

QString ui_mono_font_family() {
    static const QString family =
        first_installed({"Consolas", "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"},
                        [] { return QFontDatabase::systemFont(QFontDatabase::FixedFont).family(); });
    return family;
}

void apply_app_style(QApplication& app) {
    if (dynamic_cast<KorvelStyle*>(QApplication::style()) == nullptr) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
            QApplication::setStyle(new KorvelStyle(fusion));
        }
    }
    QApplication::setFont(QFont(ui_font_family(), APP_POINT_SIZE));
    QPalette palette = QApplication::style()->standardPalette();
    // Windows, dialogs and plain frames.
    palette.setColor(QPalette::Window, WINDOW);
    QApplication::setPalette(palette);
    Q_UNUSED(app);
}

int char_width(const QWidget* widget, int chars) {
    return widget->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars;
}

void set_colours(QWidget* widget, const QColor& text, const QColor& background) {
    QPalette palette; // only the roles set here are taken; the rest comes from the parent
    if (text.isValid()) {
        palette.setColor(QPalette::WindowText, text);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::ButtonText, text);
    }
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
    }
    widget->setPalette(palette);
    widget->setAutoFillBackground(background.isValid());
}

void set_style_name(QWidget* widget, const char* name) {
    const QString style_name = QString::fromLatin1(name);
    widget->setProperty("kstyle", style_name);
    const NamedStyle* style = nullptr;
    if (qobject_cast<QLabel*>(widget) != nullptr) {
        style = find_style(LABEL_STYLES, style_name);
        if (style != nullptr) {
            static_cast<QLabel*>(widget)->setContentsMargins(style->padding);
        }
    } else if (qobject_cast<QPushButton*>(widget) != nullptr) {
        style = find_style(BUTTON_STYLES, style_name);
        widget->updateGeometry(); // the padding may have changed
    } else if (style_name == QLatin1String("Card")) {
        // A card is white. A group box paints its own frame (below its title); a plain frame or
        // panel fills itself.
        QPalette palette;
        palette.setColor(QPalette::Window, WHITE);
        widget->setPalette(palette);
        const bool plain_panel =
            widget->metaObject() == &QFrame::staticMetaObject || widget->metaObject() == &QWidget::staticMetaObject;
        widget->setAutoFillBackground(plain_panel);
        return;
    } else {
        return; // "Plain" group boxes: the frame comes from the style
    }
    if (style == nullptr) {
        widget->setPalette(QPalette());
        widget->setFont(QFont());
        widget->setAutoFillBackground(false);
        return;
    }
    set_colours(widget, style->text, style->background);
    widget->setFont(styled_font(style->point_size, style->bold, style->italic));
}

} // namespace korvel::ui
