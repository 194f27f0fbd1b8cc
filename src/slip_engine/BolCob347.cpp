#include "BolCob347.h"

#include "bol_campos.h"
#include "bol_remessa_indisponivel.h"

namespace slip {

using namespace campos;

namespace {

QString digitoAutoConferencia(const TBolTitulo& t)
{
    return Modulo10(Z(t.NossoNumero, 13) + Z(conta(t).CodigoAgencia, 4) + Z(t.Cedente.CodigoCedente, 7));
}

QString especie(TEspecieDocumento e)
{
    using enum TEspecieDocumento;
    switch (e) {
    case edDuplicataMercantil:
    case edDuplicataMercantialIndicacao:
        return QStringLiteral("01");
    case edDuplicataServico:
    case edDuplicataServicoIndicacao:
        return QStringLiteral("08");
    case edNotaSeguro:
        return QStringLiteral("03");
    case edRecibo:
        return QStringLiteral("05");
    default:
        return QString();
    }
}

} // namespace

QString TBolBanco347::GetNomeBanco()
{
    return QStringLiteral("SUDAMERIS");
}

QString TBolBanco347::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo11(Z(ATitulo.Carteira, 2) + Z(ATitulo.NossoNumero, 6), 9, false);
}

QString TBolBanco347::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    return Z(conta(ATitulo).CodigoAgencia, 4) + Z(ATitulo.Cedente.CodigoCedente, 7) +
           digitoAutoConferencia(ATitulo) + Z(ATitulo.NossoNumero, 13);
}

void TBolBanco347::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + u'.' + Z(ATitulo.Cedente.CodigoCedente, 7) + u'.' +
                            digitoAutoConferencia(ATitulo);
    ANossoNumero = Z(ATitulo.NossoNumero, 13);
    ACarteira = L(ATitulo.Carteira, 2);
    AEspecieDocumento = especie(ATitulo.EspecieDocumento);
    AUsoBanco = Aparar(c.UsoBanco);
}

bool TBolBanco347::GerarRemessa(TBolCobranca&, QStringList&)
{
    throw cnab::remessaIndisponivel(QStringLiteral("347"), GetNomeBanco());
}

bool TBolBanco347::LerRetorno(TBolCobranca&, const QStringList&)
{
    throw cnab::retornoIndisponivelComoRemessa(QStringLiteral("347"), GetNomeBanco());
}

} // namespace slip
