// The floor: the least Qt Widgets window that shows what the lookup window shows and does its visible work per key.
#include "Floor.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <array>

namespace bench {

namespace {

struct Key
{
    const char *mnemonic;
    int entry;
};

// The 116 mnemonics the list shows and the entry each names (1 … 84), in the order they are added to the list.
// clang-format off
constexpr std::array<Key, 116> Keys = {{
    {"MOV", 1}, {"XCHG", 2}, {"PUSH", 3}, {"POP", 4}, {"XLAT", 5}, {"LAHF", 6}, {"SAHF", 7}, {"PUSHF", 8},
    {"POPF", 9}, {"LEA", 10}, {"LDS", 11}, {"LES", 12}, {"ADD", 13}, {"ADC", 14}, {"INC", 15}, {"AAA", 16},
    {"DAA", 17}, {"SUB", 18}, {"SBB", 19}, {"DEC", 20}, {"NEG", 21}, {"CMP", 22}, {"AAS", 23}, {"DAS", 24},
    {"MUL", 25}, {"IMUL", 26}, {"AAM", 27}, {"DIV", 28}, {"IDIV", 29}, {"CBW", 30}, {"CWD", 31}, {"AAD", 32},
    {"AND", 33}, {"OR", 34}, {"NOT", 35}, {"XOR", 36}, {"TEST", 37}, {"SHL", 38}, {"SHR", 39}, {"SAL", 40},
    {"SAR", 41}, {"ROL", 42}, {"ROR", 43}, {"RCL", 43}, {"RCR", 43}, {"JMP", 44}, {"JC", 45}, {"JNC", 46},
    {"JE", 47}, {"JZ", 47}, {"JNE", 48}, {"JNZ", 48}, {"JS", 49}, {"JNS", 50}, {"JO", 51}, {"JNO", 52}, {"JP", 53},
    {"JPE", 53}, {"JNP", 54}, {"JPO", 54}, {"JA", 55}, {"JNBE", 55}, {"JAE", 56}, {"JNB", 56}, {"JNAE", 57},
    {"JB", 57}, {"JBE", 58}, {"JNA", 58}, {"JG", 59}, {"JNLE", 59}, {"JGE", 60}, {"JNL", 60}, {"JNGE", 61},
    {"JL", 61}, {"JNG", 62}, {"JLE", 62}, {"LOOP", 63}, {"LOOPE", 64}, {"LOOPZ", 64}, {"LOOPNZ", 65},
    {"LOOPNE", 65}, {"CALL", 66}, {"RET", 67}, {"MOVS", 68}, {"MOVSB", 68}, {"MOVSW", 68}, {"CMPS", 69},
    {"CMPSB", 69}, {"CMPSW", 69}, {"SCAS", 70}, {"SCASB", 70}, {"SCASW", 70}, {"LODS", 71}, {"STOS", 72},
    {"REP", 73}, {"REPZ", 73}, {"REPE", 73}, {"REPNZ", 73}, {"REPNE", 73}, {"CLC", 74}, {"STC", 74}, {"CMC", 74},
    {"CLD", 74}, {"STD", 74}, {"CLI", 74}, {"STI", 74}, {"HLT", 75}, {"WAIT", 76}, {"ESC", 77}, {"NOP", 78},
    {"LOCK", 79}, {"IN", 80}, {"OUT", 81}, {"INTO", 82}, {"INT", 83}, {"IRET", 84},
}};
// clang-format on

// The window and its controls, in pixels at 96 dots per inch, as the lookup window's layout puts them.
constexpr QSize WindowSize(874, 548);
constexpr int BarHeight = 27;
constexpr QRect Heading(16, 40, 96, 20);
constexpr QRect SearchBox(128, 40, 256, 20);
constexpr QRect About(408, 40, 65, 20);
constexpr QRect List(16, 72, 100, 457);
constexpr QRect FormatPane(128, 72, 729, 113);
constexpr QRect ExplanationPane(128, 192, 729, 337);

// The installed faces the layouts' fonts come out as ("MS Sans Serif" and "宋体"), drawn as the program draws them:
// no kerning; in the list and the panes no shaping either.
QFont face(const char *family, double points, bool shaped = true)
{
    QFont font{QLatin1String(family)};
    font.setPointSizeF(points);
    font.setKerning(false);
    if (!shaped)
        font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QFont song(bool shaped = true)
{
    return face("Noto Serif CJK SC", 9, shaped);
}

template <typename Widget> Widget *placed(Widget *widget, const char *name, const QRect &where)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(where);
    return widget;
}

QPlainTextEdit *pane(QWidget *parent, const char *name, const QRect &where)
{
    auto *pane = placed(new QPlainTextEdit(parent), name, where);
    pane->setFont(song(false));
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return pane;
}

// The descriptions, read when the first entry is shown: "@@ TextN" opens field N, its lines follow; entry k's name
// and format is field 2k+1, its explanation field 2k+2. Line breaks as the panes show them, LF alone.
const std::vector<QString> &fields()
{
    static const std::vector<QString> read = [] {
        std::vector<QString> fields(2 * Floor::EntryCount + 3);
        QFile file(QStringLiteral(":/floor/instructions.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return fields;
        QString *field = nullptr;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (line.startsWith(QLatin1String("@@"))) {
                const int number = line.startsWith(QLatin1String("@@ Text")) ? line.mid(7).toInt() : 0;
                field = number >= 3 && number < int(fields.size()) ? &fields[number] : nullptr;
            } else if (field) {
                field->append(line + u'\n');
            }
        }
        return fields;
    }();
    return read;
}

} // namespace

QFont Floor::defaultFont()
{
    return face("DejaVu Sans", 8.25);
}

int Floor::entryFor(QStringView mnemonic)
{
    for (const Key &key : Keys) {
        if (mnemonic == QLatin1String(key.mnemonic))
            return key.entry;
    }
    return 0;
}

std::vector<const char *> Floor::mnemonics()
{
    std::vector<const char *> mnemonics;
    for (const Key &key : Keys)
        mnemonics.push_back(key.mnemonic);
    return mnemonics;
}

QString Floor::formatText(int entry)
{
    return fields()[2 * entry + 1];
}

QString Floor::explanationText(int entry)
{
    return fields()[2 * entry + 2];
}

void FloorSearchBox::keyPressEvent(QKeyEvent *event)
{
    m_deleting = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    QLineEdit::keyPressEvent(event);
    m_deleting = false;
}

Floor::Floor() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmListSearch"));
    setWindowTitle(QStringLiteral("Kestrava"));
    resize(WindowSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xE0, 0xDC, 0xE0));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(defaultFont());

