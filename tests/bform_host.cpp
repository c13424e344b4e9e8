// A small window wearing the title-bar control alone, to look at: bform_host [WIDTH [HEIGHT]] in pixels.
#include "forms/Runtime.h"

#include <QApplication>

#include "FrameFixture.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    forms::Runtime::start(app);
    const QStringList arguments = app.arguments();
    const int width = arguments.size() > 1 ? arguments.at(1).toInt() : 874;
    const int height = arguments.size() > 2 ? arguments.at(2).toInt() : 80;
    // Unloading deletes the window, so it lives on the heap.
    auto *host = new FrameFixture::Host(QSize(width, height),
                                        forms::PropertyBag{{QStringLiteral("BackColor"), 14606046},
                                                           {QStringLiteral("Caption"), QStringLiteral("Kestrava")}});
    host->load();
    host->moveTwips(1500, 1500);
    host->show();
    QObject::connect(host->bar, &BForm::CloseClick, host, &forms::Form::unload);
    QObject::connect(host->bar, &BForm::MinClick, host, [host] { host->setFormWindowState(1); });
    return app.exec();
}
