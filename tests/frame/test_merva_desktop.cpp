/*
 * Covers the MERVA helpers that reach the desktop: locking edit controls, exporting a grid,
 * merging PDFs, opening, printing and running files, and registering component libraries. Scripted
 * modals and dialogs give the user's answers, and a RecordingShell notes what would be handed to
 * the desktop and returns a result the test can set. Files are real but live in temporary folders
 * and are judged by their content. Answers have to be queued before the call that opens the
 * dialog.
 */
#include "frame/U_MERVA.h"
#include "frame/desktop/U_MERVA_tela.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/core/private_temp.h"
#include "platform/db/query.h"
#include "platform/desktop/shell.h"
#include "platform/memory_database.h"
#include "platform/ui/data_source.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/scripted_ui.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// --- control states ------------------------------------------------------------------------------

class OwnLineEdit : public QLineEdit
{
};

// Reads the property by name, so one function serves classes without a common read-only method. A
// widget that lacks the property gives an invalid value, which counts as false.
bool readOnly(const QWidget& w)
{
    return w.property("readOnly").toBool();
}

// Tests the Tab bit alone, so StrongFocus and WheelFocus pass too, while ClickFocus and NoFocus do
// not.
bool tabStop(const QWidget& w)
{
    return w.focusPolicy() & Qt::TabFocus;
}

QColor base(const QWidget& w)
{
    return w.palette().color(QPalette::Base);
}

TEST(AjustaEdicaoCampo, LocksAndUnlocksEachKnownClass)
{
    QWidget form;
    // Taken from the running style and not written as a fixed colour, so the check holds under any
    // theme.
    const QColor menu = QApplication::palette("QMenu").color(QPalette::Window);
    struct Control
    {
        QWidget* widget;
        bool memo;
    };
    // Both the plain Qt controls and their data-bound counterparts are listed; the flag marks the
    // multi-line ones, which keep their Tab stop when locked. The form owns the widgets and
    // deletes them.
    const QList<Control> controls{
        {new QLineEdit(&form), false},      {new ui::DBEdit(&form), false},
        {new QPlainTextEdit(&form), true},  {new ui::DBMemo(&form), true},
        {new ui::DBComboBox(&form), false}, {new ui::DBLookupComboBox(&form), false},
        {new QDateEdit(&form), false}};
    for (const Control& c : controls) {
        const char* name = c.widget->metaObject()->className();
        // Starts disabled so that both halves say something: AjustaEdicaoCampo must not enable the
        // control, and HabilitaCampo further down must.
        c.widget->setEnabled(false);
        AjustaEdicaoCampo(c.widget, false);
        EXPECT_TRUE(readOnly(*c.widget)) << name;
        EXPECT_EQ(tabStop(*c.widget), c.memo) << name; // a locked memo stays reachable with Tab
        EXPECT_FALSE(c.widget->isEnabled()) << name;   // locking leaves enabled alone
        EXPECT_EQ(base(*c.widget), menu) << name;

        HabilitaCampo(c.widget, true);
        EXPECT_FALSE(readOnly(*c.widget)) << name;
        EXPECT_TRUE(tabStop(*c.widget)) << name;
        EXPECT_TRUE(c.widget->isEnabled()) << name;
        // Unlocking sets plain white, whatever base colour the theme has.
        EXPECT_EQ(base(*c.widget), QColor(Qt::white)) << name;
    }
}

TEST(AjustaEdicaoCampo, ALockedComboTakesNoChoice)
{
    ui::DBComboBox combo;
    combo.addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // QComboBox emits activated only when the user picks an item, not when code changes the index,
    // so it counts real input.
    QSignalSpy activated(&combo, &QComboBox::activated);
    AjustaEdicaoCampo(&combo, false);
    // A read-only property alone would not prove that the combo ignores input, so key and mouse
    // events are sent to it.
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(activated.count(), 0);
    QTest::mouseClick(&combo, Qt::LeftButton);
    EXPECT_EQ(activated.count(), 0);
    AjustaEdicaoCampo(&combo, true);
    // The same key after unlocking moves from A to B and counts once. This shows that the silence
    // before came from the lock and not from events that failed to arrive.
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(activated.count(), 1);
}

