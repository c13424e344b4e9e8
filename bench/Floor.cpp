// The floor: the least widgets window that shows what the lookup window shows and does its visible work per key.
#include "Floor.h"

#include "forms/Runtime.h"
#include "lookup/frmListSearchDefinition.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "core/table/InstructionTable.h"

namespace bench {

namespace {

namespace Definition = frmListSearchDefinition;

constexpr int TwipsPerPixel = 15;

QRect pixels(const forms::Geometry &g)
{
    const auto px = [](int twips) { return (twips + TwipsPerPixel / 2) / TwipsPerPixel; };
    return {px(g.left), px(g.top), px(g.width), px(g.height)};
}

// The faces the program's fonts resolve to, by the same substitution lists, drawn the same way: no shaping, no
// kerning. Qt takes the first installed family of the list.
QFont faceFont(const char *face, double points)
{
    QFont font;
    font.setFamilies(forms::Runtime::faceSubstitutes(QString::fromUtf8(face)));
    font.setPointSizeF(points);
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setKerning(false);
    return font;
}

QColor color(quint32 value)
{
    return QColor(value & 0xFFu, (value >> 8) & 0xFFu, (value >> 16) & 0xFFu);
}

template <typename Widget> Widget *placed(Widget *widget, const forms::Control &control)
{
    widget->setObjectName(QLatin1String(control.name));
    widget->setGeometry(pixels(control.geometry));
    if (control.font.face)
        widget->setFont(faceFont(control.font.face, control.font.points));
    return widget;
}

QPlainTextEdit *pane(QWidget *parent, const forms::Control &control)
{
    auto *pane = placed(new QPlainTextEdit(parent), control);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return pane;
}

} // namespace

QFont Floor::defaultFont()
{
    return faceFont("MS Sans Serif", 8.25);
}

void FloorSearchBox::keyPressEvent(QKeyEvent *event)
{
    m_deleting = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    QLineEdit::keyPressEvent(event);
    m_deleting = false;
}

Floor::Floor() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QLatin1String(Definition::Name));
    setWindowTitle(QLatin1String(Definition::Caption));
    resize(Definition::Width / TwipsPerPixel, Definition::Height / TwipsPerPixel);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, color(Definition::BackColor));
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(defaultFont());

    // The title bar: the skin picture stretched over the bar, the caption on it.
    auto *bar = new QLabel(this);
    bar->setObjectName(QLatin1String(Definition::BForm1.name));
    bar->setGeometry(0, 0, width(), Definition::BForm1.geometry.height / TwipsPerPixel);
    bar->setPixmap(QPixmap(QStringLiteral(":/BForm/PP.jpg")));
    bar->setScaledContents(true);
    auto *caption = new QLabel(QLatin1String(Definition::Caption), bar);
    caption->setGeometry(30, 0, 300, bar->height());
    QPalette white = caption->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    caption->setPalette(white);

    m_text2 = pane(this, Definition::Text2);
    m_text1 = pane(this, Definition::Text1);
    m_list = placed(new QListWidget(this), Definition::lstSearch);
    m_list->setUniformItemSizes(true);
    for (const InstructionTable::Key &key : InstructionTable::Keys)
        m_list->addItem(QString::fromLatin1(key.mnemonic));
    m_list->sortItems();
    m_box = placed(new FloorSearchBox(this), Definition::txtSearch);
    placed(new QLabel(QString::fromUtf8(Definition::Label1Caption), this), Definition::Label1);
    placed(new QPushButton(QString::fromUtf8(Definition::gyCaption), this), Definition::gy);

    connect(m_box, &QLineEdit::textEdited, this, &Floor::complete);
    connect(m_box, &QLineEdit::textChanged, this, &Floor::showEntry);
    connect(m_list, &QListWidget::currentRowChanged, this, &Floor::copyListChoice);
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
    const int entry = InstructionTable::entryFor(text);
    if (entry == 0)
        return;
    if (m_fields.empty()) {
        QFile file(QLatin1String(InstructionTable::Descriptions));
        if (file.open(QIODevice::ReadOnly))
            m_fields = InstructionTable::parseFields(QString::fromUtf8(file.readAll()));
        m_fields.resize(InstructionTable::LastField + 1);
    }
    write(m_text1, m_shown1, m_fields[InstructionTable::explanationField(entry)]);
    write(m_text2, m_shown2, m_fields[InstructionTable::formatField(entry)]);
}

void Floor::write(QPlainTextEdit *pane, QString &shown, const QString &text)
{
    if (text == shown)
        return;
    shown = text;
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    pane->setPlainText(plain);
}

} // namespace bench
