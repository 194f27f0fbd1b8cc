// Any bytes as a bank's return file, read through the collection as the slip screens read it, and
// the collection's account of what it read. A file may be refused with SlipError; reading must
// never crash, hang or read outside its memory.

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
    {
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        arquivo.write(reinterpret_cast<const char*>(data), qint64(size));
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