TEST(AjustaEdicaoCampo, OtherClassesAndDescendantsAreLeftAlone)
{
    QSpinBox spin;
    // The match is on the exact class. OwnLineEdit has no Q_OBJECT macro, so its meta-object still
    // says QLineEdit; a match by that name or by qobject_cast would lock it and fail this test.
    OwnLineEdit own;
    for (QWidget* w : {static_cast<QWidget*>(&spin), static_cast<QWidget*>(&own)}) {
        const QPalette before = w->palette();
        AjustaEdicaoCampo(w, false);
        EXPECT_FALSE(readOnly(*w));
        EXPECT_TRUE(tabStop(*w));
        EXPECT_EQ(w->palette(), before);
    }
    // A null control is accepted and ignored; the check is simply that the call returns.
    AjustaEdicaoCampo(nullptr, true);
}

// --- grid export -----------------------------------------------------------------------------------

class ExportaGrid : public ::testing::Test
{
protected:
    // The dataset is opened before the grid is attached, so the grid shows the one row as soon as
    // it has its source.
    void SetUp() override
    {
        m_db.exec(QStringLiteral("CREATE TABLE MERVA.ITEM (NOME VARCHAR2(20), VALOR NUMBER)"));
        m_db.exec(QStringLiteral("INSERT INTO MERVA.ITEM VALUES ('Frete', 12.5)"));
        query.setSqlText(QStringLiteral("select nome, valor from merva.item"));
        query.open();
        source.setDataSet(&query);
        grid.setDataSource(&source);
    }

    // The save dialog, answered with a name and a filter.
    void choose(const QString& name, const QString& filter)
    {
        // The answer runs later, when ExportaGridExcel opens its dialog and choose has already
        // returned, so name and filter are captured by value. Should another kind of dialog
        // appear, the reference cast throws.
        modals.answer([=](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(files.windowTitle(), QStringLiteral("Exportar dados do grid"));
            EXPECT_EQ(files.nameFilters(), QStringList({QStringLiteral("Excel XLSX (*.xlsx)"),
                                                        QStringLiteral("Excel XLS (*.xls)")}));
            files.selectNameFilter(filter);
            files.selectFile(name);
            return int(QDialog::Accepted);
        });
    }
    // The first four bytes tell which format was really written, whatever the name says. A file
    // that cannot be opened gives an empty array.
    QByteArray head(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.read(4) : QByteArray();
    }

    // Declared first and so destroyed last, after the grid, the source and the query that use it.
    MemoryDatabase m_db;
    db::Query query;
    ui::DataSource source;
    ui::DBGrid grid;
    QTemporaryDir dir;
    ui::ScriptedModals modals;
    ui::ScriptedDialogs dialogs;
};

TEST_F(ExportaGrid, WritesTheFormatOfTheExtensionAndTellsItIsDone)
{
    // A name without extension takes the one of the chosen filter.
    choose(dir.filePath(QStringLiteral("antigo")), QStringLiteral("Excel XLS (*.xls)"));
    dialogs.answer(ui::Button::Ok);
    ExportaGridExcel(grid);
    EXPECT_EQ(head(dir.filePath(QStringLiteral("antigo.xls"))), QByteArray("\xD0\xCF\x11\xE0", 4));

    // The name has an extension that contradicts the filter: the extension wins, its case does not
    // matter, and the name is kept as typed.
    choose(dir.filePath(QStringLiteral("novo.XLSX")), QStringLiteral("Excel XLS (*.xls)"));
    dialogs.answer(ui::Button::Ok);
    ExportaGridExcel(grid);
    EXPECT_EQ(head(dir.filePath(QStringLiteral("novo.XLSX"))), QByteArray("PK\x03\x04", 4));

    // One record for each export: these files are new, so no question about replacing comes up.
    ASSERT_EQ(dialogs.records().size(), 2u);
    for (const auto& record : dialogs.records()) {
        EXPECT_EQ(record.kind, ui::DialogKind::Information);
        EXPECT_EQ(record.text, QStringLiteral("Exportação do grid concluída."));
    }
}

