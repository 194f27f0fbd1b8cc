#include "BolCob341.h"

#include "bol_campos.h"
#include "cnab400_341_653.h"

namespace slip {

using namespace campos;

namespace {

QString agenciaConta(const TBolTitulo& t)
{
    return Z(conta(t).CodigoAgencia, 4) + Z(conta(t).NumeroConta, 5);
}

} // namespace

QString TBolBanco341::GetNomeBanco()
{
    return QStringLiteral("Banco Itaú S.A.");
}

QString TBolBanco341::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo10(agenciaConta(ATitulo) + Z(ATitulo.Carteira, 3) + Z(ATitulo.NossoNumero, 8));
}

QString TBolBanco341::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const QString ac = agenciaConta(ATitulo);
    return Z(ATitulo.Carteira, 3) + Z(ATitulo.NossoNumero, 8) + CalcularDigitoNossoNumero(ATitulo) + ac +
           Modulo10(ac) + QStringLiteral("000");
}

void TBolBanco341::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(c.CodigoAgencia, 4) + u'/' + Z(ATitulo.Cedente.CodigoCedente, 5) + u'-' +
                            ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero =
        Z(ATitulo.Carteira, 3) + u'/' + Z(ATitulo.NossoNumero, 8) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(ATitulo.Carteira, 3);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Aparar(c.UsoBanco);
}

bool TBolBanco341::GerarRemessa(TBolCobranca& ACobranca, QStringList& Remessa)
{
    return cnab::gerarRemessa341e653(ACobranca, Remessa, QStringLiteral("341"), GetNomeBanco());
}

bool TBolBanco341::LerRetorno(TBolCobranca& ACobranca, const QStringList& Retorno)
{
    return cnab::lerRetorno341e653(ACobranca, Retorno, QStringLiteral("341"), GetNomeBanco());
}

} // namespace slip
