// `kestrava --check` on real programs (tests/masm/programs): silent on every line that is right, finding the
// mistakes their authors left in and a fault planted in each, as nasm does on the same lines.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <set>

namespace {

QString programsDir()
{
    return qEnvironmentVariable("KESTRAVA_TESTS_DIR") + QStringLiteral("/masm/programs");
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines (from 1) that `kestrava --check` finds something on, or -1 in the set where its output or status is not
// what a check gives.
std::set<int> linesFound(const QString &path, QString &output)
{
    QProcess process;
    process.start(qEnvironmentVariable("KESTRAVA_BINARY"), {QStringLiteral("--check"), path});
    process.waitForFinished(30000);
    output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    std::set<int> lines;
    const QRegularExpression finding(
        QStringLiteral("^%1:(\\d+):\\d+: 错误: .+ \\[[a-z0-9-]+\\]$").arg(QRegularExpression::escape(path)));
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = finding.match(line);
        lines.insert(match.hasMatch() ? match.captured(1).toInt() : -1);
    }
    const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (status != (lines.empty() ? 0 : 1))
        lines.insert(-1);
    return lines;
}

// Whether nasm at cpu 8086 rejects the line (its own output file: nasm deletes it on an error).
bool nasmRejects(const QString &line, const QTemporaryDir &folder)
{
    const QString source = folder.filePath(QStringLiteral("line.asm"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QStringLiteral("cpu 8086\nbits 16\n%1\n").arg(line).toUtf8());
    file.close();
    QProcess nasm;
    nasm.start(QStringLiteral("nasm"), {QStringLiteral("-f"), QStringLiteral("bin"), QStringLiteral("-o"),
                                        folder.filePath(QStringLiteral("line.bin")), source});
    nasm.waitForFinished(30000);
    return nasm.exitStatus() == QProcess::NormalExit && nasm.exitCode() != 0 &&
           nasm.readAllStandardError().contains("line.asm:3: error:");
}

// A mistake on a line (from 1), and the line in nasm's syntax.
struct Mistake
{
    int line;
    QString nasm;
};

} // namespace

Q_DECLARE_METATYPE(Mistake)
Q_DECLARE_METATYPE(QList<Mistake>)

class CheckProgramsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("KESTRAVA_BINARY"), "KESTRAVA_BINARY names the program (set by CTest)");
        if (QStandardPaths::findExecutable(QStringLiteral("nasm")).isEmpty())
            QSKIP("nasm is not installed (package nasm)");
    }

    // Each program, the mistakes its author left in (README.md), the lines --check may find something on or not
    // (no rule of the processor: a name defined nowhere, a code label's word read), and a fault to plant after a
    // line, in MASM and nasm syntax.
    void eachProgramDrawsItsMistakesAndNothingElse_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QList<Mistake>>("mistakes");
        QTest::addColumn<QList<int>>("open");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("plantedNasm");
        QTest::newRow("mohsend") << "mohsend-bubsort.asm" << QList<Mistake>() << QList<int>() << 19 << "  MOV DS, 1234H"
                                 << "mov ds, 1234h";
        QTest::newRow("Thakur") << "thakur-find-maximum.asm" << QList<Mistake>() << QList<int>() << 16 << "    PUSH AL"
                                << "push al";
        QTest::newRow("MJTech46") << "mjtech46-revstr.asm" << QList<Mistake>() << QList<int>() << 9 << "MOV BX,AL"
                                  << "mov bx, al";
        QTest::newRow("lolimay") << "lolimay-binary.asm" << QList<Mistake>() << QList<int>() << 17
                                 << "    mov [bx], [si]"
                                 << "mov [bx], [si]";
        // A segment's name is a number, its paragraph: in nasm's syntax a number.
        QTest::newRow("kmahyyg") << "kmahyyg-exp7-02f.asm"
                                 << QList<Mistake>{{10, QStringLiteral("mov ds, 0x1000")},
                                                   {17, QStringLiteral("lys: mov")}}
                                 << QList<int>{11, 12} << 14 << "            add cs,ax"
                                 << "add cs, ax";
        QTest::newRow("Hyde") << "hyde-strupr.asm" << QList<Mistake>() << QList<int>() << 37 << "\t\tshl\tax, 3"
                              << "shl ax, 3";
        QTest::newRow("Brown") << "brown-note.asm" << QList<Mistake>() << QList<int>() << 102 << "\tinc\t[si]"
                               << "inc [si]";
        QTest::newRow("Bresolin") << "bresolin-eatumbsr.asm" << QList<Mistake>() << QList<int>() << 39
                                  << "    mov ax, [bx+bp]"
                                  << "mov ax, [bx+bp]";
    }

    void eachProgramDrawsItsMistakesAndNothingElse()
    {
        QFETCH(QString, program);
        QFETCH(QList<Mistake>, mistakes);
        QFETCH(QList<int>, open);
        QFETCH(int, after);
        QFETCH(QString, planted);
        QFETCH(QString, plantedNasm);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QByteArray original = readAll(QDir(programsDir()).filePath(program));
        QVERIFY2(!original.isEmpty(), qPrintable(program));

        // nasm agrees that each mistake and the planted fault are mistakes.
        for (const Mistake &mistake : mistakes)
            QVERIFY2(nasmRejects(mistake.nasm, folder), qPrintable(mistake.nasm));
        QVERIFY2(nasmRejects(plantedNasm, folder), qPrintable(plantedNasm));

        // The program as its author left it: the mistakes, and nothing on the lines that are right.
        const QString path = folder.filePath(program);
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(original);
        copy.close();
        QString output;
        std::set<int> found = linesFound(path, output);
        for (const int line : open)
            found.erase(line);
        std::set<int> expected;
        for (const Mistake &mistake : mistakes)
            expected.insert(mistake.line);
        QVERIFY2(found == expected, qPrintable(output));

        // A fault planted after a line, with the file's own line ends: found, and the rest as before.
        const QByteArray end = original.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
        QList<QByteArray> lines = original.split('\n');
        QVERIFY(after < lines.size());
        lines.insert(after, planted.toUtf8() + (end == "\r\n" ? QByteArray("\r") : QByteArray()));
        const QString plantedPath = folder.filePath(QStringLiteral("planted-") + program);
        QFile plantedCopy(plantedPath);
        QVERIFY(plantedCopy.open(QIODevice::WriteOnly));
        plantedCopy.write(lines.join('\n'));
        plantedCopy.close();
        found = linesFound(plantedPath, output);
        for (const int line : open)
            found.erase(line > after ? line + 1 : line);
        expected.clear();
        for (const Mistake &mistake : mistakes)
            expected.insert(mistake.line > after ? mistake.line + 1 : mistake.line);
        expected.insert(after + 1);
        QVERIFY2(found == expected, qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(CheckProgramsTest)
#include "tst_check_programs.moc"
