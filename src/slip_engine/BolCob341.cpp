#include "BolCob341.h"

#include "bol_campos.h"
#include "cnab400_341_653.h"

namespace slip {

using namespace campos;

namespace {

QString agenciaConta(const TBolTitulo& t)
{
    return Z(Ag(t), 4) + Z(Cta(t), 5);
}

} // namespace

QString TBolBanco341::GetNomeBanco()
{
    return QStringLiteral("Banco Itaú S.A.");
}

QString TBolBanco341::CalcularDigitoNossoNumero(const TBolTitulo& ATitulo)
{
    return Modulo10(agenciaConta(ATitulo) + Z(Cart(ATitulo), 3) + Z(NN(ATitulo), 8));
}

QString TBolBanco341::GetCampoLivreCodigoBarra(const TBolTitulo& ATitulo)
{
    const QString ac = agenciaConta(ATitulo);
    return Z(Cart(ATitulo), 3) + Z(NN(ATitulo), 8) + CalcularDigitoNossoNumero(ATitulo) + ac +
           Modulo10(ac) + QStringLiteral("000");
}

void TBolBanco341::FormatarBoleto(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                  QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                  QString& AUsoBanco)
{
    const TBolContaBancaria& c = conta(ATitulo);
    AAgenciaCodigoCedente = Z(Ag(c), 4) + u'/' + Z(Ced(ATitulo), 5) + u'-' +
                            ATitulo.Cedente.DigitoCodigoCedente;
    ANossoNumero =
        Z(Cart(ATitulo), 3) + u'/' + Z(NN(ATitulo), 8) + u'-' + CalcularDigitoNossoNumero(ATitulo);
    ACarteira = Z(Cart(ATitulo), 3);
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