TEST_F(ExportaGrid, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes)
{
    const QString path = dir.filePath(QStringLiteral("dados.xlsx"));
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("guardado");
    // Closed so that the content is on disk before the export looks at the file.
    existing.close();

    choose(path, QStringLiteral("Excel XLSX (*.xlsx)"));
    dialogs.answer(ui::Button::No);
    ExportaGridExcel(grid);
    // The first four bytes of guardado are still there, so No left the file untouched and no
    // completion message followed.
    EXPECT_EQ(head(path), QByteArray("guar"));
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records().front().kind, ui::DialogKind::Confirmation);
    EXPECT_EQ(dialogs.records().front().text, QStringLiteral("Arquivo já existe. Deseja substituí-lo?"));

    choose(path, QStringLiteral("Excel XLSX (*.xlsx)"));
    // Two dialogs in a row: Yes to the question about replacing, then Ok to the completion
    // message.
    dialogs.answer(ui::Button::Yes);
    dialogs.answer(ui::Button::Ok);
    ExportaGridExcel(grid);
    EXPECT_EQ(head(path), QByteArray("PK\x03\x04", 4));
}

TEST_F(ExportaGrid, CancelEndsSilentlyAndAnotherExtensionFails)
{
    modals.answer(int(QDialog::Rejected));
    ExportaGridExcel(grid);
    EXPECT_TRUE(dialogs.records().empty());

    // An extension that was typed is not replaced by the filter's, so dados.csv reaches the format
    // check and is refused. The error goes to the caller as an exception, which is why no dialog
    // is recorded and no file is left.
    choose(dir.filePath(QStringLiteral("dados.csv")), QStringLiteral("Excel XLSX (*.xlsx)"));
    try {
        ExportaGridExcel(grid);
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Extensão de arquivo não suportada!"));
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("dados.csv"))));
    EXPECT_TRUE(dialogs.records().empty());
}

// --- PDF merge and the shell -------------------------------------------------------------------------

void makePdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    // Declared after the writer, so the painter ends first and the writer can then complete the
    // file.
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts with a page of its own, so a new one is needed only between pages: two
        // pages take one call.
        if (i > 0)
            writer.newPage();
        painter.drawText(100, 100, QString::number(i + 1));
    }
}

// Asks the external pdfinfo program and takes the number after the six characters of its "Pages:"
// line. Without such a line, for example because the file is unreadable, the result is -1, which
// matches no expected count.
int pdfPages(const QString& path)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {path});
    pdfinfo.waitForFinished();
    for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

TEST(MesclaPDF, MergesIntoTheProcesssOwnTemporaryFolder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("um.pdf"));
    const QString two = dir.filePath(QStringLiteral("dois.pdf"));
    makePdf(one, 1);
    makePdf(two, 2);
    // The process id keeps test runs at the same time from writing to the same output name.
    const QString nome = QStringLiteral("Danfe%1.pdf").arg(QCoreApplication::applicationPid());

    const QString saida = MesclaPDF({one, two, one}, nome);
    EXPECT_EQ(saida, platform::privateTempFile(nome));
    // The one-page file is given twice: 1 + 2 + 1 = 4, so repeated inputs are not dropped.
    EXPECT_EQ(pdfPages(saida), 4);

    // The first merge left a file under this same name. After the failure it must be gone, so that
    // nobody takes the old result for the new one.
    EXPECT_THROW(MesclaPDF({one, dir.filePath(QStringLiteral("falta.pdf"))}, nome), platform::Error);
    EXPECT_FALSE(QFile::exists(saida));
}