    m_skin = QPixmap(QStringLiteral(":/floor/BForm/PP.jpg"));
    // The title bar's buttons are drawn in the skin; the bar itself takes the mouse in the program, here nothing.
    m_text2 = pane(this, "Text2", FormatPane);
    m_text1 = pane(this, "Text1", ExplanationPane);
    m_list = placed(new QListWidget(this), "lstSearch", List);
    m_list->setFont(face("DejaVu Sans", 8.25, false));
    m_list->setUniformItemSizes(true);
    for (const Key &key : Keys)
        m_list->addItem(QLatin1String(key.mnemonic));
    m_list->sortItems();
    m_box = placed(new FloorSearchBox(this), "txtSearch", SearchBox);
    placed(new QLabel(QStringLiteral("Velmora"), this), "Label1", Heading)->setFont(face("DejaVu Sans", 12));
    auto *about = placed(new QPushButton(QStringLiteral("关 于"), this), "gy", About);
    about->setFont(song());
    about->setFlat(true);
    QPalette grey = about->palette();
    grey.setColor(QPalette::Button, QColor(0x9D, 0x9D, 0xA1));
    about->setPalette(grey);
    about->setAutoFillBackground(true);

    connect(m_box, &QLineEdit::textEdited, this, &Floor::complete);
    connect(m_box, &QLineEdit::textChanged, this, &Floor::showEntry);
    connect(m_list, &QListWidget::currentRowChanged, this, &Floor::copyListChoice);
}

void Floor::paintEvent(QPaintEvent *)
{
    // Pieces of the 94 × 85 skin, in pixels: 20-pixel tiles between its ends, 4-pixel edges, the title bar 27 high.
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int skinWidth = m_skin.width();
    const int skinHeight = m_skin.height();
    for (int x = 20; x <= w; x += 20)
        painter.drawPixmap(x, h - 4, m_skin, 20, skinHeight - 4, 20, 4);
    for (int y = 20; y <= h; y += 20) {
        painter.drawPixmap(0, y, m_skin, 0, 53, 4, 20);
        painter.drawPixmap(w - 4, y, m_skin, skinWidth - 4, 53, 4, 20);
    }
    painter.drawPixmap(0, h - 4, m_skin, 0, skinHeight - 4, 30, 4);
    painter.drawPixmap(w - 33, h - 4, m_skin, skinWidth - 33, skinHeight - 4, 33, 4);

    painter.setClipRect(0, 0, w, BarHeight);
    for (int x = 20; x <= w; x += 20)
        painter.drawPixmap(x, 0, m_skin, 20, 0, 20, 30);
    painter.drawPixmap(0, 0, m_skin, 0, 0, 30, 30);
    painter.drawPixmap(w - 67, 0, m_skin, skinWidth - 67, 0, 67, 30);
    QFont caption = font();
    caption.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(caption);
    painter.setPen(Qt::white);
    painter.drawText(8, 7 + QFontMetrics(caption).ascent(), windowTitle());
}

void Floor::complete(const QString &typed)
{
    if (m_box->deleting() || typed.isEmpty()) {
        m_list->clearSelection();
        return;
    }
    // The first item that starts with the typed text; the list is sorted, so the scan ends at the first item
    // past it.
    for (int row = 0; row < m_list->count(); ++row) {
        const QString item = m_list->item(row)->text();
        const int order = QStringView(item).left(typed.size()).compare(typed, Qt::CaseInsensitive);
        if (order > 0)
            break;
        if (order == 0) {
            m_list->setCurrentRow(row);
            m_box->setText(item);
            m_box->setSelection(typed.size(), item.size() - typed.size());
            return;
        }
    }
    m_list->clearSelection();
}

void Floor::copyListChoice(int row)
{
    // Only the user's choice in the list is written into the box, not the completion's.
    if (row >= 0 && m_list->hasFocus())
        m_box->setText(m_list->item(row)->text());
}

void Floor::showEntry(const QString &text)
{
    if (text.isEmpty()) {
        write(m_text1, m_shown1, QString());
        write(m_text2, m_shown2, QString());
        return;
    }
    const int entry = entryFor(text);
    if (entry == 0)
        return;
    write(m_text1, m_shown1, explanationText(entry));
    write(m_text2, m_shown2, formatText(entry));
}

void Floor::write(QPlainTextEdit *pane, QString &shown, const QString &text)
{
    if (text == shown)
        return;
    shown = text;
    pane->setPlainText(text);
}

} // namespace bench
