// The start-up floor: the least widgets program that shows what the lookup window's first frame must show.
//   startup_reference         a frameless 874 × 548 window with one line edit and one line of Chinese in
//                             the Song face, as the lookup window's first frame needs at the least
//   startup_reference empty   the same window, empty
// Either ends with status 0 once its first frame is painted, by the same means as kestrava under
// KESTRAVA_EXIT_AFTER_FIRST_FRAME=1.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <cstring>

#include "FirstFrame.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.resize(874, 548);
    if (argc < 2 || std::strcmp(argv[1], "empty") != 0) {
        auto *edit = new QLineEdit(&window);
        edit->setGeometry(128, 40, 256, 20);
        auto *line = new QLabel(QStringLiteral("数据传送指令 MOV"), &window);
        line->setFont(QFont(QStringLiteral("Noto Serif CJK SC"), 9));
        line->setGeometry(128, 72, 729, 20);
    }
    window.installEventFilter(new FirstFrameExit(&app));
    window.show();
    return app.exec();
}