TEST(Shell, OpenAndPrintOnlyExistingFiles)
{
    desktop::RecordingShell shell;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nota.pdf"));
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    // Existence is what counts here, not the content.
    QFile(path).open(QIODevice::WriteOnly);

    EXPECT_FALSE(AbreArquivo(dir.filePath(QStringLiteral("falta.pdf"))));
    EXPECT_FALSE(ImprimeArquivo(dir.filePath(QStringLiteral("falta.pdf"))));
    EXPECT_FALSE(AbreArquivo(dir.path())); // a folder is no file
    // The checks come before the shell is asked, so none of the three refusals is recorded.
    EXPECT_TRUE(shell.calls().empty());

    EXPECT_TRUE(AbreArquivo(path));
    EXPECT_TRUE(ImprimeArquivo(path));
    shell.printResult = false; // the desktop could not take it
    EXPECT_FALSE(ImprimeArquivo(path));
    // The failed print is recorded as well, which makes one open and two prints.
    ASSERT_EQ(shell.calls().size(), 3u);
    EXPECT_EQ(shell.calls()[0].kind, desktop::RecordingShell::Kind::Open);
    EXPECT_EQ(shell.calls()[0].file, path);
    EXPECT_EQ(shell.calls()[1].kind, desktop::RecordingShell::Kind::Print);
}

TEST(Shell, ExecutaComoAdministradorSplitsItsParametersWithoutAShell)
{
    desktop::RecordingShell shell;
    // Blanks separate the arguments and double quotes hold one together and are removed: the text
    // gives /s, the path with its blank, and ;rm. The last stays an ordinary argument, as no shell
    // interprets it.
    EXPECT_TRUE(ExecutaComoAdministrador(QStringLiteral("instalador"),
                                         QStringLiteral("/s \"/opt/com espaço/x.so\" ;rm")));
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls()[0].file, QStringLiteral("instalador"));
    EXPECT_EQ(
        shell.calls()[0].arguments,
        QStringList({QStringLiteral("/s"), QStringLiteral("/opt/com espaço/x.so"), QStringLiteral(";rm")}));

    shell.elevatedResult = {}; // declined
    EXPECT_FALSE(ExecutaComoAdministrador(QStringLiteral("instalador"), {}));
}

// --- component libraries and folders -------------------------------------------------------------------

class Componentes : public ::testing::Test
{
protected:
    // Points the shared data folder at a temporary one for the duration of the test, so that
    // InstalaPDFSplitMerge copies there and not into the system.
    void SetUp() override
    {
        m_dataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(common.path()));
        frame::setHostFolder(host.path());
    }
    void TearDown() override
    {
        frame::setHostFolder({});
        qputenv("XDG_DATA_DIRS", m_dataDirs);
    }
    static void write(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir host, common;
    QByteArray m_dataDirs;
    desktop::RecordingShell shell;
    ui::ScriptedDialogs dialogs;
    // Both paths come in as macros from the build. The two libraries load alike, but only the
    // server exports DllRegisterServer.
    const QString server = QStringLiteral(FAKE_COM_SERVER);
    const QString plain = QStringLiteral(FAKE_PLAIN_LIBRARY);
};

TEST_F(Componentes, VerificaDLLLoadsTheLibrary)
{
    EXPECT_TRUE(VerificaDLL(server));
    const QString text = host.filePath(QStringLiteral("texto.dll"));
    // The name ends in .dll but the content is text, so only an actual attempt to load it gives
    // the right answer.
    write(text, "não é uma biblioteca");
    EXPECT_FALSE(VerificaDLL(text));
    EXPECT_FALSE(VerificaDLL(QStringLiteral("PDFSplitMerge.DLL")));
}

