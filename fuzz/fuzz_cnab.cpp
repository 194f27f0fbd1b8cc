// Any bytes as a bank's return file, read through the collection as the slip screens read it, and
// the collection's account of what it read. A file may be refused with SlipError; reading must
// never crash, hang or read outside its memory. The first byte chooses how the rest becomes the
// file: as it is (even), or each line cut or padded with blanks to the 240 or 400 positions of a
// layout (odd), so that the fuzzer spends its time on the fields rather than on the lengths.

#include "BolRemessaRetorno.h"
#include "slip_error.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QTemporaryDir pasta;
    static const QString caminho = pasta.filePath(QStringLiteral("retorno.ret"));
    if (size == 0)
        return 0;
    QByteArray conteudo(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 1) {
        const qsizetype largura = data[0] % 4 == 1 ? 240 : 400;
        QList<QByteArray> linhas = conteudo.split('\n');
        for (QByteArray& linha : linhas)
            linha = linha.left(largura).leftJustified(largura, ' ') + "\r";
        conteudo = linhas.join('\n');
    }
    {
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        arquivo.write(conteudo);
    }
    slip::TBolCobranca cobranca;
    cobranca.NomeArquivo = caminho;
    try {
        if (cobranca.LerRetorno())
            cobranca.GerarRelatorio();
    } catch (const slip::SlipError&) {
    }
    return 0;
}
