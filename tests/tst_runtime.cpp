// The runtime's fonts, pictures and tab order: faces resolve as Qt would pick, pictures decode, Tab follows indexes.
#include "forms/Definition.h"
#include "forms/Runtime.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

class RuntimeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { forms::Runtime::start(*qApp); }

    // The face is taken straight from the substitutes, so Qt's own search for it must end on the same font.
    void aFaceResolvesToTheFontQtWouldPick_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<double>("points");
        QTest::newRow("Song, not installed") << QStringLiteral("宋体") << 9.0;
        QTest::newRow("MS Sans Serif, not installed") << QStringLiteral("MS Sans Serif") << 8.25;
        QTest::newRow("installed face") << QStringLiteral("DejaVu Sans") << 12.0;
        QTest::newRow("unknown face without substitutes") << QStringLiteral("No Such Face") << 10.0;
    }

    void aFaceResolvesToTheFontQtWouldPick()
    {
        QFETCH(QString, face);
        QFETCH(double, points);
        QFont byQt(face);
        byQt.setPointSizeF(points);
        const QFont resolved = forms::Runtime::font(face, points);
        QCOMPARE(QFontInfo(resolved).family(), QFontInfo(byQt).family());
        QCOMPARE(QFontInfo(resolved).pointSizeF(), QFontInfo(byQt).pointSizeF());
        QCOMPARE(forms::Runtime::font(face, points), resolved);
    }

    void picturesDecodeByTheirOwnFormat_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QSize>("size");
        QTest::newRow("PNG icon") << QStringLiteral(":/frmListSearch/kestrava.png") << QSize(32, 32);
        QTest::newRow("JPEG skin") << QStringLiteral(":/BForm/PP.jpg") << QSize(94, 85);
        QTest::newRow("missing") << QStringLiteral(":/frmListSearch/none.png") << QSize();
    }

    void picturesDecodeByTheirOwnFormat()
    {
        QFETCH(QString, resource);
        QFETCH(QSize, size);
        const QPixmap picture = forms::Runtime::picture(resource);
        QCOMPARE(picture.size(), size.isValid() ? size : QSize(0, 0));
        if (size.isValid())
            QCOMPARE(picture.toImage(), QPixmap(resource).toImage());
    }

    // Created in another order than their tab indexes, with a control that takes no focus among them.
    void tabFollowsTheTabIndexesNotTheCreationOrder()
    {
        QWidget window;
        auto *second = new QLineEdit(&window);
        auto *label = new QLabel(&window);
        auto *first = new QLineEdit(&window);
        auto *third = new QLineEdit(&window);
        forms::setTabOrder({{7, third}, {2, first}, {3, label}, {5, second}});
        QList<QWidget *> byTab;
        for (QWidget *next = window.nextInFocusChain(); next != &window; next = next->nextInFocusChain()) {
            if (next->focusPolicy() & Qt::TabFocus)
                byTab << next;
        }
        QCOMPARE(byTab, (QList<QWidget *>{first, second, third}));
    }
};

QTEST_MAIN(RuntimeTest)
#include "tst_runtime.moc"
