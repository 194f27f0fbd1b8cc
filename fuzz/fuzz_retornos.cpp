// Any text as a reply of the tax authority or of the fiscal-document server, read and interpreted as
// the managers do, and as a TX2 text read and converted by the kit. The first byte chooses the
// reader, the rest is the text. A reader may refuse the text with platform::Error; it must never
// crash, hang or read outside its memory.

#include "edoc_core/excecao_retorno.h"
#include "edoc_core/interpretacao_retorno.h"
#include "edoc_core/leitura_retorno.h"
#include "platform/core/error.h"
#include "platform/kit/layout_xml.h"
#include "platform/kit/tx2_texto.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace {

const QStringList modos{QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("CONTINGENCIA"),
                        QStringLiteral("DPEC"), QStringLiteral("EPEC"), QString()};

QString descricao(const QString& situacao)
{
    return situacao.isEmpty() ? QString() : QStringLiteral("Situação ") + situacao;
}

// What a page does with a reply once read: completes and interprets it under an issue mode.
void interpretar(const TRetornoManager& retorno, std::uint8_t seletor)
{
    TRetornoManager resultado;
    try {
        completarRetornoManager(retorno, resultado, 7, descricao);
    } catch (const platform::Error&) {
    }
    const QString& modo = modos[seletor % modos.size()];
    TRetornoManager interpretado;
    try {
        interpretarRetornoManager(7, retorno, interpretado, modo, descricao);
    } catch (const platform::Error&) {
    }
    contingenciaConfirmada(modo, retorno.retorno_completo);
}

void lerTexto(const QString& texto, std::uint8_t seletor)
{
    switch (seletor % 10) {
    case 0: interpretar(lerRetornoStatusServico(texto), seletor); break;
    case 1: interpretar(lerRetornoEnvio(texto), seletor); break;
    case 2: interpretar(lerRetornoConsultaDocumento(texto), seletor); break;
    case 3: {
        const TRetornoRecibo recibo = lerRetornoConsultaRecibo(texto, seletor / 10 % 4);
        for (const TRetornoManager& nota : recibo.protNFe)
            interpretar(nota, seletor);
        break;
    }
    case 4: interpretar(lerRetornoEvento(texto), seletor); break;
    case 5: interpretar(lerRetornoInutilizacao(texto), seletor); break;
    case 6: {
        const kit::DocumentoTx2 documento = kit::lerTx2(texto);
        for (const auto& campo : documento.campos) {
            kit::nomeElemento(campo.first);
            kit::numeroCampo(campo.first);
            kit::codigoCampo(campo.first);
        }
        switch (seletor / 10 % 3) {
        case 0: kit::converterMDFe(documento); break;
        case 1: kit::converterCTe(documento); break;
        default: kit::converterLoteNFe(documento, QStringLiteral("1")); break;
        }
        break;
    }
    case 7: {
        validaExceptionSemRetornarExcecao(texto);
        lerStatusServidor(texto);
        textoAposDelimitador(texto, QStringLiteral("|"));
        validaException(texto, QStringLiteral("|"));
        break;
    }
    case 8: {
        converterDataXML(texto);
        const QStringList partes = texto.split(QLatin1Char('\n'));
        if (partes.size() >= 3)
            extrairValorTag(partes[0], partes[1], partes[2]);
        break;
    }
    default: {
        const qsizetype corte = texto.indexOf(QLatin1Char('\n'));
        if (corte >= 0)
            contingenciaConfirmada(texto.left(corte), texto.mid(corte + 1));
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        lerTexto(texto, data[0]);
    } catch (const platform::Error&) {
    }
    return 0;
}
