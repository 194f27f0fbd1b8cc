#include "BolCob104.h"

#include "BolRemessaRetorno.h"
#include "bol_campos.h"
#include "cnab_campos.h"
#include "slip_error.h"

namespace slip {

using namespace campos;

namespace {

QString siglaEspecie(TEspecieDocumento e)
{
    using enum TEspecieDocumento;
    switch (e) {
    case edApoliceSeguro:
        return QStringLiteral("AP");
    case edCheque:
        return QStringLiteral("CH");
    case edDuplicataMercantil:
        return QStringLiteral("DM");
    case edDuplicataMercantialIndicacao:
        return QStringLiteral("DMI");
    case edDuplicataRural:
        return QStringLiteral("DR");
    case edDuplicataServico:
        return QStringLiteral("DS");
    case edDuplicataServicoIndicacao:
        return QStringLiteral("DSI");
    case edFatura:
        return QStringLiteral("FAT");
    case edLetraCambio:
        return QStringLiteral("LC");
    case edMensalidadeEscolar:
        return QStringLiteral("ME");
    case edNotaCreditoComercial:
        return QStringLiteral("NCC");
    case edNotaCreditoExportacao:
        return QStringLiteral("NCE");
    case edNotaCreditoIndustrial:
        return QStringLiteral("NCI");
    case edNotaCreditoRural:
        return QStringLiteral("NCR");
    case edNotaDebito:
        return QStringLiteral("ND");
    case edNotaPromissoria:
        return QStringLiteral("NP");
    case edNotaPromissoriaRural:
        return QStringLiteral("NPR");
    case edNotaSeguro:
        return QStringLiteral("NS");
    case edParcelaConsorcio:
        return QStringLiteral("PC");
    case edRecibo:
        return QStringLiteral("RC");
    case edTriplicataMercantil:
        return QStringLiteral("TM");
    case edTriplicataServico:
        return QStringLiteral("TS");
    default:
        return QString();
    }
}

} // namespace

QString TBolBanco104::GetNomeBanco()
{
    return QStringLiteral("Caixa Econ. Federal");
}

QString TBolBanco104::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo11(Z(NN(ATitulo), 17), 9, false);
}

QString TBolBanco104::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const TBolCedente& cedente = ATitulo.Cedente;
    const QString codigo =
        cedente.Cedente7posicoes ? Z(Ced(cedente), 7) : Z(Ced(cedente), 6) + Z(exigido(DCed(cedente)), 1);
    const QString n = Z(NN(ATitulo), 17);
    const QString s = codigo + n.mid(2, 3) + n.at(0) + n.mid(5, 3) + n.at(1) + n.mid(8, 9);
    return s + Modulo11(s, 9, false);
}

void TBolBanco104::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    const TBolCedente& cedente = ATitulo.Cedente;
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'/' + Z(Ced(cedente), cedente.Cedente7posicoes ? 7 : 6) + u'-' +
                            cedente.DigitoCodigoCedente;
    ANossoNumero = Z(NN(ATitulo), 17) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = L(Cart(ATitulo), 2);
    AEspecieDocumento = siglaEspecie(ATitulo.EspecieDocumento);
    AUsoBanco = Aparar(c.UsoBanco);
}

bool TBolBanco104::GerarRemessa(TBolCobranca& ACobranca, QStringList& Remessa)
{
    switch (ACobranca.LayoutArquivo) {
    case TLayoutArquivo::laCNAB240:
        return GerarRemessaCNAB240(ACobranca, Remessa);
    case TLayoutArquivo::laCNAB400:
        return GerarRemessaCNAB400(ACobranca, Remessa);
    default:
        throw SlipError(
            QStringLiteral("Geração de arquivo remessa no layout Outro não está disponível para o banco 104 - %1")
                .arg(GetNomeBanco()));
    }
}

bool TBolBanco104::LerRetorno(TBolCobranca& ACobranca, const QStringList& Retorno)
{
    if (Retorno.isEmpty())
        throw cnab::retornoVazio();
    switch (Retorno.first().size()) {
    case 240:
        ACobranca.LayoutArquivo = TLayoutArquivo::laCNAB240;
        return LerRetornoCNAB240(ACobranca, Retorno);
    case 400:
        ACobranca.LayoutArquivo = TLayoutArquivo::laCNAB400;
        return LerRetornoCNAB400(ACobranca, Retorno);
    default:
        ACobranca.LayoutArquivo = TLayoutArquivo::laOutro;
        throw SlipError(QStringLiteral("Tamanho de registro inválido: %1").arg(Retorno.first().size()));
    }
}

} // namespace slip
