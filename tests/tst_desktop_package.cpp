// The program as a desktop installs it: the install tree, its desktop entry and metainfo, the Debian package.
// It installs the build directory (KESTRAVA_BUILD_DIR) into a temporary root, builds the .deb there with
// CPack, unpacks it and starts the unpacked program on its own Xvfb; nothing is installed on the system.
#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "XServer.h"

namespace {

constexpr const char *AppId = "com.example.Kestrava";

struct Result
{
    int exitCode = -1;
    QString output;
};

// Runs a program to its end (or kills it after the timeout), its output and error output together.
Result run(const QString &program, const QStringList &arguments, int timeoutMs = 300000,
           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {-1, QStringLiteral("%1 could not be started").arg(program)};
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("%1 did not end within %2 ms").arg(program).arg(timeoutMs)};
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromUtf8(process.readAll())};
}

#define QVERIFY_RUN(result) QVERIFY2((result).exitCode == 0, qPrintable((result).output))

// Every file below root, as paths relative to it, sorted.
// The window's module, loaded by the program from its library folder (KESTRAVA_WINDOW_MODULE_INSTALL_DIR, as
// configured), relative to the prefix.
QString windowModule()
{
    return qEnvironmentVariable("KESTRAVA_WINDOW_MODULE_INSTALL_DIR") + QStringLiteral("/kestrava-window.so");
}

QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The keys of a desktop file's [Desktop Entry] group. (QSettings would take its ';' for comments.)
QHash<QString, QString> desktopEntry(const QString &path)
{
    QFile file(path);
    QHash<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inEntry = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.contains(u'=') && !line.startsWith(u'#'))
            keys.insert(line.section(u'=', 0, 0).trimmed(), line.section(u'=', 1).trimmed());
    }
    return keys;
}

// Where the build was given a packed VS Code extension, its place in the tree; empty otherwise.
QString packagedExtension()
{
    return qEnvironmentVariable("KESTRAVA_PACKAGED_VSIX");
}

} // namespace

class DesktopPackageTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_work;
    QString m_buildDir;
    QString m_root;    // cmake --install --prefix
    QString m_package; // the .deb CPack made

    QString packageFile()
    {
        if (m_package.isEmpty()) {
            const QString out = m_work.filePath(QStringLiteral("package"));
            const Result cpack = run(QStringLiteral("cpack"),
                                     {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out,
                                      QStringLiteral("--config"), m_buildDir + QStringLiteral("/CPackConfig.cmake")});
            if (cpack.exitCode != 0) {
                qWarning("%s", qPrintable(cpack.output));
                return {};
            }
            const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
            if (debs.size() == 1)
                m_package = QDir(out).filePath(debs.first());
        }
        return m_package;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        m_buildDir = qEnvironmentVariable("KESTRAVA_BUILD_DIR");
        QVERIFY2(!m_buildDir.isEmpty(), "KESTRAVA_BUILD_DIR names the build directory (set by CTest)");
        m_root = m_work.filePath(QStringLiteral("root"));
        const Result install =
            run(QStringLiteral("cmake"), {QStringLiteral("--install"), m_buildDir, QStringLiteral("--prefix"), m_root});
        QVERIFY_RUN(install);
    }

    void installPutsEachFileInItsStandardPlace_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << QStringLiteral("bin/kestrava");
        QTest::newRow("window module") << windowModule();
        QTest::newRow("desktop entry") << QStringLiteral("share/applications/%1.desktop").arg(QLatin1String(AppId));
        QTest::newRow("metainfo") << QStringLiteral("share/metainfo/%1.metainfo.xml").arg(QLatin1String(AppId));
        QTest::newRow("manual page") << QStringLiteral("share/man/man1/kestrava.1.gz");
        QTest::newRow("bash completion") << QStringLiteral("share/bash-completion/completions/kestrava");
        QTest::newRow("copyright") << QStringLiteral("share/doc/kestrava/copyright");
        QTest::newRow("changelog") << QStringLiteral("share/doc/kestrava/changelog.gz");
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString icon = QStringLiteral("share/icons/hicolor/%1x%1/apps/kestrava.png").arg(size);
            QTest::newRow(qPrintable(icon)) << icon;
        }
        if (!packagedExtension().isEmpty())
            QTest::newRow("VS Code extension") << packagedExtension();
    }

    void installPutsEachFileInItsStandardPlace()
    {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo::exists(m_root + u'/' + path), qPrintable(path));
    }

    void installTreeHoldsNothingElse()
    {
        const QStringList files = filesBelow(m_root);
        QCOMPARE(files.size(), 8 + 8 + (packagedExtension().isEmpty() ? 0 : 1));
        QVERIFY(QFileInfo(m_root + QStringLiteral("/bin/kestrava")).isExecutable());
    }

    void eachThemeIconIsASquareOfItsFolderSize()
    {
        const QString theme = m_root + QStringLiteral("/share/icons/hicolor");
        const QRegularExpression folder(QStringLiteral("^(\\d+)x(\\d+)/apps/kestrava\\.png$"));
        const QStringList icons = filesBelow(theme);
        QVERIFY(!icons.isEmpty());
        for (const QString &icon : icons) {
            const QRegularExpressionMatch match = folder.match(icon);
            QVERIFY2(match.hasMatch(), qPrintable(icon));
            const QSize size = QImageReader(theme + u'/' + icon).size();
            QCOMPARE(size, QSize(match.captured(1).toInt(), match.captured(2).toInt()));
        }
    }

    void desktopEntryNamesTheProgramWithCommentsInEnglishAndChinese()
    {
        const QString path = m_root + QStringLiteral("/share/applications/%1.desktop").arg(QLatin1String(AppId));
        const QHash<QString, QString> entry = desktopEntry(path);
        QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Kestrava"));
        QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("kestrava"));
        QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("kestrava"));
        const QStringList categories = entry.value(QStringLiteral("Categories")).split(u';', Qt::SkipEmptyParts);
        QVERIFY2(categories.contains(QStringLiteral("Development")), qPrintable(categories.join(u';')));
        QVERIFY2(categories.contains(QStringLiteral("Education")), qPrintable(categories.join(u';')));
        const QRegularExpression han(QStringLiteral("[\\x{4E00}-\\x{9FFF}]"));
        for (const char *key : {"Comment", "GenericName"}) {
            const QString english = entry.value(QLatin1String(key));
            const QString chinese = entry.value(QLatin1String(key) + QStringLiteral("[zh_CN]"));
            QVERIFY2(!english.isEmpty() && !english.contains(han), qPrintable(english));
            QVERIFY2(chinese.contains(han), qPrintable(chinese));
        }

        const Result validate = run(QStringLiteral("desktop-file-validate"), {path});
        QVERIFY_RUN(validate);
        QVERIFY2(!validate.output.contains(QLatin1String("error:")), qPrintable(validate.output));
    }

    // The installed tree is what a software centre reads: metainfo, the desktop entry it launches, its icon.
    void metainfoIsValid()
    {
        const Result file = run(QStringLiteral("appstreamcli"),
                                {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                 m_root + QStringLiteral("/share/metainfo/%1.metainfo.xml").arg(QLatin1String(AppId))});
        QVERIFY_RUN(file);
        const Result tree =
            run(QStringLiteral("appstreamcli"), {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), m_root});
        QVERIFY_RUN(tree);
    }

    void debianPackageHoldsTheInstallTreeUnderUsr()
    {
        const QString deb = packageFile();
        QVERIFY(!deb.isEmpty());
        const QString unpacked = m_work.filePath(QStringLiteral("unpacked"));
        QVERIFY_RUN(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, unpacked}));
        QCOMPARE(filesBelow(unpacked + QStringLiteral("/usr")), filesBelow(m_root));
    }

    void debianPackageDeclaresQtAndTheFonts_data()
    {
        QTest::addColumn<QString>("package");
        for (const char *name : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "fonts-noto-cjk", "fonts-dejavu-core",
                                 "qt6-translations-l10n"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void debianPackageDeclaresQtAndTheFonts()
    {
        QFETCH(QString, package);
        const QString deb = packageFile();
        QVERIFY(!deb.isEmpty());
        const Result depends = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
        QVERIFY_RUN(depends);
        const QRegularExpression declared(
            QStringLiteral("(^|,\\s*)%1(\\s*\\(|\\s*,|\\s*$)").arg(QRegularExpression::escape(package)));
        QVERIFY2(declared.match(depends.output.trimmed()).hasMatch(), qPrintable(depends.output));
    }

    // Debian's own checks of a package: no error and no warning.
    void lintianFindsNoErrorOrWarning()
    {
        const QString deb = packageFile();
        QVERIFY(!deb.isEmpty());
        const Result lintian = run(QStringLiteral("lintian"), {QStringLiteral("--info"), deb});
        QVERIFY2(lintian.exitCode >= 0, qPrintable(lintian.output));
        const QRegularExpression fault(QStringLiteral("^[EW]: .*$"), QRegularExpression::MultilineOption);
        QStringList faults;
        for (auto it = fault.globalMatch(lintian.output); it.hasNext();)
            faults << it.next().captured();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The program and its module are built with Debian's hardening: lintian, told everything it notices, names no
    // hardening tag (fortified functions, read-only relocations, bound at start, position-independent).
    void lintianFindsTheProgramHardened()
    {
        const QString deb = packageFile();
        QVERIFY(!deb.isEmpty());
        const Result lintian =
            run(QStringLiteral("lintian"), {QStringLiteral("--pedantic"), QStringLiteral("-I"), deb});
        QVERIFY2(lintian.exitCode >= 0, qPrintable(lintian.output));
        const QRegularExpression hardening(QStringLiteral("^\\w: kestrava: hardening-.*$"),
                                           QRegularExpression::MultilineOption);
        QStringList tags;
        for (auto it = hardening.globalMatch(lintian.output); it.hasNext();)
            tags << it.next().captured();
        QVERIFY2(tags.isEmpty(), qPrintable(tags.join(u'\n')));
    }

    // Owners and modes as Debian wants them; the gzipped files carry no time stamp, so the package is reproducible.
    void debianPackageFilesHaveTheirModes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mode");
        QTest::newRow("program") << QStringLiteral("./usr/bin/kestrava") << QStringLiteral("-rwxr-xr-x");
        QTest::newRow("window module") << QStringLiteral("./usr/") + windowModule() << QStringLiteral("-rw-r--r--");
        QTest::newRow("manual page") << QStringLiteral("./usr/share/man/man1/kestrava.1.gz")
                                     << QStringLiteral("-rw-r--r--");
        QTest::newRow("bash completion") << QStringLiteral("./usr/share/bash-completion/completions/kestrava")
                                         << QStringLiteral("-rw-r--r--");
        QTest::newRow("copyright") << QStringLiteral("./usr/share/doc/kestrava/copyright")
                                   << QStringLiteral("-rw-r--r--");
        QTest::newRow("changelog") << QStringLiteral("./usr/share/doc/kestrava/changelog.gz")
                                   << QStringLiteral("-rw-r--r--");
        QTest::newRow("doc folder") << QStringLiteral("./usr/share/doc/kestrava/") << QStringLiteral("drwxr-xr-x");
    }

    void debianPackageFilesHaveTheirModes()
    {
        QFETCH(QString, path);
        QFETCH(QString, mode);
        const QString deb = packageFile();
        QVERIFY(!deb.isEmpty());
        const Result contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
        QVERIFY_RUN(contents);
        const QRegularExpression line(QStringLiteral("^%1 root/root .* %2$")
                                          .arg(QRegularExpression::escape(mode), QRegularExpression::escape(path)),
                                      QRegularExpression::MultilineOption);
        QVERIFY2(line.match(contents.output).hasMatch(), qPrintable(contents.output));
        if (path.endsWith(QLatin1String(".gz"))) {
            QFile file(m_root + path.mid(QStringLiteral("./usr").size()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray header = file.read(8);
            QCOMPARE(header.left(2), QByteArray("\x1f\x8b"));
            QCOMPARE(header.mid(4, 4), QByteArray(4, '\0')); // no modification time
        }
    }

    // The manual page covers every option and the statuses, and man renders it without a complaint.
    void manualPageCoversTheCommandLine()
    {
        const QString page = m_root + QStringLiteral("/share/man/man1/kestrava.1.gz");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        const Result man =
            run(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), page}, 60000, environment);
        QVERIFY_RUN(man);
        QVERIFY2(!man.output.contains(QLatin1String("warning")), qPrintable(man.output));
        const QString text = QString(man.output).remove(QRegularExpression(QStringLiteral(".\b")));
        for (const char *word :
             {"--print", "--find", "--list", "--check", "--lsp", "--help", "--version", "MNEMONIC", "EXIT STATUS",
              "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "FILES", "EXAMPLES", "keywordprg"})
            QVERIFY2(text.contains(QLatin1String(word)), word);
        // The Chinese example reaches the terminal as Chinese, not as escapes or question marks.
        QVERIFY2(text.contains(QStringLiteral("kestrava --find 除法")), qPrintable(text.section(u'\n', -40)));
    }

    // What the program keeps on disk is said, in the manual's FILES and in the metainfo: its socket and lock file,
    // Qt's translation that it reads.
    void manualAndMetainfoSayWhatTheProgramKeeps()
    {
        const Result gunzip = run(QStringLiteral("gzip"),
                                  {QStringLiteral("-dc"), m_root + QStringLiteral("/share/man/man1/kestrava.1.gz")});
        QVERIFY_RUN(gunzip);
        const QString &manual = gunzip.output;
        const QString files = manual.section(QStringLiteral(".SH FILES"), 1).section(QStringLiteral(".SH "), 0, 0);
        for (const char *said : {"socket", "lock file", "XDG_RUNTIME_DIR", "~/.cache/kestrava", "qtbase_zh_CN.qm",
                                 "/tmp/runtime\\-USER", "DBUS_SESSION_BUS_ADDRESS", "~/.dbus/session\\-bus/"})
            QVERIFY2(files.contains(QLatin1String(said)), said);
        QFile metainfo(m_root + QStringLiteral("/share/metainfo/%1.metainfo.xml").arg(QLatin1String(AppId)));
        QVERIFY(metainfo.open(QIODevice::ReadOnly));
        const QString description = QString::fromUtf8(metainfo.readAll());
        for (const QString &said : {QStringLiteral("socket"), QStringLiteral("lock file"), QStringLiteral("套接字")})
            QVERIFY2(description.contains(said), qPrintable(said));
        for (const QString &claim : {QStringLiteral("no files"), QStringLiteral("不读写任何文件")})
            QVERIFY2(!description.contains(claim) && !manual.contains(claim), qPrintable(claim));
    }

    // Completion as bash does it, with the program's --list stood in for by a shell function.
    void bashCompletesOptionsAndMnemonics_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("offered");
        QTest::newRow("an option") << QStringLiteral("kestrava --pr") << QStringLiteral("--print");
        QTest::newRow("every option") << QStringLiteral("kestrava -")
                                      << QStringLiteral("--print --find --list --check --lsp --help --version -h -v");
        QTest::newRow("a short option") << QStringLiteral("kestrava -h") << QStringLiteral("-h");
        QTest::newRow("first argument") << QStringLiteral("kestrava JN") << QStringLiteral("JNZ JNE");
        QTest::newRow("lower case") << QStringLiteral("kestrava jn") << QStringLiteral("jnz jne");
        QTest::newRow("mixed case") << QStringLiteral("kestrava Jn") << QStringLiteral("JNZ JNE");
        // bash splits a word at "=", so --print=mo reaches the completion as three words.
        QTest::newRow("--print=mo") << QStringLiteral("kestrava --print = mo") << QStringLiteral("mov movs");
        QTest::newRow("--print=") << QStringLiteral("kestrava --print =") << QStringLiteral("JNZ JNE MOV MOVS");
        QTest::newRow("--find=") << QStringLiteral("kestrava --find = MO") << QString();
        QTest::newRow("after --print") << QStringLiteral("kestrava --print MO") << QStringLiteral("MOV MOVS");
        QTest::newRow("a directive after --print") << QStringLiteral("kestrava --print AS") << QStringLiteral("ASSUME");
        QTest::newRow("registers and a flag, lower case")
            << QStringLiteral("kestrava --print a") << QStringLiteral("ax ah al af assume");
        QTest::newRow("a dotted directive") << QStringLiteral("kestrava --print = .mo") << QStringLiteral(".model");
        QTest::newRow("no directive as the window's word") << QStringLiteral("kestrava AS") << QString();
        QTest::newRow("after --find") << QStringLiteral("kestrava --find MO") << QString();
        QTest::newRow("after --lsp") << QStringLiteral("kestrava --lsp MO") << QString();
        QTest::newRow("second argument") << QStringLiteral("kestrava MOV J") << QString();
    }

    void bashCompletesOptionsAndMnemonics()
    {
        QFETCH(QString, line);
        QFETCH(QString, offered);
        const QString script =
            QStringLiteral("kestrava() { [ \"$1\" = --list ] && printf '%s\\n' JNZ JNE MOV MOVS; }\n"
                           "source \"$1\"\n"
                           "read -ra COMP_WORDS <<< \"$2\"; COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                           "_kestrava kestrava \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
                           "echo \"${COMPREPLY[*]}\"\n");
        const Result bash =
            run(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral("bash"),
                                         m_root + QStringLiteral("/share/bash-completion/completions/kestrava"), line});
        QVERIFY_RUN(bash);
        QCOMPARE(bash.output.trimmed(), offered);
    }

    // apt's own check of the package against this system, without installing it.
    void aptAcceptsThePackage()
    {
        const QString deb = packageFile();
        QVERIFY(!deb.isEmpty());
        const Result apt = run(QStringLiteral("apt-get"), {QStringLiteral("install"), QStringLiteral("--simulate"),
                                                           QStringLiteral("--no-install-recommends"), deb});
        QVERIFY_RUN(apt);
        QVERIFY2(apt.output.contains(QLatin1String("Inst kestrava")), qPrintable(apt.output));
    }

    void unpackedProgramShowsItsFirstFrame()
    {
        const QString deb = packageFile();
        QVERIFY(!deb.isEmpty());
        const QString root = m_work.filePath(QStringLiteral("started"));
        QVERIFY_RUN(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root}));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("KESTRAVA_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        const Result started = run(root + QStringLiteral("/usr/bin/kestrava"), {}, 60000, environment);
        QVERIFY_RUN(started);
    }
};

int main(int argc, char *argv[])
{
    XServer server(false);
    if (!server.isRunning()) {
        std::fprintf(stderr, "Xvfb could not be started: install the xvfb package\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    DesktopPackageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_package.moc"
