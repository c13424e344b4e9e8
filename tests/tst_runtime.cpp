// The runtime's fonts and pictures: faces of the definitions resolve to what Qt would pick, pictures decode.
#include "forms/Runtime.h"

#include <QApplication>
#include <QFontInfo>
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
};

QTEST_MAIN(RuntimeTest)
#include "tst_runtime.moc"
