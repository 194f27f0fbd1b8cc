/*
 * Exercises desktop::IniFile on real files in a temporary directory, one group of checks for
 * reading and one for writing. The helpers bypass the class: one puts raw bytes on disk, the other
 * reads the whole file back, so the tests see exactly what was parsed and what was written.
 * Reading ignores the case of names and falls back to a default, while writing changes one line
 * and keeps the rest of the file as it was.
 */
#include "platform/core/error.h"
#include "platform/desktop/ini_file.h"
#include "support/qt_printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString conteudo(const QString& arquivo)
{
    QFile file(arquivo);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

void grava(const QString& arquivo, const QByteArray& texto)
{
    QFile file(arquivo);
    file.open(QIODevice::WriteOnly);
    file.write(texto);
}

} // namespace

TEST(IniFile, LeSemDistinguirMaiusculasEValoresComoEscritos)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("nfeConfig.ini"));
    // The sample mixes CRLF line ends, a comment line and blanks around a key and its value. The
    // value must still come back as "3000", without the blanks or the carriage return.
    grava(arquivo, "; configuração do kit\r\n[Kit]\r\nDiretorioLog=C:\\Kit\\Log\\\r\n\r\n[NFe]\r\n"
                   "intervaloconsulta = 3000 \r\nLista=a,b;c\r\n");
    const desktop::IniFile ini(arquivo);
    EXPECT_EQ(ini.readString(QStringLiteral("nfe"), QStringLiteral("IntervaloConsulta")), QStringLiteral("3000"));
    // Commas and semicolons belong to the value: it is neither split into a list nor cut at what
    // could pass for a comment.
    EXPECT_EQ(ini.readString(QStringLiteral("NFe"), QStringLiteral("Lista")), QStringLiteral("a,b;c"));
    // Backslashes are not escapes, so a path keeps its last one even right before the line end.
    EXPECT_EQ(ini.readString(QStringLiteral("Kit"), QStringLiteral("DiretorioLog")), QStringLiteral("C:\\Kit\\Log\\"));
    EXPECT_EQ(ini.readString(QStringLiteral("NFe"), QStringLiteral("NumeroTentativas"), QStringLiteral("2")),
              QStringLiteral("2"));
    // A file that does not exist reads as if it had no keys: the result is the default, here an
    // empty string, and no error is thrown.
    EXPECT_EQ(desktop::IniFile(pasta.filePath(QStringLiteral("ausente.ini")))
                  .readString(QStringLiteral("NFe"), QStringLiteral("Printer")),
              QString());
}

TEST(IniFile, GravaSoALinhaDaChave)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("nfeConfig.ini"));
    grava(arquivo, "; comentário\n[Kit]\nDiretorioLog=C:\\Kit\\Log\\\n\n[NFe]\nIntervaloConsulta=3000\n\n[Outra]\nX=1\n");
    const desktop::IniFile ini(arquivo);
    // The section and key are found despite their case. The line is replaced in place and takes
    // the key's spelling from this call.
    ini.writeString(QStringLiteral("nfe"), QStringLiteral("intervaloconsulta"), QStringLiteral("4000"));
    // A new key joins the end of its section, before the blank line that separates it from the
    // next one.
    ini.writeString(QStringLiteral("NFe"), QStringLiteral("NumeroTentativas"), QStringLiteral("2"));
    // A section that is not there yet goes to the end of the file, after a blank line.
    ini.writeString(QStringLiteral("Novo"), QStringLiteral("Printer"), QStringLiteral("HP, andar 2"));
    EXPECT_EQ(conteudo(arquivo),
              QStringLiteral("; comentário\n[Kit]\nDiretorioLog=C:\\Kit\\Log\\\n\n[NFe]\nintervaloconsulta=4000\n"
                             "NumeroTentativas=2\n\n[Outra]\nX=1\n\n[Novo]\nPrinter=HP, andar 2\n"));

    // A new file holds just the section and the key.
    const desktop::IniFile novo(pasta.filePath(QStringLiteral("eDOC.ini")));
    // A null string still writes the key, with nothing after the equals sign.
    novo.writeString(QStringLiteral("NFe"), QStringLiteral("Printer"), QString());
    EXPECT_EQ(conteudo(novo.fileName()), QStringLiteral("[NFe]\nPrinter=\n"));
    // The folder "sem" does not exist, so the file cannot be created and the write has to report
    // it by throwing.
    EXPECT_THROW(desktop::IniFile(pasta.filePath(QStringLiteral("sem/pasta.ini")))
                     .writeString(QStringLiteral("NFe"), QStringLiteral("Printer"), QStringLiteral("x")),
                 platform::Error);
}