TEST_F(Componentes, RegistraDLLTellsSuccessOnlyWhenTheRegistrationRan)
{
    dialogs.answer(ui::Button::Ok);
    RegistraDLL(server, true, true);
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls()[0].kind, desktop::RecordingShell::Kind::RunElevated);
    EXPECT_EQ(shell.calls()[0].file, QStringLiteral("regsvr32"));
    EXPECT_EQ(shell.calls()[0].arguments, QStringList({QStringLiteral("/s"), server}));
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].kind, ui::DialogKind::Information);
    EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("DLL %1 registrada com sucesso!").arg(server));

    // With both flags false the arguments change to /u and no message is shown, so the record
    // count stays at 1 and no answer is queued.
    RegistraDLL(server, false, false);
    EXPECT_EQ(shell.calls()[1].arguments, QStringList({QStringLiteral("/u"), server}));
    EXPECT_EQ(dialogs.records().size(), 1u);

    // Declined, failed, or no server at all: the error, never the success.
    const QList<desktop::ElevatedRun> failures{{}, {true, true, 5}, {true, false, -1}};
    // Each round sets another result for the elevated run and queues one Ok for the error message
    // that must follow.
    for (const desktop::ElevatedRun& failure : failures) {
        shell.elevatedResult = failure;
        dialogs.answer(ui::Button::Ok);
        RegistraDLL(server, true, true);
        ASSERT_EQ(dialogs.records().back().kind, ui::DialogKind::Error);
        // Only the fixed beginning is compared, because the text after the line break may differ
        // with the cause.
        EXPECT_TRUE(dialogs.records().back().text.startsWith(
            QStringLiteral("Atenção não foi possível registrar a DLL %1\n").arg(server)));
    }
    dialogs.answer(ui::Button::Ok);
    RegistraDLL(plain, true, true);
    EXPECT_EQ(dialogs.records().back().kind, ui::DialogKind::Error);
    // One registration, one removal and three failed attempts make 5; the plain library would have
    // been the sixth.
    EXPECT_EQ(shell.calls().size(), 5u); // the plain library was not handed to the registration
}

TEST_F(Componentes, RegistraDLLOfAFileThatDoesNotLoadDoesNothing)
{
    const QString text = host.filePath(QStringLiteral("PDFSplitMerge.DLL"));
    // One file exists but cannot be loaded and the other does not exist. Both end without a shell
    // call or a message, even though messages are asked for.
    write(text, "MZ não carrega aqui");
    RegistraDLL(text, true, true);
    RegistraDLL(host.filePath(QStringLiteral("falta.dll")), true, true);
    EXPECT_TRUE(shell.calls().empty());
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(Componentes, InstalaPDFSplitMergeKeepsInstalledCopiesAndRegistersAgain)
{
    write(host.filePath(QStringLiteral("PDFSplitMerge.DLL")), "cópia nova");
    write(host.filePath(QStringLiteral("pdfkit.dll")), "kit");
    const QDir destino(common.filePath(QStringLiteral("Corvanta")));
    ASSERT_TRUE(destino.mkpath(QStringLiteral(".")));
    const QString instalada = destino.filePath(QStringLiteral("PDFSplitMerge.DLL"));
    // The installed copy is a library that loads, because RegistraDLL does nothing for a file that
    // does not. The host's copy is mere text, so overwriting would show in the content and also
    // stop the registration.
    ASSERT_TRUE(QFile::copy(server, instalada));

    EXPECT_EQ(BuscaPastaDadosComuns(), common.path());
    InstalaPDFSplitMerge(false);
    EXPECT_EQ(read(instalada), read(server));
    // This one was not installed yet, so it is copied from the host folder, while the copy already
    // present keeps its content.
    EXPECT_EQ(read(destino.filePath(QStringLiteral("pdfkit.dll"))), QByteArray("kit"));
    // Being installed already does not skip the registration: the existing copy is registered
    // again, with its path in the shared folder, and it is the only call made.
    ASSERT_EQ(shell.calls().size(), 1u);
    EXPECT_EQ(shell.calls()[0].arguments, QStringList({QStringLiteral("/s"), instalada}));
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(Componentes, SpecialFolders)
{
    // Folders are asked for by number and answered with the matching folder of this platform. The
    // value 35 gives the same shared folder as BuscaPastaDadosComuns, and a number without a
    // counterpart gives an empty string instead of an error.
    EXPECT_EQ(BuscaPastaEspecial(0x0005),
              QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    EXPECT_EQ(BuscaPastaEspecial(0x0028), QDir::homePath());
    EXPECT_EQ(BuscaPastaEspecial(35), common.path());
    EXPECT_EQ(BuscaPastaEspecial(0x7777), QString());
    EXPECT_TRUE(QFileInfo(BuscaDiretorioSistema()).isDir());
}

} // namespace
